/*
 * Qt Test cases drive a TFmEditWindow inside the ShellFixture's main window and check how it feeds
 * the shared actions, status panes and prompts of TFmViewText. Each test builds its own fixture,
 * starts the main window, adds documents through the fixture and then reads back action states,
 * pane texts, scripted prompt records and recorded command calls. Several tests pump the event
 * loop first, because the states they read follow queued signals. Some also flush deferred
 * deletions after a close, so that the closed window's teardown has run before the check.
 * StyleChanges and visibleCaptions are small helpers that observe a label's restyling and a menu's
 * captions.
 */
#include "shell_fixture.h"

#include "shell/status_bar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Counts the style changes a widget goes through.
class StyleChanges : public QObject
{
public:
    // Installs itself as the widget's event filter, so every event the widget receives passes
    // through eventFilter first; Qt drops the filter when this object is destroyed.
    explicit StyleChanges(QWidget *widget) { widget->installEventFilter(this); }
    // Starts at zero and grows only on StyleChange events, so a test reads how many restyles
    // happened after the filter went in.
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // Returning false lets the event go on to the widget, so counting never changes the
        // styling being counted.
        return false;
    }
};

} // namespace

namespace {

// Flattens a menu into one string per action, in the order menu->actions() gives them, with "-"
// for each separator, so a test can compare whole menus or slices of them.
QStringList visibleCaptions(QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data supplies rows to the case of the
// same name, which reads them with QFETCH.
class TestEditWindow : public QObject
{
    Q_OBJECT

private slots:
    void creationSetsItsFieldsAndTheMainWindowsActions()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        // With no edit window yet, Save As is disabled; constructing the window is what enables
        // it, together with the actions checked below.
        QVERIFY(!w.actions.ActSaveAs->isEnabled());
        // Built directly on the main window rather than through addDocument, so it has no file
        // name and stays of kind New; it is deleted by hand at the end.
        auto *edit = new TFmEditWindow(w);
        QVERIFY(edit->windowTitle().isEmpty());
        QCOMPARE(edit->Type_Doc, TType_doc::New);
        QCOMPARE(edit->Doc_N, 0);
        QCOMPARE(edit->Version, 0);
        QCOMPARE(edit->ColorBackText, 0x00FF00u);
        QCOMPARE(edit->FntBookMark.GrupFont.Name, QByteArray("empty"));
        // The window's action pointers are the main window's own shared QActions, so a change made
        // through either side shows on both.
        QCOMPARE(edit->ActTextFonColor, w.actions.ActTxTBackGrndColor);
        QCOMPARE(edit->AssignBookMark4, w.actions.ActClearStyleBookMark);
        QVERIFY(edit->RzPanelMapDoc->isHidden());
        for (QAction *action : {w.actions.ActSaveAs, w.actions.FilePrintSetup1, w.actions.FontEdit1,
                                w.actions.FilePageSetup1, w.actions.ActCreateMapDoc})
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        // The editor starts with a fixed character format at the caret, read back here as font
        // name and size.
        const ReportedCharFormat font = edit->RzRichEdit1->selectionCharFormat();
        QCOMPARE(font.fontName, QStringLiteral("Tahoma"));
        QCOMPARE(font.size, 12);
        delete edit;
    }

    // A row gives the document kind, whether it is plain text, its path, and the Shifr and
    // favourites states expected after activation: the two container kinds expect Shifr on, and
    // only the untitled name expects favourites off.
    void activationFollowsTheDocument_data()
    {
        QTest::addColumn<TType_doc>("type");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shifr");
        QTest::addColumn<bool>("favourite");
        QTest::newRow("rtf") << TType_doc::Rtf << false << QStringLiteral("/d/a.rtf") << false << true;
        QTest::newRow("txt") << TType_doc::TxT << true << QStringLiteral("/d/a.txt") << false << true;
        QTest::newRow("container") << TType_doc::Crp << false << QStringLiteral("/d/a.rtfcrp") << true
                                   << true;
        QTest::newRow("untitled in name")
            << TType_doc::CrpTxT << true << QStringLiteral("/d/Без имени.txtcrp") << true << false;
    }

    void activationFollowsTheDocument()
    {
        QFETCH(TType_doc, type);
        QFETCH(bool, plain);
        QFETCH(QString, name);
        QFETCH(bool, shifr);
        QFETCH(bool, favourite);

        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(name, type, plain);
        // Set before FormActivate so the test can see activation carry them into the main window,
        // as the map-document menu check and the colour dialog's colour.
        edit->ShowMapDoc = true;
        edit->ColorBackText = 0x123456;
        edit->FormActivate();
        QCOMPARE(w.Shifr, shifr);
        // The encryption toggle's caption is chosen by the Shifr state the document brought in.
        QCOMPARE(w.actions.ActOnOffCript->text(),
                 shifr ? QStringLiteral("Отключить шифрование") : QStringLiteral("Включить шифрование"));
        QCOMPARE(w.actions.ActionFavorit->isEnabled(), favourite);
        // Map-document commands follow !plain: a plain-text row disables them and leaves
        // MenuOnOffShowMapDoc unchecked, even though ShowMapDoc was set true.
        QCOMPARE(w.actions.ActCreateMapDoc->isEnabled(), !plain);
        QCOMPARE(w.actions.ActClearStyleBookMark->isEnabled(), !plain);
        QCOMPARE(w.MenuOnOffShowMapDoc->isEnabled(), !plain);
        QCOMPARE(w.MenuOnOffShowMapDoc->isChecked(), !plain);
        QVERIFY(w.BtnColorSelect->isEnabled());
        QCOMPARE(w.colorDialogColor(), 0x123456u);
        // A freshly added, unmodified document leaves Save disabled.
        QVERIFY(!w.actions.ActSaveFile->isEnabled());
    }

    // A window still of kind New leaves the encryption mode alone.
    void newWindowKeepsTheMode()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        // One trigger from the started state leaves Shifr false, which is the state the New window
        // must then keep.
        w.actions.ActOnOffCript->trigger();
        QVERIFY(!w.Shifr);
        TFmEditWindow *edit = f.addDocument(QStringLiteral("Без имени~1"), TType_doc::New);
        edit->FormActivate();
        QVERIFY(!w.Shifr);
    }

