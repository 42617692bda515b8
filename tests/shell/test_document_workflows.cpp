/*
 * Drives the shell's document workflows end to end: untitled documents, opening containers, plain
 * files and age files, saving in place and through Save As, password prompts, and failed writes.
 * Each test builds a DocumentFixture and queues scripted answers on f.prompts in the order the
 * workflow will ask for them. It then triggers an action or calls a method through f.docs(), and
 * checks the prompts shown, the active edit window's fields, the main window's menus and the bytes
 * on disk. Containers are built in memory by DocumentFixture::container and read back by
 * readContainer, so saved files are checked against the container reader itself. cleanup clears
 * the injected write fault after each test function.
 */
#include "shell_fixture.h"

#include "age/age_file.h"
#include "document/doc_container.h"
#include "platform/codepage.h"
#include "platform/verified_write.h"
#include "shell/document_workflows.h"
#include "shell/status_bar.h"
#include "support/cli_runner.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>

namespace {

// A small RTF document that declares code page 1251 and holds one plain and one bold run. Its
// visible text is "plain bold", which the open tests expect back from every file built on it.
const QByteArray SimpleRtf = QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fnil\\fcharset204 "
                                               "Tahoma;}}\\f0\\fs24 plain \\b bold\\b0\\par}");

// Adds three helpers to DocumentFolderFixture, whose path, writeFile and readFile all work inside
// the test folder: building a container, reading one back, and queuing a Save As answer.
class DocumentFixture : public DocumentFolderFixture
{
public:
    // Converts the password to bytes with the ANSI code page and puts the type and map flag in the
    // style fields. writeDocContainer then writes through a QBuffer into the returned array. An
    // olderVersion of 31 yields an older-format file, which the "container 31" row opens as
    // version 31.
    static QByteArray container(const QByteArray &payload, const QString &password, int olderVersion = 0,
                                TType_doc type = TType_doc::Crp, bool showMap = false)
    {
        DocWriteRequest request;
        request.passphrase = CodePage::passphraseBytes(password, CodePage::ansi());
        request.style.Type_Doc = type;
        request.style.ShowMapDoc = showMap;
        request.payload = payload;
        request.codePage = CodePage::ansi();
        request.olderVersion = olderVersion;
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        writeDocContainer(out, request);
        return bytes;
    }

    // The document in the file, read with the password as the command-line tool would.
    static DocReadResult readContainer(const QString &file, const QString &password)
    {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        // Uses the ANSI code page for both the passphrase and the content, as container does, so a
        // file written there reads back with the same password.
        return readDocContainer(in, CodePage::passphraseBytes(password, CodePage::ansi()), CodePage::ansi());
    }

    // "Сохранить как" answered with a name and a file type.
    void answerSaveAs(const QString &name, int type)
    {
        // The answer carries the full path inside the test folder and the filter index the dialog
        // reports. The workflow, not this name, decides the extension that lands on disk, as
        // saveAsForcesTheTypeAndExtension shows.
        prompts.answerFile(FileDialogAnswer{path(name), type});
    }
};

} // namespace

