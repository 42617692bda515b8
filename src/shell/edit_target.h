#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The edit control that the standard edit commands (copy, cut, paste, select all, undo, redo,
// delete) act on: the focused text or line edit, or none. A popup taking the focus (a context
// menu worked from the keyboard) does not change it: the commands of that menu are for the
// control it was opened over.
class EditTarget : public QObject
{
    Q_OBJECT

public:
    explicit EditTarget(QObject *parent = nullptr);

    QWidget *widget() const { return m_target; }

signals:
    // The target changed, or the focus moved to another widget that is not an edit control.
    void changed(QWidget *target);

private:
    void focusChanged(QWidget *now);

    QPointer<QWidget> m_target;
};
