/*
 * Routes message boxes to whichever Service is installed, through the one pointer g_service. The
 * helper functions fetch it with Current at each call, so an Install takes effect from the next
 * box on. RecordingPrompt puts itself in on construction and the earlier service back on
 * destruction, so nested ones have to end in reverse order.
 */
#include "Prompt.h"

#include <mutex>
#include <cstdio>

namespace {

// Without a window layer (command-line tools, data tests) boxes go to stderr
// and questions are answered No, the safe choice.
class StderrPrompt : public Prompt::Service {
public:
    Prompt::Answer Show(Prompt::Icon, const QString& title, const QString& text, bool question) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(Prompt::DisplayText(text)));
        return question ? Prompt::Answer::No : Prompt::Answer::Ok;
    }
};

StderrPrompt g_stderr;
// Never null, so callers of Current need no check.
Prompt::Service* g_service = &g_stderr;
std::mutex g_mutex;

} // namespace

namespace Prompt {

Service* Install(Service* service)
{
    std::lock_guard lock(g_mutex);
    Service* previous = g_service;
    // Null brings back the stderr service.
    g_service = service ? service : &g_stderr;
    return previous;
}

Service* Current()
{
    // The lock covers only the pointer; Show runs after it is released, so a box that waits for
    // the user does not block Install, and a service must outlive calls in progress.
    std::lock_guard lock(g_mutex);
    return g_service;
}

QString ProgramTitle() { return QStringLiteral("Quillory图书管理系统"); }

void Info(const QString& text, const QString& title) { Current()->Show(Icon::Information, title, text, false); }
void Warning(const QString& text, const QString& title) { Current()->Show(Icon::Warning, title, text, false); }
void Error(const QString& text, const QString& title) { Current()->Show(Icon::Error, title, text, false); }

void Show(const Notice& notice)
{
    if (notice.Empty())
        return;
    Icon icon = Icon::Information;
    switch (notice.kind) {
    case Notice::Kind::Information: icon = Icon::Information; break;
    case Notice::Kind::Warning: icon = Icon::Warning; break;
    case Notice::Kind::Error: icon = Icon::Error; break;
    case Notice::Kind::Question: icon = Icon::Question; break;
    }
    // A question shown this way is passed on as one, but its answer is dropped; Ask returns it.
    Current()->Show(icon, notice.title, notice.text, notice.kind == Notice::Kind::Question);
}

void Show(const QList<Notice>& notices)
{
    for (const Notice& notice : notices)
        Show(notice);
}

bool Ask(const QString& text, const QString& title, Icon icon)
{
    return Current()->Show(icon, title, text, true) == Answer::Yes;
}

QString DisplayText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

RecordingPrompt::RecordingPrompt() { m_previous = Install(this); }

RecordingPrompt::~RecordingPrompt() { Install(m_previous); }

Answer RecordingPrompt::Show(Icon icon, const QString& title, const QString& text, bool question)
{
    boxes.append({icon, title, text, question});
    if (!question)
        return Answer::Ok;
    // Only questions use up a scripted answer.
    const bool yes = m_answers.isEmpty() ? false : m_answers.takeFirst();
    return yes ? Answer::Yes : Answer::No;
}


} // namespace Prompt
