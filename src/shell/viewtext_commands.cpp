// What the main window's commands do: the connections of the actions to their handlers, the
// standard edit commands on the focused edit control, the character and paragraph formatting of
// the active editor, and find and replace.
#include "shell/viewtext.h"

#include "dialogs/find_dialog.h"
#include "dialogs/gen_passwords.h"
#include "dialogs/replace_dialog.h"
#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/prompts.h"
#include "shell/coalesced_call.h"
#include "shell/document_workflows.h"
#include "shell/edit_target.h"
#include "shell/status_bar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTextList>

namespace {

// Turning on wraps the selected paragraphs, or the cursor's paragraph, in a new disc list at
// indent 1. Turning off does something only when the cursor is already in a list: that list loses
// every block from the selection's first block through its last. Without a selection, start and
// end fall in the same block, so only that block is touched.
void setBullets(RichEdit *edit, bool on)
{
    QTextCursor cursor = edit->textCursor();
    // The edit block makes the whole change one undo step. Unbulleting several paragraphs is then
    // undone in one go, not block by block.
    cursor.beginEditBlock();
    if (on) {
        QTextListFormat format;
        format.setStyle(QTextListFormat::ListDisc);
        format.setIndent(1);
        cursor.createList(format);
    } else if (QTextList *list = cursor.currentList()) {
        // The end block is found before the loop so the walk can stop right after it. Otherwise it
        // would run on to the end of the document.
        const QTextBlock end = edit->document()->findBlock(cursor.selectionEnd());
        for (QTextBlock block = edit->document()->findBlock(cursor.selectionStart()); block.isValid();
             block = block.next()) {
            // Removing the block from the list does not reset the paragraph's own indent.
            // Resetting it to 0 puts the paragraph back at the margin.
            list->remove(block);
            QTextBlockFormat plain = block.blockFormat();
            plain.setIndent(0);
            // A fresh cursor on the block applies the format to that block alone. Using the outer
            // cursor would apply it across the whole selection.
            QTextCursor(block).setBlockFormat(plain);
            if (block == end)
                break;
        }
    }
    cursor.endEditBlock();
}

// A selection within one line is what the user most likely wants to find.
template <typename Dialog> void presentSearchDialog(Dialog *dialog, const QTextEdit *edit)
{
    // Without an active editor the text is empty, so the dialog keeps whatever find text it
    // already had.
    const QString selected = edit ? edit->textCursor().selectedText() : QString();
    // QTextCursor::selectedText marks paragraph breaks with U+2029. Any selection spanning two
    // paragraphs is therefore skipped.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        dialog->setFindText(selected);
    // The dialog is modeless and reused. Raising and activating it brings an already open one back
    // in front with focus.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

void TFmViewText::connectCommands()
{
    // The plain pointer in each lambda is used when the action fires. The connections have this as
    // context, so they are dropped together with the window.
    const MainActions &a = actions;
    connect(a.ActExit, &QAction::triggered, this, &TFmViewText::ActExitExecute);
    DocumentWorkflows *documents = m_workflows.get();
    connect(a.ActNewFile, &QAction::triggered, this, [documents] { documents->ActNewFileExecute(); });
    connect(a.ActOpenFile, &QAction::triggered, this, [documents] { documents->ActOpenFileExecute(); });
    connect(a.ActSaveFile, &QAction::triggered, this, [documents] { documents->ActSaveFileExecute(); });
    connect(a.ActSaveAs, &QAction::triggered, this, [documents] { documents->ActSaveAsExecute(); });
    connect(a.ActCangePassword, &QAction::triggered, this, [documents] { documents->ChangePassword(); });
    connect(a.ActionFavorit, &QAction::triggered, this, &TFmViewText::ActionFavoritExecute);
    connect(N33ClearListLoad, &QAction::triggered, this, &TFmViewText::N33ClearListLoadClick);
    connect(N36ClearListFavorit, &QAction::triggered, this, &TFmViewText::N36ClearListFavoritClick);
    connect(a.ActOnOffCript, &QAction::triggered, this, &TFmViewText::ActOnOffCriptExecute);
    connect(a.ActVisitka, &QAction::triggered, this, &TFmViewText::ActVisitkaExecute);
    // The menu entry and the action run the same handler.
    connect(MenuAbout, &QAction::triggered, this, &TFmViewText::ActVisitkaExecute);
    connect(a.WindowCloseAll, &QAction::triggered, this, &TFmViewText::CloseAllWindows);
    connect(N36ClearData, &QAction::triggered, this, &TFmViewText::N36ClearDataClick);
    connect(MenuListOpenFiles, &QAction::triggered, this, &TFmViewText::ShowListEditWindows);
    connect(N9_GenPassword, &QAction::triggered, this, &TFmViewText::N9_GenPasswordClick);
    connect(N10Cript, &QAction::triggered, this, &TFmViewText::N10CriptClick);
    connect(N11DeCript, &QAction::triggered, this, &TFmViewText::N11DeCriptClick);
    connect(a.FontEdit1, &QAction::triggered, this, &TFmViewText::FontEdit1Execute);
    // These three actions differ only in the number passed to assignMapStyle.
    connect(a.ActAssigBookmarkGr, &QAction::triggered, this, [this] { assignMapStyle(1); });
    connect(a.ActAssigBookmarkPodGr, &QAction::triggered, this, [this] { assignMapStyle(2); });
    connect(a.ActAssigBookmarkItemGr, &QAction::triggered, this, [this] { assignMapStyle(3); });
    connect(a.ActClearStyleBookMark, &QAction::triggered, this, &TFmViewText::ActClearStyleBookMarkExecute);
    connect(a.ActCreateMapDoc, &QAction::triggered, this, &TFmViewText::ActCreateMapDocExecute);
    connect(MenuOnOffShowMapDoc, &QAction::triggered, this, &TFmViewText::MenuOnOffShowMapDocClick);
    connect(a.RichEditSaveStyle, &QAction::triggered, this, &TFmViewText::RichEditSaveStyleExecute);
    connect(a.RichEditAssignStyle, &QAction::triggered, this, &TFmViewText::RichEditAssignStyleExecute);
    connect(BtnColorSelect, &QAction::triggered, this, &TFmViewText::BtnColorSelectClick);
    connect(a.ActTxTBackGrndColor, &QAction::triggered, this, &TFmViewText::ActTxTBackGrndColorExecute);
    connect(a.FilePageSetup1, &QAction::triggered, this, &TFmViewText::FilePageSetup1Execute);
    connect(a.FilePrintSetup1, &QAction::triggered, this, &TFmViewText::FilePrintSetup1Execute);

    // The cascade and the next three window connections go straight to QMdiArea's own slots, which
    // act on its current sub-windows.
    connect(a.WindowCascade1, &QAction::triggered, mdiArea, &QMdiArea::cascadeSubWindows);
    connect(a.WindowTileHorizontal1, &QAction::triggered, this, [this] { tileSubWindows(Qt::Horizontal); });
    connect(a.WindowTileVertical1, &QAction::triggered, this, [this] { tileSubWindows(Qt::Vertical); });
    connect(a.WindowMinimizeAll1, &QAction::triggered, this, [this] {
        for (QMdiSubWindow *window : mdiArea->subWindowList())
            window->showMinimized();
    });
    connect(a.WindowClose1, &QAction::triggered, mdiArea, &QMdiArea::closeActiveSubWindow);
    connect(WindowNext, &QAction::triggered, mdiArea, &QMdiArea::activateNextSubWindow);
    connect(WindowPrevious, &QAction::triggered, mdiArea, &QMdiArea::activatePreviousSubWindow);
    // The check mark in the Window menu is set just before the menu shows. It then always matches
    // the window active at that moment.
    connect(MenuWindow, &QMenu::aboutToShow, this, &TFmViewText::markActiveWindowEntry);

    // Coming back from another program activates no other document window: look at the disk
    // for the active one too.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // m_documents may be null, and is tested before use. Only the active edit window is
        // checked, and only when the application regains activation.
        if (state == Qt::ApplicationActive && m_documents)
            if (TFmEditWindow *edit = activeEditWindow())
                m_documents->checkFileOnDisk(*edit);
    });
    // QMdiArea also emits this signal with a null window when no sub-window is active. The cast
    // below then gives null, and only the refresh at the end runs.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *window) {
        if (auto *edit = qobject_cast<TFmEditWindow *>(window)) {
            edit->FormActivate();
            if (m_documents)
                m_documents->checkFileOnDisk(*edit);
            // Qt::UniqueConnection keeps repeated activations of the same window from stacking
            // duplicate connections. Every format or cursor change only asks the coalesced call
            // for a later single update.
            connect(edit->RzRichEdit1, &QTextEdit::currentCharFormatChanged, m_editActionsUpdate,
                    &CoalescedCall::request, Qt::UniqueConnection);
            connect(edit->RzRichEdit1, &QTextEdit::cursorPositionChanged, m_editActionsUpdate,
                    &CoalescedCall::request, Qt::UniqueConnection);
        }
        if (mdiArea->subWindowList().isEmpty()) {
            // The last document has gone: its panes show nothing of it any more.
            PosNom1 = 0;
            statusPanes->clearDocumentPanes();
        }
        // These refreshes run at once, not through the coalesced call, because the editor they
        // read has just changed.
        markActiveWindowEntry();
        updateWindowActions();
        updateEditActions();
    });

    connect(a.SearchFind1, &QAction::triggered, this, [this] {
        // The dialog is built once and kept. It asks for the active editor through the lambda at
        // each use, so it follows whichever window is active, not the one that was active when it
        // was built.
        if (!m_findDialog)
            m_findDialog = new FindDialog(
                *m_prompts, [this] { return activeTextEdit(); }, this);
        presentSearchDialog(m_findDialog, activeTextEdit());
    });
    connect(a.SearchReplace1, &QAction::triggered, this, [this] {
        if (!m_replaceDialog)
            m_replaceDialog = new ReplaceDialog(
                *m_prompts, [this] { return activeTextEdit(); }, this);
        presentSearchDialog(m_replaceDialog, activeTextEdit());
    });
    // The window actions get their state now, before any sub-window is ever activated.
    updateWindowActions();
}

