#pragma once
#include "AppState.h"
#include "db/DbStatus.h"

#include <QMap>
#include <QObject>
#include <QString>

class CDBLocal;

// The counter as the pages and the main window see it: who serves, the
// hall's parameters, how many entries the current cart holds and what the
// cart button shows. The app creates the carts and hands them to the window
// and the pages through this face, so the window frame includes no subsystem.
class CounterSession : public QObject {
    Q_OBJECT
public:
    explicit CounterSession(const CurrentOperator& serving = App::Operator(), QObject* parent = nullptr)
        : QObject(parent), m_operator(serving)
    {
    }

    // Who serves now; a change of operator changes it in place, so an action
    // asks at the moment it runs.
    const CurrentOperator& Operator() const { return m_operator; }

    // The hall's numbered parameters (sysParm), read once at start and set
    // again when they are changed.
    const QMap<int, QString>& LibraryInfo() const { return m_libraryInfo; }
    DbStatus ReadLibraryInfo(CDBLocal& db);
    void SetLibraryInfo(QMap<int, QString> info);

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
    void LibraryInfoChanged();

private:
    const CurrentOperator& m_operator;
    QMap<int, QString> m_libraryInfo;
};
