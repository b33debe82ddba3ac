#pragma once
#include <QObject>
#include <QString>

// The counter's carts as the main window sees them: how many entries the
// current cart holds and what the cart button shows. The app creates the
// carts and hands them to the window through this face, so the window frame
// includes no subsystem.
class CounterSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int EntryCount() const = 0;
    // The cart button's text, in the tool bar's markup.
    QString BadgeText() const { return BadgeText(EntryCount()); }
    static QString BadgeText(int entries)
    {
        return QStringLiteral("{x 4}{i images/20.png }{x 4}小推车{x 4}{c #FF3030}({b}%1{/b}){c}").arg(entries);
    }

signals:
    // The current cart's entries changed: the badge and the cart window follow.
    void EntriesChanged();
};