void TFmViewText::N9_GenPasswordClick()
{
    // Built once on first use, then shown modally through the prompts object each time. Like the
    // search dialogs, it reaches the active editor through the lambda.
    if (!FmGenPasswords)
        FmGenPasswords = new TFmGenPasswords(
            *m_prompts, [this] { return activeTextEdit(); }, this);
    m_prompts->execDialog(*FmGenPasswords);
}

QTextEdit *TFmViewText::activeTextEdit() const
{
    const TFmEditWindow *window = activeEditWindow();
    // Returns null when no edit window is active, and every caller tests for that.
    return window ? window->RzRichEdit1 : nullptr;
}

void TFmViewText::connectEditCommands()
{
    const MainActions &a = actions;
    m_editTarget = new EditTarget(this);
    // Typing emits several of the signals below per key; the states are read once after them.
    m_editActionsUpdate = new CoalescedCall([this] { updateEditActions(); }, this);
    // The QLineEdit member is taken as auto because its type differs from QTextEdit's. The target
    // widget is read when the action fires, not when it is connected. If it is neither kind of
    // edit, the action does nothing.
    const auto onEdit = [this](QAction *action, void (QTextEdit::*onText)(), auto onLine) {
        connect(action, &QAction::triggered, this, [this, onText, onLine] {
            QWidget *target = m_editTarget->widget();
            if (auto *text = qobject_cast<QTextEdit *>(target))
                (text->*onText)();
            else if (auto *line = qobject_cast<QLineEdit *>(target))
                (line->*onLine)();
        });
    };
    onEdit(a.EditCut1, &QTextEdit::cut, &QLineEdit::cut);
    onEdit(a.EditCopy1, &QTextEdit::copy, &QLineEdit::copy);
    onEdit(a.EditPaste1, &QTextEdit::paste, &QLineEdit::paste);
    onEdit(a.EditSelectAll1, &QTextEdit::selectAll, &QLineEdit::selectAll);
    onEdit(a.EditUndo1, &QTextEdit::undo, &QLineEdit::undo);
    onEdit(a.EditRedo1, &QTextEdit::redo, &QLineEdit::redo);
    // Delete gets its own handler because QTextEdit has no delete slot; the selection is removed
    // through a cursor on its document. The action is only enabled with a selection, so
    // QLineEdit::del removes that selection too.
    connect(a.EditDelete1, &QAction::triggered, this, [this] {
        QWidget *target = m_editTarget->widget();
        if (auto *text = qobject_cast<QTextEdit *>(target))
            text->textCursor().removeSelectedText();
        else if (auto *line = qobject_cast<QLineEdit *>(target))
            line->del();
    });

    // apply receives the active document's editor and the action's checked state. Focus then
    // returns to the editor so typing goes on there. With no active edit window nothing happens.
    const auto onFormat = [this](QAction *action, auto apply) {
        connect(action, &QAction::triggered, this, [this, apply](bool checked) {
            if (TFmEditWindow *window = activeEditWindow()) {
                apply(window->RzRichEdit1, checked);
                window->RzRichEdit1->setFocus();
            }
        });
    };
    onFormat(a.RichEditBold1,
             [](RichEdit *edit, bool on) { edit->setFontWeight(on ? QFont::Bold : QFont::Normal); });
    onFormat(a.RichEditItalic1, [](RichEdit *edit, bool on) { edit->setFontItalic(on); });
    onFormat(a.RichEditUnderline1, [](RichEdit *edit, bool on) { edit->setFontUnderline(on); });
    // Strike-out has no QTextEdit setter. Merging a format holding only that property leaves the
    // other character properties of the text as they were.
    onFormat(a.RichEditStrikeOut1, [](RichEdit *edit, bool on) {
        QTextCharFormat format;
        format.setFontStrikeOut(on);
        edit->mergeCurrentCharFormat(format);
    });
    onFormat(a.RichEditBullets1, [](RichEdit *edit, bool on) { setBullets(edit, on); });
    // The alignment actions ignore the checked state. Triggering one always applies its own
    // alignment, and the update below then checks just that one.
    onFormat(a.RichEditAlignLeft1, [](RichEdit *edit, bool) { edit->setAlignment(Qt::AlignLeft); });
    onFormat(a.RichEditAlignCenter1, [](RichEdit *edit, bool) { edit->setAlignment(Qt::AlignHCenter); });
    onFormat(a.RichEditAlignRight1, [](RichEdit *edit, bool) { edit->setAlignment(Qt::AlignRight); });

    // The enabled states follow the target control, its selection and the clipboard.
    connect(m_editTarget, &EditTarget::changed, this, [this](QWidget *now) {
        // Connections to earlier targets are not removed. They only request an update, and the
        // update reads whatever the target is now. UniqueConnection stops duplicates when focus
        // comes back to a control seen before.
        if (auto *text = qobject_cast<QTextEdit *>(now)) {
            connect(text, &QTextEdit::selectionChanged, m_editActionsUpdate, &CoalescedCall::request,
                    Qt::UniqueConnection);
            connect(text, &QTextEdit::undoAvailable, m_editActionsUpdate, &CoalescedCall::request,
                    Qt::UniqueConnection);
            connect(text, &QTextEdit::redoAvailable, m_editActionsUpdate, &CoalescedCall::request,
                    Qt::UniqueConnection);
            connect(text, &QTextEdit::textChanged, m_editActionsUpdate, &CoalescedCall::request,
                    Qt::UniqueConnection);
        } else if (auto *line = qobject_cast<QLineEdit *>(now)) {
            connect(line, &QLineEdit::selectionChanged, m_editActionsUpdate, &CoalescedCall::request,
                    Qt::UniqueConnection);
            connect(line, &QLineEdit::textChanged, m_editActionsUpdate, &CoalescedCall::request,
                    Qt::UniqueConnection);
        }
        updateEditActions();
    });
    // Asking the clipboard for its contents is a round trip to its owner: once per change.
    const auto readClipboard = [this] {
        // mimeData may be null, which counts as no text.
        const QMimeData *data = QApplication::clipboard()->mimeData();
        m_clipboardHasText = data && data->hasText();
    };
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this, readClipboard] {
        readClipboard();
        m_editActionsUpdate->request();
    });
    // The flag and the action states are set once here, before any clipboard or focus signal has
    // arrived.
    readClipboard();
    updateEditActions();
}

