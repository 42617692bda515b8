#include "shell/document_open_queue.h"

#include <QApplication>
#include <QTimer>

namespace {

// How often a queue held back by an open dialog looks again.
constexpr int ModalRetryMs = 250;

} // namespace

DocumentOpenQueue::DocumentOpenQueue(std::function<void(const QString &)> open, QObject *parent)
    : QObject(parent), m_open(std::move(open))
{}

void DocumentOpenQueue::enqueue(const QStringList &paths)
{
    m_pending += paths;
    if (!m_opening)
        schedule(0);
}

void DocumentOpenQueue::schedule(int delayMs)
{
    if (m_scheduled || m_pending.isEmpty())
        return;
    m_scheduled = true;
    QTimer::singleShot(delayMs, this, [this] {
        m_scheduled = false;
        openPending();
    });
}

void DocumentOpenQueue::openPending()
{
    if (m_opening)
        return;
    if (QApplication::activeModalWidget()) {
        schedule(ModalRetryMs);
        return;
    }
    m_opening = true;
    while (!m_pending.isEmpty()) {
        m_open(m_pending.takeFirst());
        // A dialog the open left behind (a message shown modeless) holds the rest back.
        if (QApplication::activeModalWidget())
            break;
    }
    m_opening = false;
    schedule(ModalRetryMs);
}
