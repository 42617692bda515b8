#pragma once

#include <QMenu>
#include <QProxyStyle>

class QAction;
class QApplication;

// Some menu items are made 5 pixels taller and 2 pixels wider than the style measures them; the
// others keep the style's size. An item is chosen by marking its action (separators included);
// the mark takes effect in a MeasuredMenu under a style wrapped by wrapWithMenuItemSize().

void setMeasuredItem(QAction *action, bool measured = true);
bool isMeasuredItem(const QAction *action);

// A menu that lets the style know which action it is measuring. Every menu holding marked items
// (including submenus and the menus of a menu bar) must be one of these.
class MeasuredMenu : public QMenu
{
    Q_OBJECT

public:
    explicit MeasuredMenu(QWidget *parent = nullptr);
    explicit MeasuredMenu(const QString &title, QWidget *parent = nullptr);

    // The action whose style option was set up last: while Qt lays the menu out, the one being
    // measured.
    const QAction *styledAction() const { return m_styledAction; }

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;

private:
    mutable const QAction *m_styledAction = nullptr;
};

class MenuItemSizeStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr int ExtraWidth = 2;
    static constexpr int ExtraHeight = 5;

    // Takes ownership of base, as QProxyStyle does; nullptr wraps the default style.
    explicit MenuItemSizeStyle(QStyle *base = nullptr);

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
};

// base wrapped so that marked menu items grow; a style that is already wrapped comes back as it
// is. Ownership of base passes to the result. A theme that changes the application style passes
// the new style through here before QApplication::setStyle().
QStyle *wrapWithMenuItemSize(QStyle *base);

// Wraps the application's current style. Call it at start-up, before an application style sheet
// is set (a style sheet style must not be wrapped; QApplication puts it around ours by itself).
void installMenuItemSizeStyle(QApplication &app);