void TFmViewText::updateEditActions()
{
    const MainActions &a = actions;
    QWidget *target = m_editTarget->widget();
    // With no target of either kind all flags stay false, which disables every edit action.
    bool selection = false, writable = false, hasText = false, undo = false, redo = false;
    if (auto *text = qobject_cast<QTextEdit *>(target)) {
        selection = text->textCursor().hasSelection();
        writable = !text->isReadOnly();
        hasText = !text->document()->isEmpty();
        // A read-only editor shows no undo or redo, even when its document has history.
        undo = writable && text->document()->isUndoAvailable();
        redo = writable && text->document()->isRedoAvailable();
    } else if (auto *line = qobject_cast<QLineEdit *>(target)) {
        selection = line->hasSelectedText();
        writable = !line->isReadOnly();
        hasText = !line->text().isEmpty();
        undo = writable && line->isUndoAvailable();
        redo = writable && line->isRedoAvailable();
    }
    a.EditCopy1->setEnabled(selection);
    a.EditCut1->setEnabled(selection && writable);
    a.EditDelete1->setEnabled(selection && writable);
    // Paste uses the cached clipboard flag rather than asking the clipboard on every update.
    a.EditPaste1->setEnabled(writable && m_clipboardHasText);
    a.EditSelectAll1->setEnabled(hasText);
    a.EditUndo1->setEnabled(undo);
    a.EditRedo1->setEnabled(redo);

    // Formatting follows the active document window, not the focused control. Focus in a line edit
    // therefore still leaves formatting available for the document.
    const TFmEditWindow *window = activeEditWindow();
    const QList<QAction *> formatting = {a.RichEditBold1,       a.RichEditItalic1,     a.RichEditUnderline1,
                                         a.RichEditStrikeOut1,  a.RichEditBullets1,    a.RichEditAlignLeft1,
                                         a.RichEditAlignRight1, a.RichEditAlignCenter1};
    const bool formattable = window && !window->RzRichEdit1->isPlainTextMode();
    for (QAction *action : formatting) {
        action->setEnabled(formattable);
        // Without text to format no button stays pressed, as before any document was open.
        if (!formattable)
            action->setChecked(false);
    }
    if (!formattable)
        return;
    const RichEdit *edit = window->RzRichEdit1;
    const QTextCharFormat format = edit->currentCharFormat();
    // Any weight from QFont::Bold upward counts as bold, so text at QFont::Black also shows the
    // Bold button pressed.
    a.RichEditBold1->setChecked(format.fontWeight() >= QFont::Bold);
    a.RichEditItalic1->setChecked(format.fontItalic());
    a.RichEditUnderline1->setChecked(format.fontUnderline());
    a.RichEditStrikeOut1->setChecked(format.fontStrikeOut());
    // Any list at the cursor checks the button, whatever its style.
    a.RichEditBullets1->setChecked(edit->textCursor().currentList() != nullptr);
    // The vertical bits are masked off, so AlignLeft|AlignVCenter compares as AlignLeft.
    const Qt::Alignment alignment = edit->alignment() & Qt::AlignHorizontal_Mask;
    a.RichEditAlignCenter1->setChecked(alignment == Qt::AlignHCenter);
    a.RichEditAlignRight1->setChecked(alignment == Qt::AlignRight);
    // Left is checked for every value other than centre and right, justified included. Exactly one
    // of the three buttons is therefore pressed.
    a.RichEditAlignLeft1->setChecked(alignment != Qt::AlignHCenter && alignment != Qt::AlignRight);
}
