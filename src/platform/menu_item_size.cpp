#include "platform/menu_item_size.h"

#include <QAction>
#include <QApplication>
#include <QStyleOptionMenuItem>

namespace {

constexpr char MeasuredItemProperty[] = "quorvelMeasuredMenuItem";

} // namespace

void setMeasuredItem(QAction *action, bool measured)
{
    action->setProperty(MeasuredItemProperty, measured);
}

bool isMeasuredItem(const QAction *action)
{
    return action && action->property(MeasuredItemProperty).toBool();
}

MeasuredMenu::MeasuredMenu(QWidget *parent) : QMenu(parent) {}

MeasuredMenu::MeasuredMenu(const QString &title, QWidget *parent) : QMenu(title, parent) {}

void MeasuredMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    // QMenu sets up an item's option right before it asks the style for the item's size, and
    // the option itself cannot name the action. Its styleObject is left alone: styles keep
    // animation state on that object while painting.
    m_styledAction = action;
}

MenuItemSizeStyle::MenuItemSizeStyle(QStyle *base) : QProxyStyle(base) {}

QSize MenuItemSizeStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                          const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type != CT_MenuItem)
        return result;
    const auto *menu = qobject_cast<const MeasuredMenu *>(widget);
    if (menu && isMeasuredItem(menu->styledAction()))
        result += QSize(ExtraWidth, ExtraHeight);
    return result;
}

QStyle *wrapWithMenuItemSize(QStyle *base)
{
    if (auto *wrapped = qobject_cast<MenuItemSizeStyle *>(base))
        return wrapped;
    return new MenuItemSizeStyle(base);
}

void installMenuItemSizeStyle(QApplication &app)
{
    QStyle *current = QApplication::style();
    if (qobject_cast<MenuItemSizeStyle *>(current))
        return;
    // The wrapper becomes the current style's parent, so setStyle() does not delete it.
    app.setStyle(wrapWithMenuItemSize(current));
}
