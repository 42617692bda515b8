/*
 * An event filter on one widget that accepts drags carrying only local files, as copies, and
 * passes their paths to the callback when the drop happens. The filter is made a child of the
 * widget, so it lives as long as the widget does.
 */
#include "platform/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FileDropFilter::FileDropFilter(QWidget &widget, std::function<void(const QStringList &)> dropped)
    : QObject(&widget), m_widget(widget), m_dropped(std::move(dropped))
{
    widget.setAcceptDrops(true);
    widget.installEventFilter(this);
}

QStringList FileDropFilter::localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        // One non-local URL rejects the whole drag, not just that entry.
        if (!url.isLocalFile())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

bool FileDropFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Events of any other object pass through untouched.
    if (watched != &m_widget)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Returning false leaves the event to the widget's own handling.
        if (localFiles(drag->mimeData()).isEmpty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = localFiles(drop->mimeData());
        if (paths.isEmpty())
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        m_dropped(paths);
        return true;
    }
    default:
        return false;
    }
}
