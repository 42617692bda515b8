#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

// Paths that reach the program from outside (another start, a drop) wait here and are opened one
// after the other from the event loop: never while a dialog is open, never inside the open of
// another, whose password dialog may be the modal one.
class DocumentOpenQueue : public QObject
{
public:
    DocumentOpenQueue(std::function<void(const QString &)> open, QObject *parent);

    void enqueue(const QStringList &paths);
    QStringList pending() const { return m_pending; }

private:
    void schedule(int delayMs);
    void openPending();

    std::function<void(const QString &)> m_open;
    QStringList m_pending;
    bool m_scheduled = false;
    bool m_opening = false;
};
