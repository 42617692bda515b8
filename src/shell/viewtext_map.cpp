// The document-map commands of the main window: the three map styles read from a selection,
// clearing them, the map panel of the active window and its show-on-open flag.
#include "shell/viewtext.h"

#include "docmap/map_styles.h"
#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/codepage.h"

#include <QAction>

void TFmViewText::ReadForBookMarkFontStyle(std::uint16_t Tip, TFmEditWindow &EditWindow)
{
    TFontBookmark &styles = EditWindow.FntBookMark;
    if (Tip == 0) {
        styles = {MapStyles::emptyStyle(), MapStyles::emptyStyle(), MapStyles::emptyStyle()};
        return;
    }
    TAttribFont *const addressed[] = {&styles.GrupFont, &styles.PodGrupFont, &styles.GrItemFont};
    if (Tip > 3)
        return;
    *addressed[Tip - 1] = MapStyles::styleOf(EditWindow.RzRichEdit1->selectionCharFormat(), CodePage::ansi());
}

QString TFmViewText::CompareBookMark(const TFmEditWindow &EditWindow, const RichEdit &Rich) const
{
    return MapStyles::kindOf(EditWindow.FntBookMark, Rich.selectionCharFormat(), CodePage::ansi());
}

void TFmViewText::assignMapStyle(std::uint16_t Tip)
{
    TFmEditWindow *window = activeEditWindow();
    if (!window)
        return;
    ReadForBookMarkFontStyle(Tip, *window);
    // The styles travel with the document: it now needs saving.
    window->RzRichEdit1->setModified(true);
    window->RzRichEdit1Change();
}

void TFmViewText::ActClearStyleBookMarkExecute()
{
    if (TFmEditWindow *window = activeEditWindow())
        ReadForBookMarkFontStyle(0, *window);
}

std::uint16_t TFmViewText::CreateMapDoc(TFmEditWindow &EditWindow)
{
    return EditWindow.CreateMapDoc();
}

void TFmViewText::ActCreateMapDocExecute()
{
    TFmEditWindow *window = activeEditWindow();
    if (!window)
        return;
    if (window->isMapPanelVisible())
        window->setMapPanelVisible(false);
    else if (CreateMapDoc(*window) != 0)
        window->setMapPanelVisible(true);
}

void TFmViewText::MenuOnOffShowMapDocClick()
{
    TFmEditWindow *window = activeEditWindow();
    if (!window)
        return;
    // The item is checkable: its mark has already turned.
    window->ShowMapDoc = MenuOnOffShowMapDoc->isChecked();
    window->RzRichEdit1->setModified(true);
    window->RzRichEdit1Change();
}
