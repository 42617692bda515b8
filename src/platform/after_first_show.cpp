#include "platform/after_first_show.h"

#include <QEvent>
#include <QWidget>

namespace {

class FirstShowFilter : public QObject
{
public:
    FirstShowFilter(QWidget &widget, std::function<void()> action)
        : QObject(&widget), m_widget(widget), m_action(std::move(action))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_widget && event->type() == QEvent::Show) {
            m_widget.removeEventFilter(this);
            // After the show has finished, in the order of what else is posted: the action may
            // open a modal dialog over the window.
            QMetaObject::invokeMethod(&m_widget, std::move(m_action), Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    QWidget &m_widget;
    std::function<void()> m_action;
};

} // namespace

void runAfterFirstShow(QWidget &widget, std::function<void()> action)
{
    new FirstShowFilter(widget, std::move(action));
}
