/*
 * Tests the document map: a tree of the lines whose character format matches a bookmark style
 * stored on the edit window. The map command builds the tree and shows it in a panel beside the
 * rich edit inside a splitter. The helpers build a 60-line document with three bold 16-point
 * headings and read the group style from the first heading, so every map test starts from an
 * unmodified document whose map has three entries. Tests drive the main window's commands and the
 * edit window's click handlers, then check the tree, the selection, the panel's width and the
 * modified flag. The last test saves and reopens a document with a password to follow its show-map
 * flag.
 */
#include "shell_fixture.h"

#include "document/doc_container.h"
#include "platform/codepage.h"
#include "shell/document_workflows.h"

#include <QAction>
#include <QBuffer>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

QTextCharFormat headingFormat()
{
    // Bold at 16 points, so heading lines differ in both weight and size from the plain lines,
    // which use the default format.
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    f.setFontPointSize(16);
    return f;
}

// A document of 60 lines: headings at 0, 10 and 50, the rest plain.
TFmEditWindow *documentWithHeadings(ShellFixture &f)
{
    TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/map.rtf"));
    QTextCursor cursor(edit->RzRichEdit1->document());
    for (int line = 0; line < 60; ++line) {
        // A block is inserted before every line after the first, so the document has exactly 60
        // blocks, numbered as the lines are.
        if (line > 0)
            cursor.insertBlock();
        const bool heading = line == 0 || line == 10 || line == 50;
        cursor.insertText(heading ? QStringLiteral("Chapter %1").arg(line)
                                  : QStringLiteral("text %1").arg(line),
                          heading ? headingFormat() : QTextCharFormat());
    }
    // Cleared so that tests can tell whether a later command marked the document.
    edit->RzRichEdit1->setModified(false);
    // The group style taken by example from the first heading.
    edit->RzRichEdit1->setSelection(0, 7);
    f.window->ReadForBookMarkFontStyle(1, *edit);
    return edit;
}

QStringList captions(const QTreeWidget *tree)
{
    QStringList texts;
    // Walks every item depth-first, children included. The iterator needs a non-const tree, hence
    // the cast, though nothing is changed.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        texts.append((*it)->text(0));
    return texts;
}

QStringList selectedCaptions(const QTreeWidget *tree)
{
    QStringList texts;
    for (const QTreeWidgetItem *item : tree->selectedItems())
        texts.append(item->text(0));
    return texts;
}

} // namespace

class TestMap : public QObject
{
    Q_OBJECT

private slots:
    void readingAStyleMarksTheDocumentClearingDoesNot()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = documentWithHeadings(f);
        QVERIFY(!edit->RzRichEdit1->isModified());
        edit->RzRichEdit1->setSelection(0, 7);
        // With "Chapter" selected, TestSelectBlock enables the sub-group command.
        edit->TestSelectBlock(edit->RzRichEdit1);
        w.actions.ActAssigBookmarkPodGr->trigger();
        // The size comes from the selected heading, and the background is stored as white because
        // the heading has none of its own.
        QCOMPARE(edit->FntBookMark.PodGrupFont.Size, 16);
        QCOMPARE(edit->FntBookMark.PodGrupFont.BackColor, 0xFFFFFF);
        // Storing a style counts as a change to the document, and the status pane shows M.
        QVERIFY(edit->RzRichEdit1->isModified());
        QCOMPARE(w.statusPanes->RzStatusPaneModif->text(), QStringLiteral("M"));
        QCOMPARE(w.CompareBookMark(*edit, *edit->RzRichEdit1), QStringLiteral("PodGroup"));

