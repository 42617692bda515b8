/*
 * Places top-level windows inside the available area of their screen, using the outer frame size.
 * Before a window is decorated, that size is borrowed from another framed top-level window or
 * estimated. The free functions compute positions and rectangles, and fitOnScreen applies them to
 * a window. ScreenFit is a single application-wide event filter. It fits each plain, dialog, sheet
 * or tool window when it is shown and, until the window system frames it, again after every move
 * or resize.
 */
#include "dialogs/dialog_placement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// A usual title bar and border, for a window the window system has not framed yet.
constexpr QMargins EstimatedFrame(4, 30, 4, 4);

// Set while a shown window waits for its real decoration.
constexpr char FitPending[] = "quorvelScreenFitPending";

bool framed(const QWidget &window)
{
    // Before decoration, or while the window is hidden, frame and client geometry are treated as
    // one, so the window counts as unframed.
    return window.isVisible() && window.frameGeometry() != window.geometry();
}

QMargins marginsOf(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// Popups, tool tips and all other window types are never fitted.
bool fittedType(const QWidget &widget)
{
    if (!widget.isWindow())
        return false;
    switch (widget.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

} // namespace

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
    // The designed spot is kept only when the whole frame fits inside the area.
    if (available.contains(QRect(designed, frame)))
        return designed;
    return centredOn(owner, frame, available);
}

QRect fittedFrame(const QRect &frame, const QRect &available)
{
    if (!available.isValid())
        return frame;
    // The size is cut to the area first, so the clamps below can always place the whole frame
    // inside it.
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    fitted.moveLeft(
        std::max(std::min(fitted.left(), available.right() + 1 - fitted.width()), available.left()));
    fitted.moveTop(
        std::max(std::min(fitted.top(), available.bottom() + 1 - fitted.height()), available.top()));
    return fitted;
}

QRect availableAreaFor(const QWidget &widget)
{
    // A child dialog uses the screen of its owner's window, not its own.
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

QMargins frameMarginsFor(const QWidget &window)
{
    // The window's own real margins are used first, then those of any other framed top-level
    // window, then the fixed estimate.
    if (framed(window))
        return marginsOf(window);
    const QWidgetList others = QApplication::topLevelWidgets();
    for (const QWidget *other : others)
        if (other != &window && fittedType(*other) && framed(*other))
            return marginsOf(*other);
    return EstimatedFrame;
}

QSize frameSizeOf(const QWidget &window)
{
    return window.size().grownBy(frameMarginsFor(window));
}

void fitOnScreen(QWidget &window)
{
    const QRect available = availableAreaFor(window);
    if (!available.isValid())
        return;
    const QMargins margins = frameMarginsFor(window);
    // room is the largest client size that still fits once the frame is added, and it is never
    // below 1×1.
    const QSize room = available.size().shrunkBy(margins).expandedTo(QSize(1, 1));
    if (window.width() > room.width() || window.height() > room.height()) {
        const QSize size = window.size().boundedTo(room);
        // The minimum size is lowered first, because resize cannot go below it.
        window.setMinimumSize(window.minimumSize().boundedTo(size));
        window.resize(size);
    }
    // For a top-level window, pos() is the frame's top-left corner, so this is the outer
    // rectangle.
    const QRect frame(window.pos(), window.size().grownBy(margins));
    const QRect placed = fittedFrame(frame, available);
    if (placed.topLeft() != frame.topLeft())
        window.move(placed.topLeft());
}

void ScreenFit::install()
{
    static QPointer<ScreenFit> installed;
    // The static QPointer allows one filter at a time. It turns null if that filter is destroyed,
    // and install can then add another.
    if (installed || !qApp)
        return;
    installed = new ScreenFit(qApp);
    qApp->installEventFilter(installed);
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize && type != QEvent::Hide)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!fittedType(*window))
        return false;
    if (type == QEvent::Show) {
        fitOnScreen(*window);
        window->setProperty(FitPending, true);
    } else if (type == QEvent::Hide) {
        window->setProperty(FitPending, QVariant());
    } else if (window->property(FitPending).toBool()) {
        // A window may still size itself as it is shown (a message box does), and the window system
        // may frame it with a title bar other than the one guessed. Once framed, it is the user's.
        if (framed(*window))
            window->setProperty(FitPending, QVariant());
        fitOnScreen(*window);
    }
    // Events are never consumed; the filter only reacts to them.
    return false;
}
