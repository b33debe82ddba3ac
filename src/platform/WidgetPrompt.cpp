/*
 * Shows a message box on the interface thread and turns the button pressed into a Prompt::Answer.
 * Show calls ShowHere directly when it already runs on that thread; from another thread it hands
 * the same call to qApp's thread through ThreadHandoff and passes the answer back.
 */
#include "WidgetPrompt.h"

#include "common/ThreadHandoff.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

namespace {

Prompt::Answer ShowHere(Prompt::Icon icon, const QString& title, const QString& text, bool question)
{
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    switch (icon) {
    case Prompt::Icon::Information: boxIcon = QMessageBox::Information; break;
    case Prompt::Icon::Warning: boxIcon = QMessageBox::Warning; break;
    case Prompt::Icon::Error: boxIcon = QMessageBox::Critical; break;
    case Prompt::Icon::Question: boxIcon = QMessageBox::Question; break;
    }
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(boxIcon, title.isEmpty() ? Prompt::ProgramTitle() : title, Prompt::DisplayText(text),
                    question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, parent);
    const int result = box.exec();
    if (!question)
        return Prompt::Answer::Ok;
    return result == QMessageBox::Yes ? Prompt::Answer::Yes : Prompt::Answer::No;
}

} // namespace

Prompt::Answer WidgetPrompt::Show(Prompt::Icon icon, const QString& title, const QString& text, bool question)
{
    if (QThread::currentThread() == qApp->thread())
        return ShowHere(icon, title, text, question);
    // The lambda fills this local by reference, so CallAndWait must not return before the box has
    // been answered.
    Prompt::Answer answer = Prompt::Answer::No;
    ThreadHandoff::CallAndWait(qApp, [&] { answer = ShowHere(icon, title, text, question); });
    return answer;
}
