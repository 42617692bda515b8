#pragma once

#include <QObject>

#include <functional>
#include <utility>

// Runs a function once per event-loop turn however many times it was asked for in that turn:
// a key press emits half a dozen signals that each want the same states recomputed.
class CoalescedCall : public QObject
{
public:
    CoalescedCall(std::function<void()> call, QObject *parent) : QObject(parent), m_call(std::move(call)) {}

    void request()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                m_call();
            },
            Qt::QueuedConnection);
    }

private:
    std::function<void()> m_call;
    bool m_pending = false;
};
