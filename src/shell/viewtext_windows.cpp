// The "Окно" menu: arranging the editor windows, one entry per document, closing them all, and
// the list of open files.
#include "shell/viewtext.h"

#include "dialogs/list_edit_window.h"
#include "editor/edit_window.h"
#include "platform/menu_item_size.h"
#include "platform/prompts.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {
// Cascade, the two tilings, minimise all, a separator, close all, the list of open files.
constexpr int WindowMenuFixedItems = 7;
} // namespace

quint32 TFmViewText::AddNameWindowtoMenu(const QString &NameFile)
{
    if (NameFile.isEmpty())
        return 0;
    if (MenuWindow->actions().size() == WindowMenuFixedItems)
        setMeasuredItem(MenuWindow->addSeparator());
    QAction *entry = MenuWindow->addAction(NameFile);
    setMeasuredItem(entry);
    const quint32 handle = ++m_lastMenuHandle;
    entry->setData(handle);
    connect(entry, &QAction::triggered, this, [this, entry] { ActiwWindow(entry); });
    return handle;
}

void TFmViewText::removeWindowMenuEntry(quint32 handle)
{
    if (handle == 0)
        return;
    const QList<QAction *> items = MenuWindow->actions();
    for (qsizetype i = items.size() - 1; i > WindowMenuFixedItems; --i) {
        if (items[i]->data().toUInt() == handle) {
            MenuWindow->removeAction(items[i]);
            items[i]->deleteLater();
        }
    }
}

void TFmViewText::setWindowMenuEntryCaption(quint32 handle, const QString &caption)
{
    if (handle == 0)
        return;
    const QList<QAction *> items = MenuWindow->actions();
    for (qsizetype i = WindowMenuFixedItems + 1; i < items.size(); ++i)
        if (items[i]->data().toUInt() == handle)
            items[i]->setText(caption);
}

void TFmViewText::ActiwWindow(QAction *Sender)
{
    if (!Sender)
        return;
    const quint32 handle = Sender->data().toUInt();
    for (TFmEditWindow *window : editWindows()) {
        if (window->Menu_Handle != handle)
            continue;
        if (window->isMinimized())
            window->showNormal();
        mdiArea->setActiveSubWindow(window);
    }
    // Choosing the entry of the window already active toggled its mark off.
    markActiveWindowEntry();
}

// The entry of the current document is checked, as in the platform's window menus. The current
// window stays current while another program is active, so the mark does not flicker.
void TFmViewText::markActiveWindowEntry()
{
    const auto *current = qobject_cast<const TFmEditWindow *>(mdiArea->currentSubWindow());
    const quint32 handle = current ? current->Menu_Handle : 0;
    const QList<QAction *> items = MenuWindow->actions();
    // Only the marked entry is checkable: the others show no empty box beside them.
    for (qsizetype i = WindowMenuFixedItems + 1; i < items.size(); ++i) {
        const bool current = handle != 0 && items[i]->data().toUInt() == handle;
        items[i]->setCheckable(current);
        items[i]->setChecked(current);
    }
}

void TFmViewText::CloseAllWindows()
{
    QList<QMdiSubWindow *> windows = mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (qsizetype i = windows.size() - 1; i >= 0; --i)
        windows[i]->close();
}

std::int32_t TFmViewText::ShetDublNameWinEdit(const QString &Name) const
{
    std::int32_t count = 0;
    for (const TFmEditWindow *window : editWindows())
        if (window->NameFile == Name)
            ++count;
    return count;
}

// The list of open files names each window by its caption; the chosen one comes to the front.
void TFmViewText::ShowListEditWindows()
{
    const QList<TFmEditWindow *> windows = editWindows();
    QStringList names;
    for (const TFmEditWindow *window : windows)
        names.append(window->windowTitle());
    FmListEditWindow->setNames(names);
    if (m_prompts->execDialog(*FmListEditWindow) != int(ModalResult::Ok))
        return;
    const qsizetype chosen = names.indexOf(FmListEditWindow->SelectName);
    if (chosen < 0)
        return;
    TFmEditWindow *window = windows[chosen];
    if (window->isMinimized())
        window->showNormal();
    mdiArea->setActiveSubWindow(window);
}

void TFmViewText::updateWindowActions()
{
    const bool any = !mdiArea->subWindowList().isEmpty();
    for (QAction *action :
         {actions.WindowCascade1, actions.WindowTileHorizontal1, actions.WindowTileVertical1,
          actions.WindowMinimizeAll1, MenuListOpenFiles, WindowNext, WindowPrevious})
        action->setEnabled(any);
    actions.WindowClose1->setEnabled(mdiArea->activeSubWindow() != nullptr);
}

// Horizontal tiling stacks the windows in full-width strips, vertical tiling sets them side by
// side; minimised windows stay where they are.
void TFmViewText::tileSubWindows(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (!window->isMinimized())
            windows.append(window);
    if (windows.isEmpty())
        return;
    const QRect area = mdiArea->viewport()->rect();
    const int count = int(windows.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *window = windows[i];
        if (window->isMaximized())
            window->showNormal();
        if (orientation == Qt::Horizontal) {
            const int top = area.height() * i / count;
            const int bottom = area.height() * (i + 1) / count;
            window->setGeometry(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / count;
            const int right = area.width() * (i + 1) / count;
            window->setGeometry(left, 0, right - left, area.height());
        }
    }
}
