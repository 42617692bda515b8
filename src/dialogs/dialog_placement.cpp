#include "dialogs/dialog_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint centredOn(const QRect &owner, const QSize &frame, const QRect &available)
{
    QPoint topLeft(owner.x() + (owner.width() - frame.width()) / 2,
                   owner.y() + (owner.height() - frame.height()) / 2);
    // Right and bottom first, so that a frame bigger than the screen keeps its title bar visible.
    topLeft.setX(std::max(std::min(topLeft.x(), available.right() + 1 - frame.width()), available.left()));
    topLeft.setY(std::max(std::min(topLeft.y(), available.bottom() + 1 - frame.height()), available.top()));
    return topLeft;
}

QPoint designedOrCentred(const QPoint &designed, const QSize &frame, const QRect &owner,
                         const QRect &available)
{
    if (available.contains(QRect(designed, frame)))
        return designed;
    return centredOn(owner, frame, available);
}

QRect availableAreaFor(const QWidget &widget)
{
    const QWidget *owner = widget.parentWidget() ? widget.parentWidget()->window() : &widget;
    QScreen *screen = owner->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect ownerFrameFor(const QWidget &widget)
{
    const QWidget *owner = widget.parentWidget() ? widget.parentWidget()->window() : nullptr;
    if (owner && owner->isVisible())
        return owner->frameGeometry();
    return availableAreaFor(widget);
}
