#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

// Lets a widget take local files dropped on it (or on a child that leaves them alone) and hands
// their paths on once the drop has ended, so a dialog the paths bring up never holds the drag.
class FileDropFilter : public QObject
{
public:
    FileDropFilter(QWidget &widget, std::function<void(const QStringList &)> dropped);

    // The local files a drag carries; empty when it carries anything else as well or instead.
    static QStringList localFiles(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_widget;
    std::function<void(const QStringList &)> m_dropped;
};
