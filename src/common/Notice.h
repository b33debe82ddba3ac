#pragma once
#include <QString>

// What a rule decides the operator is told: the kind of box, its title and
// text. Data only: a screen hands it to the prompt service. An empty text
// means there is nothing to say.
struct Notice {
    enum class Kind { Information, Warning, Error, Question };
    Kind kind = Kind::Information;
    QString title = QString::fromUtf8(kTitle);
    QString text;

    static constexpr const char* kTitle = "提示";

    bool Empty() const { return text.isEmpty(); }

    static Notice Note(QString text, QString title = QString::fromUtf8(kTitle))
    {
        return {Kind::Information, std::move(title), std::move(text)};
    }
    // Asked with Yes and No; the screen goes on only on Yes.
    static Notice Question(QString text, QString title = QString::fromUtf8(kTitle))
    {
        return {Kind::Question, std::move(title), std::move(text)};
    }
    static Notice Refusal(QString text, QString title) { return {Kind::Warning, std::move(title), std::move(text)}; }
    static Notice Failure(QString text, QString title) { return {Kind::Error, std::move(title), std::move(text)}; }
};