class TestDocumentWorkflows : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function. Resetting the write fault to an empty function stops the
    // faults set in failedWritesLoseNothing from breaking writes in later tests.
    void cleanup() { VerifiedWrite::setFaultForTesting({}); }

    // Untitled documents take the lowest free number. After ~1 is closed and destroyed, the next
    // new document is ~1 again. Triggering ActOnOffCript first switches encryption off, so that
    // document is Rtf instead of the Crp given while encryption is on.
    void newDocumentsAreNumberedAndReuseNumbers()
    {
        DocumentFixture f;
        f.docs().ActNewFileExecute();
        TFmEditWindow *first = f.active();
        f.docs().ActNewFileExecute();
        QCOMPARE(f.active()->NameFile, QStringLiteral("Без имени~2"));
        QCOMPARE(first->NameFile, QStringLiteral("Без имени~1"));
        QCOMPARE(first->windowTitle(), QStringLiteral("Без имени~1"));
        QCOMPARE(first->Version, 35);
        QCOMPARE(first->Type_Doc, TType_doc::Crp);
        QCOMPARE(first->Doc_N, 1);
        QVERIFY(first->isMaximized());
        // A new untitled document leaves ActionFavorit disabled; openingEachKind shows it enabled
        // once a file is opened.
        QVERIFY(!f.window->actions.ActionFavorit->isEnabled());

        QVERIFY(first->close());
        // close() only schedules the window's deletion. Flushing DeferredDelete destroys it now,
        // so its number is free before the next ActNewFileExecute.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.window->actions.ActOnOffCript->trigger();
        f.docs().ActNewFileExecute();
        QCOMPARE(f.active()->NameFile, QStringLiteral("Без имени~1"));
        QCOMPARE(f.active()->Type_Doc, TType_doc::Rtf);
    }

    // Sets every NoName slot from 1 to the end, leaving slot 0, so no number is free. The new
    // document then gets an empty name, Doc_N 0, menu handle 0 and no Window menu entry, which the
    // unchanged action count confirms.
    void the100thNewDocumentHasNoName()
    {
        DocumentFixture f;
        std::fill(f.window->NoName.begin() + 1, f.window->NoName.end(), 1);
        const qsizetype entries = f.window->MenuWindow->actions().size();
        f.docs().ActNewFileExecute();
        QVERIFY(f.active()->NameFile.isEmpty());
        QCOMPARE(f.active()->Doc_N, 0);
        QCOMPARE(f.active()->Menu_Handle, quint32(0));
        QCOMPARE(f.window->MenuWindow->actions().size(), entries);
        // With text, Save on it goes to Save As.
        ShellFixture::type(f.active(), QStringLiteral("x"));
        f.answerPassword(QStringLiteral("pw"));
        // A nullopt file answer cancels the dialog. The test checks only that the last prompt was
        // a save dialog, meaning Save went to Save As.
        f.prompts.answerFile(std::nullopt);
        f.docs().ActSaveFileExecute();
        QCOMPARE(f.prompts.shown().last().kind, ScriptedPrompts::Kind::SaveFile);
    }

    // Columns per row: file name, file bytes, expected editor text, document type, container
    // version (0 when the file is not a container), plain text mode, and the encryption mode
    // expected after the open.
    void openingEachKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TType_doc>("type");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("plainMode");
        QTest::addColumn<bool>("shifr");

        // A CrpTxT container whose tag "CRPDOCv35" has its two version digits, bytes 7 and 8,
        // overwritten to "32". The body is unchanged, so the file opens as a version-32 container
        // under a ".dat" name.
        QByteArray v32 = DocumentFixture::container(SimpleRtf, QStringLiteral("pw"), 0, TType_doc::CrpTxT);
        v32[7] = '3';
        v32[8] = '2';
        QTest::newRow("container 35")
            << "a.rtfcrp" << DocumentFixture::container(SimpleRtf, QStringLiteral("pw")) << "plain bold"
            << TType_doc::Crp << 35 << false << true;
        QTest::newRow("container 32 of plain text")
            << "b.dat" << v32 << "plain bold" << TType_doc::CrpTxT << 32 << false << true;
        // The version-31 row expects Type_Doc None even though the name ends in "txtcrp".
        QTest::newRow("container 31")
            << "c.txtcrp" << DocumentFixture::container("old text", QStringLiteral("pw"), 31) << "old text"
            << TType_doc::None << 31 << false << true;
        // CRLF line ends in a .txt file come back as single newlines, and the editor is in plain
        // text mode.
        QTest::newRow("txt") << "d.txt" << QByteArray("line one\r\nline two") << "line one\nline two"
                             << TType_doc::TxT << 0 << true << false;
        QTest::newRow("rtf") << "e.rtf" << SimpleRtf << "plain bold" << TType_doc::Rtf << 0 << false << false;
        // A .log file is shown as rich text when it holds RTF and as its raw text otherwise. Both
        // rows expect type None and encryption off.
        QTest::newRow("log with rtf")
            << "f.log" << SimpleRtf << "plain bold" << TType_doc::None << 0 << false << false;
        QTest::newRow("log with text")
            << "g.log" << QByteArray("just text") << "just text" << TType_doc::None << 0 << false << false;
    }

    // Only container rows (version > 0) queue a password, and allAnswered checks that the queued
    // password was used by the open.
    void openingEachKind()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(TType_doc, type);
        QFETCH(int, version);
        QFETCH(bool, plainMode);
        QFETCH(bool, shifr);

        DocumentFixture f;
        const QString file = f.writeFile(name, bytes);
        if (version > 0)
            f.answerPassword(QStringLiteral("pw"));
        f.docs().OpenFile(file);
        QVERIFY(f.prompts.allAnswered());
        // Filters the shown texts for the word for error. An empty result means no error box
        // appeared on the way.
        QCOMPARE(f.prompts.shownTexts().filter(QStringLiteral("Ошибка")), QStringList());
        TFmEditWindow *w = f.active();
        QVERIFY(w);
        QCOMPARE(f.activeText(), text);
        QCOMPARE(w->Type_Doc, type);
        QCOMPARE(w->Version, version);
        QCOMPARE(w->NameFile, file);
        QCOMPARE(w->KeyPass, version > 0 ? QStringLiteral("pw") : QString());
        QCOMPARE(w->RzRichEdit1->isPlainTextMode(), plainMode);
        // Checks the background colour field after the open; plain and rich rows are both compared
        // here.
        QCOMPARE(w->ColorBackText, plainMode ? 65280u : 0x00FF00u);
        // Opened files carry Doc_N 0; only untitled documents hold a number from NoName.
        QCOMPARE(w->Doc_N, 0);
        QVERIFY(!w->RzRichEdit1->isModified());
        QVERIFY(!w->MOpenFile);
        QCOMPARE(f.window->Shifr, shifr);
        QCOMPARE(f.window->actions.ActCreateMapDoc->isEnabled(), !plainMode);
        QVERIFY(f.window->actions.ActionFavorit->isEnabled());
        // The Window menu entry shows the bare file name, while NameFile holds the full path
        // checked above.
        QCOMPARE(f.window->MenuWindow->actions().last()->text(), name);
        // The recent list takes only what the open dialog chose.
        QVERIFY(f.window->MenuLastFiles->actions().isEmpty());
    }

    // Each refusal leaves no window behind; the encryption mode is switched only once the file
    // is known for a container (on) or a plain file (off).
    void openingRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asksPassword");
        QTest::addColumn<bool>("modeBefore");
        QTest::addColumn<bool>("modeAfter");

        const QByteArray good = DocumentFixture::container(SimpleRtf, QStringLiteral("pw"));
        QByteArray brokenStyle = good;
        // XORs the byte with 0x7F so the deciphered length no longer fits while the tag and
        // everything else stay intact. The row expects the open error, not the structure error.
        brokenStyle[9 + 16 + 3] =
            char(brokenStyle[9 + 16 + 3] ^ 0x7F); // the style block's length, enciphered
        // Plain bytes under a container extension are refused without a password prompt, and the
        // mode goes from on to off because the file is then known to be plain. The uppercase row
        // shows the extension is matched without regard to case.
        QTest::newRow("plain named rtfcrp")
            << "p.rtfcrp" << QByteArray("hello") << "Файл: p.rtfcrp не зашифрован этой программой." << false
            << true << false;
        QTest::newRow("plain named txtcrp")
            << "q.TXTCRP" << QByteArray("hello") << "Файл: q.TXTCRP не зашифрован этой программой." << false
            << true << false;
        // An "x" where the version digit belongs gives the structure error. "36", above the
        // current 35, gives the future-version message. Neither asks for a password.
        QTest::newRow("version not a number")
            << "v.rtfcrp" << QByteArray("CRPDOCv3x and more bytes here") << "v.rtfcrp ошибка структуры файла."
            << false << false << false;
        QTest::newRow("newer version")
            << "n.rtfcrp" << QByteArray("CRPDOCv36 and more bytes here")
            << "Файл: n.rtfcrp зашифрован будущей версией программы." << false << false << false;
        // The tag is valid but few bytes follow it, so the structure error is given with the path.
        QTest::newRow("shorter than its tag") << "s.rtfcrp" << QByteArray("CRPDOCv35abc")
                                              << "Ошибка структуры файла: %1" << false << false << false;
        // The first 30 bytes keep the tag and a little more, so the password is asked and the mode
        // switches on, but the style block cannot be read in full.
        QTest::newRow("no style block")
            << "t.rtfcrp" << good.left(30) << "Ошибка структуры файла: %1" << true << false << true;
        QTest::newRow("damaged style block")
            << "u.rtfcrp" << brokenStyle << "Ошибка при открытии файла: %1" << true << false << true;
    }

    void openingRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(bool, asksPassword);
        QFETCH(bool, modeBefore);
        QFETCH(bool, modeAfter);

        DocumentFixture f;
        f.window->setEncryptionMode(modeBefore);
        const QString file = f.writeFile(name, bytes);
        if (asksPassword)
            f.answerPassword(QStringLiteral("pw"));
        // Dismisses the error box. Every refusal must then leave no edit window and a Window menu
        // back to its seven fixed entries.
        f.prompts.answerMessage(0);
        f.docs().OpenFile(file);
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.prompts.shownTexts().last(),
                 message.contains(QLatin1String("%1")) ? message.arg(file) : message);
        QCOMPARE(f.prompts.shown().last().icon, MessageIcon::Error);
        QCOMPARE(f.window->editWindowCount(), 0);
        QCOMPARE(f.window->MenuWindow->actions().size(), 7);
        QCOMPARE(f.window->Shifr, modeAfter);
    }

    // A document that fails to load takes its half-made window and menu entry with it.
    void textThatFailsToLoadLeavesNoWindow()
    {
        DocumentFixture f;
        const QString file =
            f.writeFile(QStringLiteral("r.rtfcrp"),
                        DocumentFixture::container("{\\rtf1 {\\b never closed", QStringLiteral("pw")));
        f.answerPassword(QStringLiteral("pw"));
        f.prompts.answerMessage(0);
        f.docs().OpenFile(file);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.prompts.shownTexts().last(), QStringLiteral("Ошибка при открытии файла: ") + file);
        QCOMPARE(f.window->editWindowCount(), 0);
        QCOMPARE(f.window->MenuWindow->actions().last()->isSeparator(), true);
        QVERIFY(!f.window->actions.ActSaveAs->isEnabled());
    }

    // A missing path gives one message. The recent list stays empty because OpenFile is called
    // directly, not through the open dialog.
    void missingFileIsReported()
    {
        DocumentFixture f;
        f.prompts.answerMessage(0);
        f.docs().OpenFile(f.path(QStringLiteral("gone.rtfcrp")));
        QCOMPARE(f.prompts.shownTexts(),
                 QStringList{QStringLiteral("Не могу открыть файл: %1 файл занят или он не существует.")
                                 .arg(f.path(QStringLiteral("gone.rtfcrp")))});
        QVERIFY(f.window->MenuLastFiles->actions().isEmpty());
    }

    // ActOpenFile shows the open dialog first, checked through its caption, its five filter
    // strings and the third of them. The tag "CRPDOCv3x" makes the open fail, yet the chosen path
    // is already in MenuLastFiles, stored as the action's data.
    void openDialogFeedsTheRecentList()
    {
        DocumentFixture f;
        const QString file = f.writeFile(QStringLiteral("broken.rtfcrp"), QByteArray("CRPDOCv3x....."));
        f.prompts.answerFile(FileDialogAnswer{file, 1});
        f.prompts.answerMessage(0);
        f.window->actions.ActOpenFile->trigger();
        const ScriptedPrompts::Shown &dialog = f.prompts.shown().constFirst();
        QCOMPARE(dialog.caption, QStringLiteral("Открыть зашифрованный файл"));
        QCOMPARE(dialog.buttons.size(), 5);
        QCOMPARE(dialog.buttons[2], QStringLiteral("Файл ( RTF)  (*.rtf)"));
        // Even a file that then fails to open is in the list.
        QCOMPARE(f.window->MenuLastFiles->actions().size(), 1);
        QCOMPARE(f.window->MenuLastFiles->actions()[0]->data().toString(), file);
    }

    // Unchecked: the dialog comes back after every wrong password. Checked: the last password is
    // tried without asking, and a wrong one ends the open.
    void wrongPasswordLoop()
    {
        // Answers alternate between a password and dismissing the error. Each of the two wrong
        // passwords brings "Не верный пароль." and a new prompt, and the third opens the file.
        DocumentFixture f;
        const QString file = f.writeFile(QStringLiteral("a.rtfcrp"),
                                         DocumentFixture::container("text", QStringLiteral("right")));
        f.answerPassword(QStringLiteral("wrong"));
        f.prompts.answerMessage(0);
        f.answerPassword(QStringLiteral("also wrong"));
        f.prompts.answerMessage(0);
        f.answerPassword(QStringLiteral("right"));
        f.docs().OpenFile(file);
        QCOMPARE(f.prompts.shownTexts().filter(QStringLiteral("Не верный пароль.")).size(), 2);
        QCOMPARE(f.activeText(), QStringLiteral("text"));

        // With MenuShowPassword checked, the last accepted password ("right") is tried without any
        // prompt, so a second window opens on the same file.
        f.window->MenuShowPassword->setChecked(true);
        f.prompts.clear();
        f.docs().OpenFile(file); // MPResult is "right": no dialog at all
        QVERIFY(f.prompts.shown().isEmpty());
        QCOMPARE(f.window->editWindowCount(), 2);

        // This file has a different password. The reused one fails, only the error box is shown
        // with no password prompt after it, and the window count stays at two.
        const QString other =
            f.writeFile(QStringLiteral("b.rtfcrp"), DocumentFixture::container("x", QStringLiteral("other")));
        f.prompts.answerMessage(0);
        f.docs().OpenFile(other);
        QCOMPARE(f.prompts.shownTexts(), QStringList{QStringLiteral("Не верный пароль.")});
        QCOMPARE(f.window->editWindowCount(), 2);

        // Cancelling opens nothing, says nothing, and leaves encryption on.
        f.prompts.clear();
        f.window->MenuShowPassword->setChecked(false);
        f.window->setEncryptionMode(false);
        // Only the password dialog is shown, and it is cancelled. Shifr is true although it was
        // set false just before, so the mode was switched on as soon as the file was recognised as
        // a container.
        f.answerPasswordCancel();
        f.docs().OpenFile(other);
        QCOMPARE(f.prompts.shown().size(), 1);
        QVERIFY(f.window->Shifr);
        QCOMPARE(f.window->editWindowCount(), 2);
    }

    // Opening one file three times adds "  -n1" and "  -n2" (two spaces before the dash) to the
    // later Window menu entries. The active window's title ends with the newest entry.
    void duplicatesGetASuffix()
    {
        DocumentFixture f;
        const QString file = f.writeFile(QStringLiteral("same.txt"), QByteArray("x"));
        f.docs().OpenFile(file);
        f.docs().OpenFile(file);
        f.docs().OpenFile(file);
        const QList<QAction *> items = f.window->MenuWindow->actions();
        QCOMPARE(items[items.size() - 3]->text(), QStringLiteral("same.txt"));
        QCOMPARE(items[items.size() - 2]->text(), QStringLiteral("same.txt  -n1"));
        QCOMPARE(items.last()->text(), QStringLiteral("same.txt  -n2"));
        QVERIFY(f.active()->windowTitle().endsWith(QStringLiteral("same.txt  -n2")));
    }

    // An empty container is opened and saved. The file's bytes are unchanged and no .bakcrp
    // appears, so Save did nothing with no text.
    void saveDoesNothingWithoutText()
    {
        DocumentFixture f;
        const QString file =
            f.writeFile(QStringLiteral("a.rtfcrp"), DocumentFixture::container("", QStringLiteral("pw")));
        f.answerPassword(QStringLiteral("pw"));
        f.docs().OpenFile(file);
        const QByteArray before = f.readFile(QStringLiteral("a.rtfcrp"));
        f.docs().ActSaveFileExecute();
        QCOMPARE(f.readFile(QStringLiteral("a.rtfcrp")), before);
        QVERIFY(!QFile::exists(f.path(QStringLiteral("a.bakcrp"))));
    }

    // Save in place keeps the previous file as the backup and writes with the same password.
    void saveInPlaceMakesTheBackup()
    {
        // The older a.bakcrp is replaced by the previous container bytes. No password is queued
        // beyond the one used to open, so the save uses the document's KeyPass. Afterwards the
        // modified flag, the Save action and the "M" status pane are all cleared.
        DocumentFixture f;
        const QByteArray first = DocumentFixture::container(SimpleRtf, QStringLiteral("pw"));
        const QString file = f.writeFile(QStringLiteral("a.rtfcrp"), first);
        f.writeFile(QStringLiteral("a.bakcrp"), "an older backup");
        f.answerPassword(QStringLiteral("pw"));
        f.docs().OpenFile(file);
        ShellFixture::type(f.active(), QStringLiteral("more "));
        f.docs().ActSaveFileExecute();
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.readFile(QStringLiteral("a.bakcrp")), first);
        const DocReadResult saved = DocumentFixture::readContainer(file, QStringLiteral("pw"));
        QCOMPARE(saved.status, DocReadStatus::Ok);
        QCOMPARE(saved.content.style.Type_Doc, TType_doc::Crp);
        QVERIFY(saved.content.payload.contains("more "));
        QVERIFY(!f.active()->RzRichEdit1->isModified());
        QVERIFY(!f.window->actions.ActSaveFile->isEnabled());
        QVERIFY(f.window->statusPanes->RzStatusPaneModif->text().isEmpty());
    }

    // Documents whose Save must become Save As: one opened from a plain file, a version-31
    // container, and a name containing "Без имени", the untitled prefix.
    void saveRoutesToSaveAs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("opened from a plain file") << "notes.txt" << QByteArray("notes");
        QTest::newRow("older container")
            << "old.rtfcrp" << DocumentFixture::container("old", QStringLiteral("pw"), 31);
        QTest::newRow("name holding the untitled word")
            << "Без имени.rtfcrp" << DocumentFixture::container("u", QStringLiteral("pw"));
    }

    void saveRoutesToSaveAs()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        DocumentFixture f;
        const QString file = f.writeFile(name, bytes);
        // Only container bytes need a password to open. prompts.clear then drops the open's
        // prompts, so constFirst is the first prompt of the save.
        if (bytes.startsWith("CRPDOC"))
            f.answerPassword(QStringLiteral("pw"));
        f.docs().OpenFile(file);
        ShellFixture::type(f.active(), QStringLiteral("x"));
        f.prompts.clear();
        f.prompts.answerFile(std::nullopt);
        f.docs().ActSaveFileExecute();
        QCOMPARE(f.prompts.shown().constFirst().kind, ScriptedPrompts::Kind::SaveFile);
        QCOMPARE(f.prompts.shown().constFirst().caption, QStringLiteral("Сохранить зашифрованный файл"));
    }

    // Save refuses when the file's kind disagrees with the encryption mode. tail begins with a
    // carriage return (QChar 13) that joins the two sentences of the warning.
    void saveRefusesAModeThatDisagrees_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shifr");
        QTest::addColumn<QString>("message");
        const QString tail =
            QString(QChar(13)) +
            QStringLiteral("Для сохранения файла используйте \"Сохранить как\" и измените его тип.");
        QTest::newRow("container, encryption off")
            << "a.rtfcrp" << false
            << QStringLiteral("Тип файла: %1 является зашифрованным. Вы отключили шифрование.") + tail;
        QTest::newRow("plain, encryption on")
            << "b.txt" << true
            << QStringLiteral("Тип файла: %1 является не зашифрованным. Вы включили шифрование.") + tail;
    }

    // A new document is given a path and a password by hand, so Save goes straight to the kind
    // check. The warning is the only prompt, and nothing is written under the name.
    void saveRefusesAModeThatDisagrees()
    {
        QFETCH(QString, name);
        QFETCH(bool, shifr);
        QFETCH(QString, message);
        DocumentFixture f;
        f.docs().ActNewFileExecute();
        TFmEditWindow *w = f.active();
        w->NameFile = f.path(name);
        w->KeyPass = QStringLiteral("pw");
        ShellFixture::type(w, QStringLiteral("text"));
        f.window->setEncryptionMode(shifr);
        f.prompts.answerMessage(0);
        f.docs().ActSaveFileExecute();
        QCOMPARE(f.prompts.shownTexts(), QStringList{message.arg(f.path(name))});
        QCOMPARE(f.prompts.shown().constFirst().icon, MessageIcon::Warning);
        QVERIFY(!QFile::exists(f.path(name)));
    }

    // The filter index fixes the type and extension, replacing any typed one: 1 gives .rtfcrp and
    // Crp, 2 gives .txtcrp and CrpTxT, 3 gives .rtf and Rtf, 4 gives .txt and TxT. Index 5 keeps
    // the typed name and leaves Crp with encryption on.
    void saveAsForcesTheTypeAndExtension_data()
    {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<TType_doc>("type");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("plainText");
        QTest::newRow("1 replaces .txt") << 1 << "x.txt"
                                         << "x.rtfcrp" << TType_doc::Crp << true << false;
        QTest::newRow("2") << 2 << "y"
                           << "y.txtcrp" << TType_doc::CrpTxT << true << true;
        QTest::newRow("3") << 3 << "z.dat"
                           << "z.rtf" << TType_doc::Rtf << false << false;
        QTest::newRow("4") << 4 << "w.rtfcrp"
                           << "w.txt" << TType_doc::TxT << false << true;
        QTest::newRow("5 keeps the name and the mode") << 5 << "report.dat"
                                                       << "report.dat" << TType_doc::Crp << true << false;
    }

    void saveAsForcesTheTypeAndExtension()
    {
        QFETCH(int, filterIndex);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(TType_doc, type);
        QFETCH(bool, encrypted);
        QFETCH(bool, plainText);

        DocumentFixture f;
        f.docs().ActNewFileExecute(); // encryption on: a Crp document
        TFmEditWindow *w = f.active();
        ShellFixture::type(w, QStringLiteral("Привет"));
        f.answerPassword(QStringLiteral("pw"));
        f.answerSaveAs(typed, filterIndex);
        f.prompts.answerMessage(0); // the structure question never comes for a new document
        f.docs().ActSaveAsExecute();

        // Index 1 because the password prompt is shown before the file dialog. The dialog opens on
        // filter 1 with the untitled name.
        const ScriptedPrompts::Shown &dialog = f.prompts.shown()[1];
        QCOMPARE(dialog.fileRequest.filterIndex, 1);
        QCOMPARE(dialog.fileRequest.fileName, QStringLiteral("Без имени~1"));
        QCOMPARE(w->NameFile, f.path(written));
        QCOMPARE(w->Type_Doc, type);
        QCOMPARE(f.window->Shifr, encrypted);
        QCOMPARE(w->RzRichEdit1->isPlainTextMode(), plainText);
        QCOMPARE(w->Doc_N, 0);
        // After the save, Doc_N is 0 and NoName[1] is 0 again, so untitled number 1 can be handed
        // out anew.
        QCOMPARE(f.window->NoName[1], 0);
        QVERIFY(!w->RzRichEdit1->isModified());
        QCOMPARE(f.window->MenuWindow->actions().last()->text(), written);
        const QByteArray bytes = f.readFile(written);
        QCOMPARE(bytes.startsWith("CRPDOCv35"), encrypted);
        if (encrypted)
            QCOMPARE(DocumentFixture::readContainer(f.path(written), QStringLiteral("pw")).status,
                     DocReadStatus::Ok);
        else
            QVERIFY(plainText ? bytes == CodePage::fromUnicode(u"Привет", 1251)
                              : bytes.startsWith("{\\rtf1"));
    }

    // With encryption off and filter 3, "taken" becomes "taken.rtf", which already exists. Answers
    // 0, 1 and 2 pick "Да", "Нет" and "Закрыть", and Escape maps to "Закрыть".
    void overwriteQuestion()
    {
        DocumentFixture f;
        f.writeFile(QStringLiteral("taken.rtf"), "old");
        f.window->setEncryptionMode(false);
        f.docs().ActNewFileExecute();
        TFmEditWindow *w = f.active();
        ShellFixture::type(w, QStringLiteral("new"));

        // "Закрыть": nothing written, the name unchanged.
        f.answerSaveAs(QStringLiteral("taken"), 3);
        // Answer 2, "Закрыть": nothing is written and NameFile keeps the untitled name.
        f.prompts.answerMessage(2);
        f.docs().SaveAsFile(*w);
        const ScriptedPrompts::Shown &question = f.prompts.shown().last();
        QCOMPARE(question.text, QStringLiteral("Файл: taken.rtf существует. Перезаписать?"));
        QCOMPARE(question.buttons,
                 (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Закрыть")}));
        QCOMPARE(question.caption, QStringLiteral("Внимание"));
        QCOMPARE(question.icon, MessageIcon::Warning);
        QCOMPARE(question.escapeButton, 2);
        QCOMPARE(w->NameFile, QStringLiteral("Без имени~1"));
        QCOMPARE(f.readFile(QStringLiteral("taken.rtf")), QByteArray("old"));

        // "Нет": the dialog again, with the type as left; then cancelled.
        f.prompts.clear();
        f.answerSaveAs(QStringLiteral("taken"), 3);
        f.prompts.answerMessage(1);
        f.prompts.answerFile(std::nullopt);
        f.docs().SaveAsFile(*w);
        // Three prompts: the file dialog, the overwrite question, and a second file dialog
        // reopened on filter 3 as left. The nullopt answer cancels that second dialog.
        QCOMPARE(f.prompts.shown().size(), 3);
        QCOMPARE(f.prompts.shown()[2].fileRequest.filterIndex, 3);
        QCOMPARE(f.readFile(QStringLiteral("taken.rtf")), QByteArray("old"));

        // "Да": written.
        f.prompts.clear();
        f.answerSaveAs(QStringLiteral("taken"), 3);
        f.prompts.answerMessage(0);
        f.docs().SaveAsFile(*w);
        QVERIFY(f.readFile(QStringLiteral("taken.rtf")).startsWith("{\\rtf1"));
        QCOMPARE(w->NameFile, f.path(QStringLiteral("taken.rtf")));
    }

    // Saving as a container asks whether to write the new structure. For a version-31 source,
    // answer 0 writes tag v35, 1 keeps v31, and 2 cancels so no container tag is written.
    void structureQuestion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("tag");
        QTest::newRow("31, write") << 31 << 0 << QByteArray("CRPDOCv35");
        QTest::newRow("31, keep") << 31 << 1 << QByteArray("CRPDOCv31");
        QTest::newRow("31, cancel") << 31 << 2 << QByteArray("<missing>");
        // A plain file carries version 0, which no reader takes as a structure.
        QTest::newRow("plain file, keep") << 0 << 1 << QByteArray("CRPDOCv35");
    }

    // For version 0 the source is a plain .rtf, so no password is asked at open. Save As to a
    // container then asks for one after the file dialog. The question still appears, and
    // "Оставить" still gives a v35 file.
    void structureQuestion()
    {
        QFETCH(int, version);
        QFETCH(int, answer);
        QFETCH(QByteArray, tag);
        DocumentFixture f;
        const QString source =
            version > 0 ? f.writeFile(QStringLiteral("old.rtfcrp"),
                                      DocumentFixture::container("old text", QStringLiteral("pw"), version))
                        : f.writeFile(QStringLiteral("old.rtf"), SimpleRtf);
        if (version > 0)
            f.answerPassword(QStringLiteral("pw"));
        f.docs().OpenFile(source);
        TFmEditWindow *w = f.active();
        f.answerSaveAs(QStringLiteral("out"), 1);
        if (version == 0)
            f.answerPassword(QStringLiteral("pw"));
        f.prompts.answerMessage(answer);
        f.docs().SaveAsFile(*w);
        const ScriptedPrompts::Shown &question = f.prompts.shown().last();
        QCOMPARE(question.text,
                 QStringLiteral("Файл: out.rtfcrp создан программой с более низкой версией.") + QChar(13) +
                     QStringLiteral("Перезаписать файл с новой структурой или оставить текущую?"));
        QCOMPARE(question.buttons, (QStringList{QStringLiteral(" Записать "), QStringLiteral("Оставить"),
                                                QStringLiteral("Отменить")}));
        QCOMPARE(f.readFile(QStringLiteral("out.rtfcrp")).left(9), tag);
        if (tag.startsWith("CRPDOC")) {
            const DocReadResult read =
                DocumentFixture::readContainer(f.path(QStringLiteral("out.rtfcrp")), QStringLiteral("pw"));
            QCOMPARE(read.status, DocReadStatus::Ok);
        }
        // Whatever the answer, the window keeps the version it was opened with.
        QCOMPARE(w->Version, version);
    }

    // A write that fails leaves the previous file as it was and the document modified.
    void failedWritesLoseNothing_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("message");
        // A plain file always saves through Save As.
        QTest::newRow("container saved in place") << true << "Ошибка ввода/вывода в файл: %1";
        QTest::newRow("plain file") << false << "Ошибка записи файла";
    }

    // The first fault makes every verified write report an error text. A plain file reaches the
    // write through Save As with the overwrite answered "Да", while a container is saved in place.
    // Either way the message, its details, the modified state and the "M" pane are checked.
    void failedWritesLoseNothing()
    {
        QFETCH(bool, encrypted);
        QFETCH(QString, message);
        DocumentFixture f;
        const QString name = encrypted ? QStringLiteral("doc.rtfcrp") : QStringLiteral("doc.rtf");
        const QByteArray original =
            encrypted ? DocumentFixture::container(SimpleRtf, QStringLiteral("pw")) : SimpleRtf;
        const QString file = f.writeFile(name, original);
        if (encrypted)
            f.answerPassword(QStringLiteral("pw"));
        f.docs().OpenFile(file);
        ShellFixture::type(f.active(), QStringLiteral("unsaved "));

        VerifiedWrite::setFaultForTesting(
            [](const QString &, QByteArrayView) { return QStringLiteral("No space left on device"); });
        if (!encrypted) {
            f.answerSaveAs(QStringLiteral("doc"), 3);
            f.prompts.answerMessage(0); // overwrite: "Да"
        }
        f.prompts.answerMessage(0);
        f.docs().ActSaveFileExecute();
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.prompts.shownTexts().last(),
                 message.contains(QLatin1String("%1")) ? message.arg(file) : message);
        QCOMPARE(f.prompts.shown().last().details, QStringLiteral("No space left on device"));
        QVERIFY(f.active()->RzRichEdit1->isModified());
        QCOMPARE(f.window->statusPanes->RzStatusPaneModif->text(), QStringLiteral("M"));
        // The previous content stays at its name; no backup is made of a save that failed.
        QCOMPARE(f.readFile(name), original);
        QVERIFY(!QFile::exists(f.path(QStringLiteral("doc.bakcrp"))));

        // A disk that hands back other bytes than were written is a failure too.
        VerifiedWrite::setFaultForTesting([](const QString &temporary, QByteArrayView) {
            QFile damaged(temporary);
            damaged.open(QIODevice::ReadWrite);
            // Overwrites the middle byte of the temporary file with 0xFF after its write.
            damaged.seek(damaged.size() / 2);
            damaged.write("\xff");
            return QString();
        });
        f.answerSaveAs(QStringLiteral("other"), encrypted ? 1 : 3);
        f.prompts.answerMessage(0);
        f.docs().ActSaveAsExecute();
        QCOMPARE(f.prompts.shownTexts().last(),
                 encrypted ? QStringLiteral("Ошибка ввода/вывода") : QStringLiteral("Ошибка записи файла"));
        QVERIFY(
            !QFile::exists(f.path(encrypted ? QStringLiteral("other.rtfcrp") : QStringLiteral("other.rtf"))));
        QVERIFY(f.active()->RzRichEdit1->isModified());
        // Only the original file is left in the folder, hidden files included, so neither failure
        // leaves a temporary file or a target behind.
        QCOMPARE(QDir(f.path(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // The callback runs while the password dialog is shown, with confirmation on. Mismatched
    // entries reveal LabelMismatch with its text and keep the dialog open, and matching entries
    // accept it. KeyPass then holds the new password, and confirmation is off again afterwards.
    void newPasswordIsTypedTwice()
    {
        DocumentFixture f;
        f.docs().ActNewFileExecute();
        TFmEditWindow *w = f.active();
        f.prompts.answerDialog([](QDialog &dialog) {
            auto &input = static_cast<TFmInputPassword &>(dialog);
            // On failure, QVERIFY returns from the enclosing function. Wrapping it in a lambda
            // keeps that void return out of the callback, which must return the dialog's result.
            [&] { QVERIFY(input.confirmation()); }();
            input.RzMaskEditPassword->setText(QStringLiteral("secret"));
            input.EditRepeatPassword->setText(QStringLiteral("secrte"));
            input.RzBitBtnOkClick();
            [&] { QVERIFY(!input.LabelMismatch->isHidden()); }();
            [&] { QCOMPARE(input.LabelMismatch->text(), QStringLiteral("Пароли не совпадают.")); }();
            input.EditRepeatPassword->setText(QStringLiteral("secret"));
            input.RzBitBtnOkClick();
            return input.result();
        });
        f.window->actions.ActCangePassword->trigger();
        QCOMPARE(w->KeyPass, QStringLiteral("secret"));
        QVERIFY(!f.window->FmInputPassword->confirmation());
    }

    // An emptied password is never written with: Save asks for one first.
    void emptyPasswordIsNeverWritten()
    {
        // Setting an empty password through ActCangePassword clears KeyPass. On Save the first
        // empty answer is not used and the prompt comes again, so the file is written with
        // "fresh".
        DocumentFixture f;
        const QString file = f.writeFile(QStringLiteral("a.rtfcrp"),
                                         DocumentFixture::container(SimpleRtf, QStringLiteral("pw")));
        f.answerPassword(QStringLiteral("pw"));
        f.docs().OpenFile(file);
        f.answerPassword(QString());
        f.window->actions.ActCangePassword->trigger();
        QVERIFY(f.active()->KeyPass.isEmpty());
        ShellFixture::type(f.active(), QStringLiteral("x"));
        f.answerPassword(QString());
        f.answerPassword(QStringLiteral("fresh"));
        f.docs().ActSaveFileExecute();
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(DocumentFixture::readContainer(file, QStringLiteral("fresh")).status, DocReadStatus::Ok);
    }

    // An age document is saved in age and opens from age, whatever its name; Save keeps it age.
    void ageDocumentsRoundTrip()
    {
        // Filter 6 gives the ".age" extension and sets AgeDocument. The file is read back with the
        // passphrase as UTF-8 bytes, and its payload is the document's RTF.
        DocumentFixture f;
        f.docs().ActNewFileExecute();
        TFmEditWindow *w = f.active();
        ShellFixture::type(w, QStringLiteral("Текст в age"));
        f.answerPassword(QStringLiteral("пароль"));
        f.answerSaveAs(QStringLiteral("notes"), 6);
        f.docs().ActSaveAsExecute();
        QVERIFY(f.prompts.allAnswered());
        const QString path = f.path(QStringLiteral("notes.age"));
        QCOMPARE(w->NameFile, path);
        QVERIFY(w->AgeDocument);
        QVERIFY(!w->RzRichEdit1->isModified());
        AgeDecryptKeys keys;
        keys.passphrase = QStringLiteral("пароль").toUtf8();
        AgeFileRead read = readAgeFile(path, keys);
        QCOMPARE(read.result.status, AgeStatus::Ok);
        QVERIFY(read.payload.startsWith("{\\rtf1"));

        ShellFixture::type(w, QStringLiteral(" ещё"));
        f.docs().ActSaveFileExecute();
        QVERIFY(f.prompts.allAnswered());
        read = readAgeFile(path, keys);
        QCOMPARE(read.result.status, AgeStatus::Ok);
        // Saving an age document in place makes no .bakcrp backup.
        QVERIFY(!QFile::exists(f.path(QStringLiteral("notes.bakcrp"))));

        // Opened under another name, with a wrong passphrase first.
        QVERIFY(QFile::copy(path, f.path(QStringLiteral("renamed.txt"))));
        // The copy under a ".txt" name is opened with encryption off. It is still recognised as
        // age, asks for the passphrase, shows one wrong-password error, and switches encryption
        // on.
        f.window->setEncryptionMode(false);
        f.answerPassword(QStringLiteral("wrong"));
        f.prompts.answerMessage(0);
        f.answerPassword(QStringLiteral("пароль"));
        f.docs().OpenFile(f.path(QStringLiteral("renamed.txt")));
        QCOMPARE(f.prompts.shownTexts().filter(QStringLiteral("Не верный пароль.")).size(), 1);
        QCOMPARE(f.activeText(), QStringLiteral("Текст в age ещё"));
        QVERIFY(f.active()->AgeDocument);
        QVERIFY(f.window->Shifr);
        QVERIFY(!f.active()->RzRichEdit1->isPlainTextMode());

        // Its ".txt" name refuses nothing: it goes back to age.
        ShellFixture::type(f.active(), QStringLiteral("!"));
        f.docs().ActSaveFileExecute();
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(readAgeFile(f.path(QStringLiteral("renamed.txt")), keys).result.status, AgeStatus::Ok);
    }

    // What the editor writes, the command-line tool reads, and the other way round.
    void theCommandLineToolReadsTheSameDocument()
    {
        DocumentFixture f;
        CliRunner cli;
        f.docs().ActNewFileExecute();
        TFmEditWindow *w = f.active();
        ShellFixture::type(w, QStringLiteral("Обычный "));
        w->RzRichEdit1->setFontWeight(QFont::Bold);
        ShellFixture::type(w, QStringLiteral("жирный"));
        f.answerPassword(QStringLiteral("пароль"));
        f.prompts.answerFile(FileDialogAnswer{cli.path(QStringLiteral("doc.rtfcrp")), 1});
        f.docs().ActSaveAsExecute();

        const CliRunner::Result opened = cli.run(
            {QStringLiteral("doc-open"), QStringLiteral("doc.rtfcrp"), QStringLiteral("--password-file"),
             cli.passwordFile(QStringLiteral("пароль")), QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(opened.exitCode, 0);
        // Takes the runs of the first paragraph. Missing keys give empty JSON values, so a wrong
        // shape fails the size check instead of crashing.
        const QJsonArray runs = QJsonDocument::fromJson(opened.out)
                                    .object()[QStringLiteral("paragraphs")]
                                    .toArray()[0]
                                    .toObject()[QStringLiteral("runs")]
                                    .toArray();
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].toObject()[QStringLiteral("text")].toString(), QStringLiteral("Обычный "));
        QCOMPARE(runs[1].toObject()[QStringLiteral("text")].toString(), QStringLiteral("жирный"));
        QVERIFY(runs[1].toObject()[QStringLiteral("bold")].toBool());

        cli.writeFile(QStringLiteral("plain.rtf"), SimpleRtf);
        QCOMPARE(cli.run({QStringLiteral("doc-encrypt"), QStringLiteral("plain.rtf"), QStringLiteral("-o"),
                          QStringLiteral("made.rtfcrp"), QStringLiteral("--password-file"),
                          cli.passwordFile(QStringLiteral("pw"))})
                     .exitCode,
                 0);
        f.answerPassword(QStringLiteral("pw"));
        f.docs().OpenFile(cli.path(QStringLiteral("made.rtfcrp")));
        QCOMPARE(f.activeText(), QStringLiteral("plain bold"));
    }
};

// QTEST_MAIN supplies main and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDocumentWorkflows)
#include "test_document_workflows.moc"