    void modifiedMarkFollowsTheText()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        QLabel *mark = w.statusPanes->RzStatusPaneModif;
        QVERIFY(mark->text().isEmpty());
        // Typing marks the document modified, which shows "M" and enables Save.
        ShellFixture::type(edit, QStringLiteral("a"));
        QCOMPARE(mark->text(), QStringLiteral("M"));
        QVERIFY(w.actions.ActSaveFile->isEnabled());
        edit->RzRichEdit1->selectAll();
        // Deleting the typed text back to the empty original clears the mark, but Save stays
        // enabled.
        edit->RzRichEdit1->textCursor().removeSelectedText();
        QVERIFY(mark->text().isEmpty());
        QVERIFY(w.actions.ActSaveFile->isEnabled());
        ShellFixture::type(edit, QStringLiteral("b"));
        QCOMPARE(mark->text(), QStringLiteral("M"));

        // While a document loads, its text never marks it.
        w.statusPanes->showModifiedMark(false);
        edit->MOpenFile = true;
        ShellFixture::type(edit, QStringLiteral("c"));
        QVERIFY(mark->text().isEmpty());
    }

    // The mark's colours come from a style sheet; set again at every key it re-polishes the pane
    // and lays out the whole status bar, so it is set only when the mark flips.
    void modifiedMarkIsRestyledOnlyWhenItFlips()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        QLabel *mark = w.statusPanes->RzStatusPaneModif;
        const QString unmodifiedStyle = mark->styleSheet();
        // Installed after the unmodified sheet is captured, so only restyles caused by the edits
        // below are counted.
        StyleChanges changes(mark);
        for (const QString &text : {u"a"_s, u"b"_s, u"c"_s})
            ShellFixture::type(edit, text);
        QCOMPARE(mark->text(), u"M"_s);
        QCOMPARE(changes.count, 1);
        QVERIFY(mark->styleSheet() != unmodifiedStyle);
        // Clearing the modified flag and calling the change handler twice flips the mark back on
        // the first call; the second finds nothing to change, so the count reaches only 2.
        edit->RzRichEdit1->setModified(false);
        edit->RzRichEdit1Change();
        edit->RzRichEdit1Change();
        QVERIFY(mark->text().isEmpty());
        QCOMPARE(mark->styleSheet(), unmodifiedStyle);
        QCOMPARE(changes.count, 2);
    }

    // Typing a character, Enter and Backspace where the caret stands at the start, the middle
    // and the end: the caret and its panes end where the edit leaves them.
    void editsKeepCaretAndPanes_data()
    {
        QTest::addColumn<int>("line");   // 1-based, as the panes count
        QTest::addColumn<int>("column"); // 1-based
        QTest::newRow("start") << 1 << 1;
        QTest::newRow("middle") << 2 << 4;
        QTest::newRow("end") << 3 << 6;
    }

    void editsKeepCaretAndPanes()
    {
        QFETCH(int, line);
        QFETCH(int, column);
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        RichEdit *rich = edit->RzRichEdit1;
        rich->setPlainText(u"first\nsecond\nthird"_s);
        rich->setSelection(rich->lineIndex(line - 1) + column - 1, 0);
        rich->setFocus();
        // Pumps events before comparing, because the panes are updated from signals. It then
        // compares the 0-based block and in-block position, plus one, with the "L n" and "C n"
        // pane texts.
        const auto expect = [&](int l, int c) {
            QCoreApplication::processEvents();
            QCOMPARE(rich->textCursor().blockNumber() + 1, l);
            QCOMPARE(rich->textCursor().positionInBlock() + 1, c);
            QCOMPARE(w.statusPanes->RzStatusPane->text(), u"L "_s + QString::number(l));
            QCOMPARE(w.statusPanes->RzStatusPane1->text(), u"C "_s + QString::number(c));
        };
        // X moves the caret one column right; Return starts a fourth line at column 1; the first
        // Backspace joins the lines back to just after X; the second removes X, restoring the
        // original text.
        QTest::keyClick(rich, Qt::Key_X);
        expect(line, column + 1);
        QTest::keyClick(rich, Qt::Key_Return);
        expect(line + 1, 1);
        QCOMPARE(rich->lineCount(), 4);
        QTest::keyClick(rich, Qt::Key_Backspace);
        expect(line, column + 1);
        QTest::keyClick(rich, Qt::Key_Backspace);
        expect(line, column);
        QCOMPARE(rich->toPlainText(), u"first\nsecond\nthird"_s);
    }

    // Paste follows the clipboard; the states are read once the pending signals are through.
    void pasteFollowsTheClipboard()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        // The main window is shown and made active so the editor's setFocus takes effect in a live
        // window.
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        edit->RzRichEdit1->setFocus();
        QApplication::clipboard()->setText(u"pasted"_s);
        // The clipboard change reaches the paste action through a signal, so events are pumped
        // before each check.
        QCoreApplication::processEvents();
        QVERIFY(w.actions.EditPaste1->isEnabled());
        // Clearing and refilling the clipboard checks that paste is tracked on every change, not
        // only once.
        QApplication::clipboard()->clear();
        QCoreApplication::processEvents();
        QVERIFY(!w.actions.EditPaste1->isEnabled());
        QApplication::clipboard()->setText(u"again"_s);
        QCoreApplication::processEvents();
        QVERIFY(w.actions.EditPaste1->isEnabled());
    }

    void caretPanesCountFromOne()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        edit->RzRichEdit1->setPlainText(QStringLiteral("first\nsecond"));
        // Offset 6 is the first character of "second", giving "L 2" and "C 1"; offset 9 comes
        // after "sec", giving "C 4". The panes follow setSelection here without pumping events.
        edit->RzRichEdit1->setSelection(6, 0);
        QCOMPARE(w.statusPanes->RzStatusPane->text(), QStringLiteral("L 2"));
        QCOMPARE(w.statusPanes->RzStatusPane1->text(), QStringLiteral("C 1"));
        edit->RzRichEdit1->setSelection(9, 0);
        QCOMPARE(w.statusPanes->RzStatusPane1->text(), QStringLiteral("C 4"));
        // Recomputing the panes from the same caret leaves both texts as they were.
        edit->RzRichEdit1Enter();
        QCOMPARE(w.statusPanes->RzStatusPane->text(), QStringLiteral("L 2"));
        QCOMPARE(w.statusPanes->RzStatusPane1->text(), QStringLiteral("C 4"));
        // With the caret on the second line, the mouse-down handler leaves PosNom1 at 1 while pane
        // 2 shows "2".
        edit->RzRichEdit1MouseDown();
        QCOMPARE(w.PosNom1, 1);
        QCOMPARE(w.statusPanes->RzStatusPane2->text(), QStringLiteral("2"));
    }

    void selectionDrivesItsActions()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        edit->RzRichEdit1->setPlainText(QStringLiteral("some text"));
        // These four actions need a non-empty selection.
        const QList<QAction *> selectionActions = {
            w.actions.ActTxTBackGrndColor, w.actions.ActAssigBookmarkGr, w.actions.ActAssigBookmarkPodGr,
            w.actions.ActAssigBookmarkItemGr};
        // Selecting "some" (offset 0, length 4) and running TestSelectBlock enables the four.
        // RichEditAssignStyle also needs a saved style in w.SaveFont.
        edit->RzRichEdit1->setSelection(0, 4);
        edit->TestSelectBlock(edit->RzRichEdit1);
        for (QAction *action : selectionActions)
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        QVERIFY(!w.actions.RichEditAssignStyle->isEnabled()); // no saved style yet

        // Even a default-constructed format counts as a saved style, so it is the saved style's
        // presence that enables RichEditAssignStyle.
        w.SaveFont = ReportedCharFormat{};
        edit->TestSelectBlock(edit->RzRichEdit1);
        QVERIFY(w.actions.RichEditAssignStyle->isEnabled());

        // A collapsed selection at offset 2 disables all five, saved style or not.
        edit->RzRichEdit1->setSelection(2, 0);
        edit->TestSelectBlock(edit->RzRichEdit1);
        for (QAction *action : selectionActions + QList<QAction *>{w.actions.RichEditAssignStyle})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    }

    void setSelBackColorCollapsesTheSelection()
    {
        ShellFixture f;
        f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        edit->RzRichEdit1->setPlainText(QStringLiteral("some text"));
        edit->RzRichEdit1->setSelection(5, 4);
        // Colours the selected "text" (offset 5, length 4) and then leaves the caret collapsed at
        // the selection start; reselecting the same range shows the colour was applied.
        TFmEditWindow::SetSelBackColor(edit->RzRichEdit1, 0x0000FF);
        QCOMPARE(edit->RzRichEdit1->selectionStart(), 5);
        QCOMPARE(edit->RzRichEdit1->selectionLength(), 0);
        edit->RzRichEdit1->setSelection(5, 4);
        QCOMPARE(edit->RzRichEdit1->selectionCharFormat().backColor, 0x0000FFu);
    }

    // A row gives the document name, the scripted button index (0 is the first button, 1 the
    // second, 2 the third, or Prompts::Dismissed), the prompt text and third button caption
    // expected, whether close succeeds, and the save command expected to be recorded (empty for
    // none).
    void closeQuestion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("third");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("saved");

        // Untitled names and names with a path get different texts; a titled prompt names the file
        // by its base name, notes.rtf, not its path.
        const QString untitled = QStringLiteral("Внимание! Файл Без имени~1 не сохранен! Сохранить файл?");
        const QString titled = QStringLiteral("Внимание! Файл notes.rtf был изменен! Сохранить изменения?");
        QTest::newRow("untitled yes")
            << QStringLiteral("Без имени~1") << 0 << untitled << QStringLiteral("Отменить") << true
            << QStringLiteral("SaveFileExist Без имени~1");
        QTest::newRow("untitled no") << QStringLiteral("Без имени~1") << 1 << untitled
                                     << QStringLiteral("Отменить") << true << QString();
        QTest::newRow("untitled cancel") << QStringLiteral("Без имени~1") << 2 << untitled
                                         << QStringLiteral("Отменить") << false << QString();
        // A titled document saves through SaveFileExist with its full path and offers a different
        // third button.
        QTest::newRow("titled yes") << QStringLiteral("/d/notes.rtf") << 0 << titled
                                    << QStringLiteral("Продолжить") << true
                                    << QStringLiteral("SaveFileExist /d/notes.rtf");
        // Closing the box without a button keeps the window open and saves nothing, as cancelling
        // does.
        QTest::newRow("titled closed box") << QStringLiteral("/d/notes.rtf") << int(Prompts::Dismissed)
                                           << titled << QStringLiteral("Продолжить") << false << QString();
        // An empty name gets the untitled text with nothing in the gap and saves through
        // SaveAsFile with an empty argument, whereas a named untitled window goes through
        // SaveFileExist.
        QTest::newRow("no name yes") << QString() << 0
                                     << QStringLiteral("Внимание! Файл  не сохранен! Сохранить файл?")
                                     << QStringLiteral("Отменить") << true << QStringLiteral("SaveAsFile ");
    }

    void closeQuestion()
    {
        QFETCH(QString, name);
        QFETCH(int, answer);
        QFETCH(QString, text);
        QFETCH(QString, third);
        QFETCH(bool, closes);
        QFETCH(QString, saved);

        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(name);
        // The edit marks the document modified, so close has to ask.
        ShellFixture::type(edit, QStringLiteral("x"));
        // The reply is scripted before close shows the question.
        f.prompts.answerMessage(answer);
        QCOMPARE(edit->close(), closes);
        const ScriptedPrompts::Shown &shown = f.prompts.shown().constFirst();
        QCOMPARE(shown.caption, QStringLiteral("Внимание"));
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.icon, MessageIcon::Question);
        QCOMPARE(shown.buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), third}));
        QCOMPARE(shown.defaultButton, 0);
        // f.commands.calls records each save command as the command name, a space and its
        // argument.
        QCOMPARE(f.commands.calls, saved.isEmpty() ? QStringList() : QStringList{saved});
        // The window count drops as soon as close returns, with no deferred deletions flushed.
        QCOMPARE(w.editWindowCount(), closes ? 0 : 1);
    }

    // With two modified windows, "Да" saves the window being closed, not the active one.
    void closingTheInactiveWindowSavesIt()
    {
        ShellFixture f;
        f.start();
        TFmEditWindow *inactive = f.addDocument(QStringLiteral("/d/first.rtf"));
        ShellFixture::type(inactive, QStringLiteral("x"));
        // The window added last becomes the active one, so the test can tell which window's save
        // runs.
        TFmEditWindow *active = f.addDocument(QStringLiteral("/d/second.rtf"));
        ShellFixture::type(active, QStringLiteral("y"));
        f.prompts.answerMessage(0);
        QVERIFY(inactive->close());
        // Only the closed window's save is recorded.
        QCOMPARE(f.commands.calls, QStringList{QStringLiteral("SaveFileExist /d/first.rtf")});
    }

    void unmodifiedWindowClosesWithoutAQuestion()
    {
        ShellFixture f;
        f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        QVERIFY(edit->close());
        // No prompt was recorded at all.
        QVERIFY(f.prompts.shown().isEmpty());
    }

    void closingTheLastWindowDisablesItsActions()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *one = f.addDocument(QStringLiteral("/d/one.rtf"));
        TFmEditWindow *two = f.addDocument(QStringLiteral("/d/two.rtf"));
        ShellFixture::type(two, QStringLiteral("x"));
        const QList<QAction *> documentActions = {w.actions.ActSaveFile,     w.actions.ActSaveAs,
                                                  w.actions.FilePrintSetup1, w.actions.ActionFavorit,
                                                  w.actions.FontEdit1,       w.actions.FilePageSetup1,
                                                  w.actions.ActCreateMapDoc};
        QVERIFY(one->close());
        // Deferred deletions are flushed so the first window's teardown has run; the actions stay
        // enabled because the second window remains open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QAction *action : documentActions)
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        QVERIFY(w.BtnColorSelect->isEnabled());

        // Answer 1 discards the second window's change. After the last window closes, every
        // document action and the colour button are disabled, and the map-document menu is
        // disabled and unchecked, without any flush.
        f.prompts.answerMessage(1);
        QVERIFY(two->close());
        for (QAction *action : documentActions)
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        QVERIFY(!w.BtnColorSelect->isEnabled());
        QVERIFY(!w.MenuOnOffShowMapDoc->isEnabled());
        QVERIFY(!w.MenuOnOffShowMapDoc->isChecked());
    }

    // Once the last document has gone, the status bar and the formatting buttons show nothing of
    // it, as before any document was open; while another stays open, they are its own.
    void closingTheLastWindowClearsItsState()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        const ViewTextStatusBar &panes = *w.statusPanes;
        // Snapshot of the four panes before any document opens, compared against after the last
        // one closes.
        const QStringList atStart = {panes.RzStatusPaneModif->text(), panes.RzStatusPane->text(),
                                     panes.RzStatusPane1->text(), panes.RzStatusPane2->text()};
        const auto shown = [&] {
            return QStringList{panes.RzStatusPaneModif->text(), panes.RzStatusPane->text(),
                               panes.RzStatusPane1->text(), panes.RzStatusPane2->text()};
        };
        const QList<QAction *> formatting = {w.actions.RichEditBold1,        w.actions.RichEditItalic1,
                                             w.actions.RichEditUnderline1,   w.actions.RichEditStrikeOut1,
                                             w.actions.RichEditBullets1,     w.actions.RichEditAlignLeft1,
                                             w.actions.RichEditAlignCenter1, w.actions.RichEditAlignRight1};
        TFmEditWindow *one = f.addDocument(QStringLiteral("/d/one.rtf"));
        TFmEditWindow *two = f.addDocument(QStringLiteral("/d/two.rtf"));
        ShellFixture::type(one, QStringLiteral("text"));
        // The formatting commands act on the active window, the second.
        ShellFixture::type(two, QStringLiteral("text\nmore"));
        two->RzRichEdit1->selectAll();
        w.actions.RichEditBold1->trigger();
        w.actions.RichEditAlignCenter1->trigger();
        // Refreshes PosNom1 and the line pane from the active window's caret.
        two->RzRichEdit1MouseDown();
        QVERIFY(w.actions.RichEditBold1->isChecked());
        QVERIFY(shown() != atStart);

        f.prompts.answerMessage(1);
        // Closing the inactive window leaves Bold checked and the mark at "M", because the
        // still-open active window is modified and bold.
        QVERIFY(one->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.actions.RichEditBold1->isChecked());
        QCOMPARE(panes.RzStatusPaneModif->text(), QStringLiteral("M"));

        f.prompts.answerMessage(1);
        QVERIFY(two->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After the last window goes, the panes match the snapshot, PosNom1 returns to 0 and all
        // eight formatting toggles are unchecked.
        QCOMPARE(shown(), atStart);
        QCOMPARE(w.PosNom1, 0);
        for (QAction *action : formatting)
            QVERIFY2(!action->isChecked(), qPrintable(action->objectName()));
    }

    // Closing frees the untitled number it holds, and overwrites the text before the window goes.
    void closeReleasesAndOverwrites()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("Без имени~3"));
        // NoName is indexed by untitled number, with 1 marking a number as taken; Doc_N ties this
        // window to slot 3, and slot 1 is set to show that only the window's own slot is freed.
        edit->Doc_N = 3;
        w.NoName[3] = 1;
        w.NoName[1] = 1;
        edit->RzRichEdit1->setPlainText(QStringLiteral("secret\nline"));
        QString seen;
        // textOverwritten reports what is written over the text before the window goes:
        // "secret\nline" has 11 characters, the newline included, so eleven zeros are expected.
        connect(edit, &TFmEditWindow::textOverwritten, this, [&](const QString &text) { seen = text; });
        QVERIFY(edit->close());
        QCOMPARE(seen, QStringLiteral("00000000000"));
        QCOMPARE(w.NoName[3], 0);
        QCOMPARE(w.NoName[1], 1);
    }

    void contextMenuShowsDocumentCommandsOnlyForAnActiveEditor()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        // The popup handler rebuilds the menu for the current state before it shows.
        edit->PopupMenu1Popup();
        const QStringList full = visibleCaptions(edit->PopupMenu1);
        // Nineteen entries, separators included. The first seven are the edit commands with a
        // separator before Delete, and the last carries the encryption toggle's current caption.
        QCOMPARE(full.size(), 19);
        QCOMPARE(full.mid(0, 7),
                 (QStringList{QStringLiteral("Копировать"), QStringLiteral("Вырезать"),
                              QStringLiteral("Вставить"), QStringLiteral("Выделить все"),
                              QStringLiteral("Отмена"), QStringLiteral("-"), QStringLiteral("Удалить")}));
        QCOMPARE(full[10], QStringLiteral("Изменить фон текста"));
        QCOMPARE(full[15], QStringLiteral("Назначить стили для карты документа"));
        QCOMPARE(full.last(), w.actions.ActOnOffCript->text());

        // With no active subwindow, the rebuilt menu keeps only its first seven entries.
        w.mdiArea->setActiveSubWindow(nullptr);
        edit->PopupMenu1Popup();
        QCOMPARE(visibleCaptions(edit->PopupMenu1), full.mid(0, 7));
        // The shared actions themselves stay visible in the main menu.
        QVERIFY(w.actions.FontEdit1->isVisible());
    }

    // Opened with Shift+F10 and worked from the keyboard, the context menu takes the focus; its
    // edit commands still act on the editor it was opened for.
    void keyboardContextMenuKeepsItsEditCommands()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        RichEdit *rich = edit->RzRichEdit1;
        rich->setFocus();
        QTest::keyClicks(rich, QStringLiteral("copy me"));
        rich->selectAll();
        QCoreApplication::processEvents(); // the edit actions follow once the signals are through
        // These edit commands must stay enabled while the popup, not the editor, holds the focus.
        const QList<QAction *> editCommands = {w.actions.EditCopy1, w.actions.EditCut1, w.actions.EditDelete1,
                                               w.actions.EditSelectAll1, w.actions.EditUndo1};

        // Shift+F10 opens the context menu; QTRY_VERIFY waits because the popup appears through
        // the event loop.
        QTest::keyClick(rich, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(edit->PopupMenu1->isVisible());
        // The first arrow key gives the popup the focus.
        QTest::keyClick(edit->PopupMenu1, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), edit->PopupMenu1);
        for (QAction *action : editCommands)
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        // The first Down highlights Copy, and Return triggers it, copying the editor's selection
        // to the clipboard.
        QCOMPARE(edit->PopupMenu1->activeAction(), w.actions.EditCopy1);
        QTest::keyClick(edit->PopupMenu1, Qt::Key_Return);
        QTRY_VERIFY(!edit->PopupMenu1->isVisible());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("copy me"));

        // Focus on a control that is no edit control still leaves the commands nothing to act on.
        edit->RzTreeViewMapDoc->show();
        // The panel is shown along with the tree so the tree can actually take the focus.
        edit->RzPanelMapDoc->show();
        edit->RzTreeViewMapDoc->setFocus();
        QVERIFY(!w.actions.EditCopy1->isEnabled());
    }
};

// QTEST_MAIN supplies main(), creating the application object and running every test slot; the
// .moc include provides the Q_OBJECT code for the class defined in this file.
QTEST_MAIN(TestEditWindow)
#include "test_edit_window.moc"
