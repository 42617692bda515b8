#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the program's windows go. Positions are of the window's frame; `available` is the usable
// area of the screen. Every window is fitted into it as it is shown: it keeps its own size where
// that fits, is shrunk to the screen where it does not, and its title bar stays on the screen.

// `frame` centred on `owner`, pushed back inside `available`.
QPoint centredOn(const QRect &owner, const QSize &frame, const QRect &available);

// `designed` when the whole frame fits inside `available` there, otherwise centred on `owner`.
QPoint designedOrCentred(const QPoint &designed, const QSize &frame, const QRect &owner,
                         const QRect &available);

// `frame` no larger than `available` and moved inside it; a frame that already lies inside is
// returned as it is.
QRect fittedFrame(const QRect &frame, const QRect &available);

// The usable area of the screen that `widget`'s owner (else the widget itself) is on.
QRect availableAreaFor(const QWidget &widget);

// The owner's frame on the screen, or the whole usable area when there is no owner.
QRect ownerFrameFor(const QWidget &widget);

// The window's decoration: what the window system reports once it has framed the window, else
// that of another framed window of the program, else an estimate of a usual title bar.
QMargins frameMarginsFor(const QWidget &window);

// The size of the window's frame, its decoration included (see frameMarginsFor).
QSize frameSizeOf(const QWidget &window);

// Fits the window into the usable area of its screen: shrinks it (and its minimum size) where it
// is larger, and moves it inside where it hangs over an edge.
void fitOnScreen(QWidget &window);

// Fits every window and dialog of the program, Qt's own included, as it is shown, and once more
// when the window system has framed it and its real decoration is known.
class ScreenFit : public QObject
{
public:
    // Once for the application; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