        edit->RzRichEdit1->setModified(false);
        // Clearing leaves the document unmodified, and afterwards the selection matches no stored
        // style.
        w.ActClearStyleBookMarkExecute();
        QCOMPARE(edit->FntBookMark.GrupFont.Name, QByteArray("empty"));
        QVERIFY(!edit->RzRichEdit1->isModified());
        QCOMPARE(w.CompareBookMark(*edit, *edit->RzRichEdit1), QStringLiteral("None"));
    }

    void mapCommandTogglesThePanel()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = documentWithHeadings(f);
        // An arbitrary caret position; building the map must leave it where it is.
        const int position = 123;
        edit->RzRichEdit1->setSelection(position, 0);
        w.ActCreateMapDocExecute();
        QVERIFY(edit->isMapPanelVisible());
        QCOMPARE(captions(edit->RzTreeViewMapDoc),
                 (QStringList{QStringLiteral("Chapter 0"), QStringLiteral("Chapter 10"),
                              QStringLiteral("Chapter 50")}));
        // Building reads the document only.
        QCOMPARE(edit->RzRichEdit1->selectionStart(), position);
        QVERIFY(!edit->RzRichEdit1->isModified());

        // Edits leave the map as it was until it is rebuilt.
        QTextCursor(edit->RzRichEdit1->document()).insertText(QStringLiteral("X"), headingFormat());
        QCOMPARE(captions(edit->RzTreeViewMapDoc).constFirst(), QStringLiteral("Chapter 0"));
        // N10Click rebuilds the tree from the current text.
        edit->N10Click();
        QCOMPARE(captions(edit->RzTreeViewMapDoc).constFirst(), QStringLiteral("XChapter 0"));

        // A second map command hides the panel but keeps its three entries.
        w.ActCreateMapDocExecute();
        QVERIFY(!edit->isMapPanelVisible());
        QCOMPARE(captions(edit->RzTreeViewMapDoc).size(), 3);
    }

    // The panel keeps its width where the window has room, and never takes more than a third of
    // a narrow window; it gets its width back when the window grows again.
    void mapPanelTakesAtMostAThird_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("panelWidth"); // 0: a third of the splitter
        // At the designed width the panel keeps its 270 pixels.
        QTest::newRow("designed size") << int(TFmEditWindow::DesignWidth) << 270;
        QTest::newRow("tiled in three") << 400 << 0;
        QTest::newRow("tiled in six") << 200 << 0;
    }

    void mapPanelTakesAtMostAThird()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, panelWidth);
        ShellFixture f;
        TFmViewText &w = f.start();
        // The main window is made large and shown so that the edit window can be laid out at each
        // tested size.
        w.resize(1400, 900);
        w.show();
        TFmEditWindow *edit = documentWithHeadings(f);
        edit->showNormal();
        w.ActCreateMapDocExecute();
        QVERIFY(edit->isMapPanelVisible());

        edit->resize(windowWidth, 400);
        QCoreApplication::processEvents();
        const int splitter = edit->SplitterDoc->width();
        // For a splitter of, say, 390 pixels, a third is 130 by integer division; the rich edit
        // gets what remains less the handle width.
        const int expected = panelWidth > 0 ? panelWidth : splitter / 3;
        QCOMPARE(edit->RzPanelMapDoc->width(), expected);
        QCOMPARE(edit->RzRichEdit1->width(), splitter - expected - edit->SplitterDoc->handleWidth());

        // Growing back to the designed size gives the panel its 270 pixels again.
        edit->resize(TFmEditWindow::DesignWidth, TFmEditWindow::DesignHeight);
        QCoreApplication::processEvents();
        QCOMPARE(edit->RzPanelMapDoc->width(), 270);
    }

    // A width the user drags the panel to is kept; a narrow window still takes a third at most.
    void draggedMapWidthIsKept()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        w.resize(1400, 900);
        w.show();
        TFmEditWindow *edit = documentWithHeadings(f);
        edit->showNormal();
        edit->resize(TFmEditWindow::DesignWidth, TFmEditWindow::DesignHeight);
        w.ActCreateMapDocExecute();
        QCoreApplication::processEvents();

        // The handle dragged 60 pixels to the right, as QSplitter moves it.
        QSplitterHandle *handle = edit->SplitterDoc->handle(1);
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, start + QPoint(60, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(60, 0));
        const int dragged = edit->RzPanelMapDoc->width();
        QVERIFY(dragged < 270);

        edit->resize(450, 400);
        QCoreApplication::processEvents();
        // At 450 pixels wide the panel takes the dragged width or a third of the splitter,
        // whichever is smaller.
        QCOMPARE(edit->RzPanelMapDoc->width(), std::min(dragged, edit->SplitterDoc->width() / 3));
        edit->resize(TFmEditWindow::DesignWidth, TFmEditWindow::DesignHeight);
        QCoreApplication::processEvents();
        // Back at the designed size the panel returns to the dragged width, not to 270.
        QCOMPARE(edit->RzPanelMapDoc->width(), dragged);
    }

    void plainTextHasNoMap()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        // A plain-text document: the map command leaves the panel hidden and the builder returns
        // 0.
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.txt"), TType_doc::TxT, true);
        edit->RzRichEdit1->setPlainText(QStringLiteral("text"));
        w.ActCreateMapDocExecute();
        QVERIFY(!edit->isMapPanelVisible());
        QCOMPARE(edit->CreateMapDoc(), std::uint16_t(0));
    }

    void jumpSelectsTheEntrysLine_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("line");
        QTest::newRow("first line") << 0 << 0;
        QTest::newRow("within the last 25 lines") << 2 << 50;
    }

    void jumpSelectsTheEntrysLine()
    {
        QFETCH(int, entry);
        QFETCH(int, line);
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = documentWithHeadings(f);
        w.ActCreateMapDocExecute();
        QTreeWidgetItem *item = edit->RzTreeViewMapDoc->topLevelItem(entry);
        edit->RzTreeViewMapDoc->setCurrentItem(item);
        // N8Click jumps to the current item and selects its whole line.
        edit->N8Click();
        RichEdit *re = edit->RzRichEdit1;
        QCOMPARE(re->selectionStart(), re->lineIndex(line));
        QCOMPARE(re->selectionLength(), re->lineLength(line));
        QCOMPARE(re->textCursor().selectedText(), QStringLiteral("Chapter %1").arg(line));
    }

    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("selected");
        // Without a star, the text must match a caption exactly, case included. With a trailing
        // star, case is ignored and any ending is accepted, so "CHAPTER 1*" finds only "Chapter
        // 10". A star alone selects nothing.
        QTest::newRow("exact") << "Chapter 10" << QStringList{QStringLiteral("Chapter 10")};
        QTest::newRow("exact, wrong case") << "chapter 10" << QStringList();
        QTest::newRow("any case with star") << "CHAPTER 1*" << QStringList{QStringLiteral("Chapter 10")};
        QTest::newRow("star matches many")
            << "chap*"
            << QStringList{QStringLiteral("Chapter 0"), QStringLiteral("Chapter 10"),
                           QStringLiteral("Chapter 50")};
        QTest::newRow("star alone") << "*" << QStringList();
    }

    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, selected);
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = documentWithHeadings(f);
        w.ActCreateMapDocExecute();
        edit->EditFind->setText(typed);
        // The error box is scripted only where nothing should be found; in every other row no
        // prompt may show at all.
        if (selected.isEmpty())
            f.prompts.answerMessage(0);
        edit->BitBtn1Click();
        QCOMPARE(selectedCaptions(edit->RzTreeViewMapDoc), selected);
        if (selected.isEmpty()) {
            const ScriptedPrompts::Shown &shown = f.prompts.shown().constFirst();
            QCOMPARE(shown.caption, QStringLiteral("Ошибка поиска"));
            // The message quotes the typed text exactly as it was entered.
            QCOMPARE(shown.text,
                     QStringLiteral("Текст: \"") + typed + QStringLiteral("\" в списке не найден!"));
            QCOMPARE(shown.buttons, QStringList{QStringLiteral("Закрыть")});
            QCOMPARE(shown.icon, MessageIcon::Error);
        } else {
            QVERIFY(f.prompts.shown().isEmpty());
        }
    }

    // The flag marks the document; saved with it, the document opens with its map shown.
    void showOnOpenTravelsWithTheDocument()
    {
        ShellFixture f;
        TFmViewText &w = f.start({}, false);
        TFmEditWindow *edit = documentWithHeadings(f);
        edit->FormActivate();
        QVERIFY(w.MenuOnOffShowMapDoc->isEnabled());
        // Turning the flag on marks the document as modified, just as any other edit does.
        w.MenuOnOffShowMapDoc->trigger();
        QVERIFY(edit->ShowMapDoc);
        QVERIFY(edit->RzRichEdit1->isModified());
        QCOMPARE(w.statusPanes->RzStatusPaneModif->text(), QStringLiteral("M"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mapped.rtfcrp"));
        // The save-as dialog is answered with the temporary path and 1, and the password prompt
        // with "pw".
        f.prompts.answerFile(FileDialogAnswer{path, 1});
        f.answerPassword(QStringLiteral("pw"));
        f.prompts.answerMessage(0); // a document of version 0: the current structure
        w.workflows().SaveAsFile(*edit);
        QVERIFY(QFile::exists(path));

        // The same password is given again so that the saved file can be opened.
        f.answerPassword(QStringLiteral("pw"));
        w.workflows().OpenFile(path);
        TFmEditWindow *opened = w.activeEditWindow();
        // Opening gives a new edit window, not the one that was saved.
        QVERIFY(opened != edit);
        QVERIFY(opened->ShowMapDoc);
        QVERIFY(opened->isMapPanelVisible());
        QVERIFY(w.MenuOnOffShowMapDoc->isChecked());
        QCOMPARE(captions(opened->RzTreeViewMapDoc).size(), 3);
        // The map is built and shown on open without marking the document.
        QVERIFY(!opened->RzRichEdit1->isModified());
    }
};

QTEST_MAIN(TestMap)
#include "test_map.moc"
