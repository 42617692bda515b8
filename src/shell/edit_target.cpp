/*
 * Tracks which edit control the edit commands act on. It takes the current focus at construction
 * and then follows every application focus change, except when the focus lands in a popup window.
 */
#include "shell/edit_target.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextEdit>

namespace {

bool isEditControl(const QWidget *widget)
{
    return qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QLineEdit *>(widget);
}

bool insidePopup(const QWidget *widget)
{
    return widget && widget->window()->windowType() == Qt::Popup;
}

} // namespace

EditTarget::EditTarget(QObject *parent) : QObject(parent)
{
    if (isEditControl(QApplication::focusWidget()))
        m_target = QApplication::focusWidget();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
}

void EditTarget::focusChanged(QWidget *now)
{
    if (insidePopup(now))
        return;
    // Any other widget clears the target. QPointer also drops it if the control is destroyed.
    m_target = isEditControl(now) ? now : nullptr;
    emit changed(m_target);
}
