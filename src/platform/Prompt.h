#pragma once
#include "common/Notice.h"

#include <QString>
#include <QList>

// Every message box of the program goes through here. The window layer installs
// a service that shows real boxes; tests install a RecordingPrompt that records
// each box and answers questions from a script.
namespace Prompt {

enum class Icon { Information, Warning, Error, Question };
enum class Answer { Ok, Yes, No };

class Service {
public:
    virtual ~Service() = default;
    // `question` true: Yes/No buttons; otherwise an OK box.
    virtual Answer Show(Icon icon, const QString& title, const QString& text, bool question) = 0;
};

// Installs a service; returns the previous one. The caller keeps ownership.
Service* Install(Service* service);
Service* Current();

inline constexpr const char* kTitle = Notice::kTitle;
// Title of boxes raised outside any window.
QString ProgramTitle();

void Info(const QString& text, const QString& title = QString::fromUtf8(kTitle));
void Warning(const QString& text, const QString& title = QString::fromUtf8(kTitle));
void Error(const QString& text, const QString& title = QString::fromUtf8(kTitle));
void Show(const Notice& notice);  // nothing for an empty notice
void Show(const QList<Notice>& notices);  // each in order
// Yes/No question; true for Yes.
bool Ask(const QString& text, const QString& title = QString::fromUtf8(kTitle),
         Icon icon = Icon::Question);

// "\r\n" in the program's texts is a line break on screen.
QString DisplayText(const QString& text);

// Records every box; questions take the next scripted answer (default No).
class RecordingPrompt : public Service {
public:
    struct Box {
        Icon icon;
        QString title;
        QString text;
        bool question;
    };
    RecordingPrompt();  // installs itself
    ~RecordingPrompt() override;  // restores the previous service
    Answer Show(Icon icon, const QString& title, const QString& text, bool question) override;

    void Reply(bool yes) { m_answers.append(yes); }  // next question's answer
    QList<Box> boxes;
    QString LastText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }
    QString LastTitle() const { return boxes.isEmpty() ? QString() : boxes.last().title; }
    void Clear() { boxes.clear(); }

private:
    QList<bool> m_answers;
    Service* m_previous = nullptr;
};

} // namespace Prompt
