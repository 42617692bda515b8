// The recent and favourite files: two lists of ten paths inside the settings record, each shown
// as a submenu of "Файл" whose entries open their document.
#include "shell/viewtext.h"

#include "editor/edit_window.h"
#include "platform/codepage.h"
#include "platform/menu_item_size.h"
#include "shell/document_commands.h"

#include <QAction>
#include <QMenu>

namespace {

// Wide enough for a deep path, narrow enough for any screen; the whole path is the entry's hint.
constexpr int EntryTextWidth = 560;

QString entryCaption(const QString &path, const QFontMetrics &metrics)
{
    QString shown = metrics.elidedText(path, Qt::ElideMiddle, EntryTextWidth);
    // The path is shown as it is: an "&" in it is a letter, not a menu accelerator.
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QMenu *TFmViewText::listMenu(TEditPropertis::List list) const
{
    return list == TEditPropertis::List::ListNameFile ? MenuLastFiles : MenuFavorites;
}

void TFmViewText::addToList(TEditPropertis::List list, const QString &path)
{
    if (!path.isEmpty()) {
        for (int slot = 1; slot <= TEditPropertis::SlotCount; ++slot)
            if (CodePage::fromAnsi(EditPropertis.slot(list, slot)) == path) {
                rebuildListMenu(list);
                return;
            }
        for (int slot = TEditPropertis::SlotCount; slot >= 2; --slot)
            EditPropertis.copySlot(list, slot - 1, slot);
        EditPropertis.setSlot(list, 1, CodePage::toAnsi(path));
    }
    rebuildListMenu(list);
}

void TFmViewText::rebuildListMenu(TEditPropertis::List list)
{
    QMenu *menu = listMenu(list);
    menu->clear();
    menu->setToolTipsVisible(true);
    for (int slot = 1; slot <= TEditPropertis::SlotCount; ++slot) {
        const QByteArray stored = EditPropertis.slot(list, slot);
        if (stored.isEmpty())
            continue;
        const QString path = CodePage::fromAnsi(stored);
        QAction *entry = menu->addAction(entryCaption(path, menu->fontMetrics()));
        entry->setData(path);
        entry->setToolTip(path);
        setMeasuredItem(entry);
        connect(entry, &QAction::triggered, this, [this, entry] { OpenHistotyLoad(entry); });
    }
    // An empty submenu must not open: the platform shows a popup of no size that it then takes
    // for open, and the submenu never opens again, not even once it has entries.
    menu->menuAction()->setEnabled(!menu->isEmpty());
}

void TFmViewText::NameFiletoList(const QString &SNameFile)
{
    addToList(TEditPropertis::List::ListNameFile, SNameFile);
}

void TFmViewText::NameFiletoListFavorite(const QString &SNameFile)
{
    addToList(TEditPropertis::List::ListFavorite, SNameFile);
}

// The entry opens the path it stands for; what the menu shows of it may be shortened.
void TFmViewText::OpenHistotyLoad(QAction *Sender)
{
    if (Sender && m_documents)
        m_documents->OpenFile(Sender->data().toString());
}

void TFmViewText::ActionFavoritExecute()
{
    if (const TFmEditWindow *window = activeEditWindow())
        NameFiletoListFavorite(window->NameFile);
}

void TFmViewText::clearList(TEditPropertis::List list)
{
    for (int slot = 1; slot <= TEditPropertis::SlotCount; ++slot)
        EditPropertis.clearSlot(list, slot);
    rebuildListMenu(list);
}

void TFmViewText::N33ClearListLoadClick()
{
    clearList(TEditPropertis::List::ListNameFile);
}

void TFmViewText::N36ClearListFavoritClick()
{
    clearList(TEditPropertis::List::ListFavorite);
}
