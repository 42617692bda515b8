// The document map panel of an editor window: building the outline into the tree, jumping to a
// line, searching the entries, showing and hiding the panel.
#include "editor/edit_window.h"

#include "docmap/outline.h"
#include "editor/editor_host.h"
#include "editor/richedit.h"
#include "platform/codepage.h"
#include "platform/prompts.h"

#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
// A jump first brings this many lines below the target into view, so the target shows near the
// top of the window with its context below.
constexpr int JumpLookAhead = 25;
// Each tree item keeps its outline entry's line here; N8Click reads it back and passes it to
// lineIndex as a paragraph number.
constexpr int LineRole = Qt::UserRole;
} // namespace

// Returns 1 after rebuilding the tree, and 0 for an empty document or plain-text mode, in which
// case the tree keeps its old items.
std::uint16_t TFmEditWindow::CreateMapDoc()
{
    RichEdit *edit = RzRichEdit1;
    if (edit->document()->isEmpty() || edit->isPlainTextMode())
        return 0;
    const QList<Outline::Entry> entries =
        Outline::build(*edit->document(), FntBookMark, CodePage::ansi(), edit->defaultCharset());

    // Painting is held off while the whole tree is cleared and refilled, then turned back on once.
    RzTreeViewMapDoc->setUpdatesEnabled(false);
    RzTreeViewMapDoc->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(entries.size());
    for (const Outline::Entry &entry : entries) {
        // A negative parent makes a top-level item; otherwise parent indexes an item already
        // built, so an entry's parent must come before it in the list.
        auto *item = entry.parent < 0 ? new QTreeWidgetItem(RzTreeViewMapDoc)
                                      : new QTreeWidgetItem(items[entry.parent]);
        item->setText(0, entry.caption);
        item->setData(0, LineRole, entry.line);
        items.append(item);
    }
    RzTreeViewMapDoc->setUpdatesEnabled(true);
    return 1;
}

void TFmEditWindow::setMapPanelVisible(bool visible)
{
    RzPanelMapDoc->setVisible(visible);
    if (!visible)
        RzRichEdit1->setFocus();
}

// A trailing '*' asks for a case-insensitive substring search; without it a caption must equal the
// text exactly, case included. Every match is selected, not only the first. For example, "глава*"
// selects each caption containing "ГЛАВА" in any case.
void TFmEditWindow::BitBtn1Click()
{
    const QString typed = EditFind->text();
    if (RzTreeViewMapDoc->topLevelItemCount() == 0 || typed.isEmpty())
        return;
    RzTreeViewMapDoc->clearSelection();
    QString wanted = typed;
    const bool partial = wanted.endsWith(QLatin1Char('*'));
    if (partial)
        wanted.chop(1);
    const QString upper = wanted.toUpper();
    int found = 0;
    for (QTreeWidgetItemIterator it(RzTreeViewMapDoc); *it; ++it) {
        const QString text = (*it)->text(0);
        // An asterisk alone asks for nothing in particular and finds nothing.
        const bool match = partial ? !wanted.isEmpty() && text.toUpper().contains(upper) : text == wanted;
        if (match) {
            (*it)->setSelected(true);
            ++found;
        }
    }
    // No match at all brings up an error box with a single close button.
    if (found > 0)
        return;
    MessageRequest message;
    message.icon = MessageIcon::Error;
    message.caption = QStringLiteral("Ошибка поиска");
    message.text = QStringLiteral("Текст: \"") + typed + QStringLiteral("\" в списке не найден!");
    message.buttons = {QStringLiteral("Закрыть")};
    message.defaultButton = 0;
    message.escapeButton = 0;
    m_host.prompts().message(message);
}

void TFmEditWindow::N10Click()
{
    CreateMapDoc();
}

// The current item is used, else the first selected one; with neither, nothing happens.
void TFmEditWindow::N8Click()
{
    const QList<QTreeWidgetItem *> selected = RzTreeViewMapDoc->selectedItems();
    QTreeWidgetItem *item = RzTreeViewMapDoc->currentItem();
    if (!item && !selected.isEmpty())
        item = selected.constFirst();
    if (RzTreeViewMapDoc->topLevelItemCount() == 0 || !item)
        return;
    RichEdit *edit = RzRichEdit1;
    const int line = item->data(0, LineRole).toInt();
    const int ahead = std::min(line + JumpLookAhead, edit->lineCount());
    const int aheadStart = edit->lineIndex(ahead);
    edit->setSelection(aheadStart >= 0 ? aheadStart : edit->document()->characterCount() - 1, 0);
    edit->ensureCursorVisible();
    const int start = edit->lineIndex(line);
    // A line past the end leaves only the look-ahead caret in place.
    if (start >= 0)
        edit->setSelection(start, edit->lineLength(line));
    edit->setFocus();
}

void TFmEditWindow::N12Click()
{
    setMapPanelVisible(false);
}
