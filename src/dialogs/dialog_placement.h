#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the program's dialogs go. Positions are of the window's frame; `available` is the usable
// area of the screen, and a window never ends up outside it when it fits there at all.

// `frame` centred on `owner`, pushed back inside `available`.
QPoint centredOn(const QRect &owner, const QSize &frame, const QRect &available);

// `designed` when the whole frame fits inside `available` there, otherwise centred on `owner`.
QPoint designedOrCentred(const QPoint &designed, const QSize &frame, const QRect &owner,
                         const QRect &available);

// The usable area of the screen that `widget`'s owner (else the widget itself) is on.
QRect availableAreaFor(const QWidget &widget);

// The owner's frame on the screen, or the whole usable area when there is no owner.
QRect ownerFrameFor(const QWidget &widget);
