/*
 * Drives the main window's file encrypt and decrypt commands end to end through scripted prompts.
 * Each test queues answers for the file dialogs, the password prompt and the message boxes before
 * it triggers the command, in the order the command shows them. It then checks the reports shown
 * and the files left in a temporary folder. FileFixture owns that folder and starts the shell,
 * while choose and cancelDialog build the answers given to the program's own file dialog. The
 * transfers finish after the triggering call returns, so tests wait on the report or on
 * transferRunning before they look at the disk.
 */
#include "shell_fixture.h"

#include "age/age_file.h"
#include "dialogs/file_univer.h"
#include "dialogs/frame_info_file.h"
#include "document/doc_container.h"
#include "shell/document_workflows.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace {

// The user types a name (a full path here) into the program's file dialog and confirms it.
ScriptedPrompts::DialogAnswer choose(const QString &path, std::function<void(TDlgFileUniver &)> check = {})
{
    // The returned answer runs when the dialog is shown. The check sees the dialog as the program
    // filled it, before any typed name replaces it, so a check can read the proposed FileName.
    return [path, check](QDialog &dialog) {
        auto &files = static_cast<TDlgFileUniver &>(dialog);
        if (check)
            check(files);
        // An empty path keeps the name the dialog proposed, which is how tests accept the default.
        if (!path.isEmpty())
            files.RzComBoxNameFile->setEditText(path);
        // The OK handler decides the dialog's result, so result() is returned instead of a fixed
        // Accepted.
        files.RzBtnOkClick();
        return files.result();
    };
}

// Closes the dialog as Cancel would and returns Rejected, so the command sees a cancelled choice.
ScriptedPrompts::DialogAnswer cancelDialog()
{
    return [](QDialog &dialog) {
        dialog.reject();
        return int(QDialog::Rejected);
    };
}

// A missing or unreadable file reads as an empty array instead of failing the test here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open is recorded through QVERIFY, which returns from this helper only, not from the
// calling test.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Starts the shell in its constructor and gives each test a fresh temporary folder, which is
// removed along with the fixture.
class FileFixture : public ShellFixture
{
public:
    FileFixture() { start(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Hidden files are listed too, so a hidden leftover would also break the checks that the
    // folder holds only the expected files.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Encrypt: the source, then the proposed or another container name, then the password.
    void encrypt(const QString &source, const QString &container, const QString &note = {})
    {
        prompts.answerDialog(choose(source));
        prompts.answerDialog(choose(container, [note](TDlgFileUniver &save) {
            // A null note leaves the dialog's offered note alone, while an empty but non-null note
            // is typed in and clears it.
            if (!note.isNull())
                save.RzMemoDopInfo->setPlainText(note);
        }));
        answerPassword(QStringLiteral("pw"));
        // The last message answer is for the report of the finished transfer.
        prompts.answerMessage(0);
        window->N10CriptClick();
    }

    void waitForReport(const QString &text)
    {
        // Polls for up to 20 seconds because the report appears only when the transfer ends, after
        // the triggering call has returned.
        QTRY_VERIFY_WITH_TIMEOUT(prompts.shownTexts().contains(text), 20000);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestFileCommandsGui : public QObject
{
    Q_OBJECT

private slots:
    // Encrypts with a note and checks the note is offered again next time. It then decrypts to a
    // new name and checks the proposed name, the note and the restored bytes.
    void encryptThenDecryptWithANote()
    {
        FileFixture f;
        // The explicit length 19 keeps the zero byte after "some bytes". Repeated 5000 times, that
        // makes 95000 bytes, so the round trip covers binary content.
        const QByteArray content = QByteArray("some bytes\0and more", 19).repeated(5000);
        write(f.path(QStringLiteral("report.doc")), content);
        const QString container = f.path(QStringLiteral("report.crpfls"));

        QString proposed;
        f.prompts.answerDialog(choose(f.path(QStringLiteral("report.doc"))));
        // Passing an empty path accepts the proposed container name, which is checked below to be
        // report.crpfls in the same folder.
        f.prompts.answerDialog(choose(QString(), [&](TDlgFileUniver &save) {
            proposed = save.FileName;
            save.FormActivate();
            save.RzMemoDopInfo->setPlainText(QStringLiteral("Июнь"));
        }));
        f.answerPassword(QStringLiteral("pw"));
        f.prompts.answerMessage(0);
        f.window->N10Cript->trigger();
        QCOMPARE(proposed, container);
        // While the transfer runs the progress bar is shown, unless the window itself is hidden,
        // in which case isVisible is false for every child.
        QVERIFY(f.window->statusPanes->RzPrgrStat1->isVisible() || !f.window->isVisible());
        f.waitForReport(QStringLiteral("Файл: ") + container + QStringLiteral(" зашифрован."));
        // Once the report is shown, the bar is hidden again and reset to zero.
        QVERIFY(f.window->statusPanes->RzPrgrStat1->isHidden());
        QCOMPARE(f.window->statusPanes->RzPrgrStat1->value(), 0);
        QCOMPARE(f.prompts.shown().last().icon, MessageIcon::Information);

        // The note is offered again next time.
        QString offeredNote;
        f.prompts.answerDialog(choose(f.path(QStringLiteral("report.doc"))));
        // Reading the note and rejecting ends this second encryption at the container dialog.
        f.prompts.answerDialog([&](QDialog &dialog) {
            offeredNote = static_cast<TDlgFileUniver &>(dialog).RzMemoDopInfo->toPlainText();
            dialog.reject();
            return int(QDialog::Rejected);
        });
        f.window->N10CriptClick();
        QCOMPARE(offeredNote, QStringLiteral("Июнь"));

        QString proposedOutput, frameName;
        bool noteShown = false;
        QString noteText;
        const QString restored = f.path(QStringLiteral("restored.doc"));
        // Decryption asks for the container, then the password, then the output name; encryption
        // asks for the password last.
        f.prompts.answerDialog(choose(container));
        f.answerPassword(QStringLiteral("pw"));
        f.prompts.answerDialog(choose(restored, [&](TDlgFileUniver &save) {
            proposedOutput = save.FileName;
            frameName = save.FramInfo->RzLblNameFile->text();
            noteShown = !save.RzPanelRight->isHidden();
            noteText = save.RzMemoDopInfo->toPlainText();
        }));
        f.prompts.answerMessage(0);
        f.window->N11DeCript->trigger();
        f.waitForReport(QStringLiteral("Файл: ") + restored + QStringLiteral(" расшифрован."));
        // The proposed output is report.doc, although the container is named report.crpfls, and
        // the note comes back with it.
        QCOMPARE(proposedOutput, f.path(QStringLiteral("report.doc")));
        QCOMPARE(frameName, QStringLiteral("report.doc"));
        QVERIFY(noteShown);
        QCOMPARE(noteText, QStringLiteral("Июнь"));
        QCOMPARE(readAll(restored), content);
    }

    // The save dialog's age type writes an age file any age tool reads.
    void encryptToAge()
    {
        FileFixture f;
        const QByteArray content = QByteArray("age payload ").repeated(20000);
        write(f.path(QStringLiteral("data.bin")), content);
        f.prompts.answerDialog(choose(f.path(QStringLiteral("data.bin"))));
        f.prompts.answerDialog([&](QDialog &dialog) {
            auto &save = static_cast<TDlgFileUniver &>(dialog);
            // The name is typed without a suffix and the file lands at data.age, so the type
            // picked here supplies the suffix. The change handler is called as well as setting the
            // index.
            save.RzComBoxTip->setCurrentIndex(2);
            save.RzComBoxTipChange(2);
            save.RzComBoxNameFile->setEditText(f.path(QStringLiteral("data")));
            save.RzBtnOkClick();
            return save.result();
        });
        f.answerPassword(QStringLiteral("пароль"));
        f.prompts.answerMessage(0);
        f.window->N10CriptClick();
        const QString target = f.path(QStringLiteral("data.age"));
        f.waitForReport(QStringLiteral("Файл: ") + target + QStringLiteral(" зашифрован."));
        // The result is read back with the age reader, apart from the program's own decrypt
        // command.
        AgeDecryptKeys keys;
        keys.passphrase = QStringLiteral("пароль").toUtf8();
        const AgeFileRead read = readAgeFile(target, keys);
        QCOMPARE(read.result.status, AgeStatus::Ok);
        QCOMPARE(read.payload, content);
        QVERIFY(f.window->statusPanes->RzPrgrStat1->isHidden());
    }

    // "Расшифровать файл" takes an age file by its header, offers its name without ".age", and
    // writes the payload only when all of it authenticated; a wrong passphrase is told as such.
    void decryptAge_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("report");
        QTest::newRow("right passphrase")
            << QStringLiteral("пароль") << false << QStringLiteral("расшифрован");
        QTest::newRow("wrong passphrase")
            << QStringLiteral("другой") << false << QStringLiteral("Не верный пароль.");
        QTest::newRow("damaged payload")
            << QStringLiteral("пароль") << true << QStringLiteral("Ошибка ввода/вывода");
    }
    // The source is written by saveAgeFile, whose empty return means success.
    void decryptAge()
    {
        QFETCH(QString, password);
        QFETCH(bool, damaged);
        QFETCH(QString, report);
        FileFixture f;
        const QByteArray content = QByteArray("age payload ").repeated(20000);
        AgeEncryptRequest request;
        request.passphrase = QStringLiteral("пароль").toUtf8();
        request.workFactor = 10;
        const QString source = f.path(QStringLiteral("data.bin.age"));
        QVERIFY(saveAgeFile(source, content, request).isEmpty());
        // One byte 100 bytes before the end of a 240000-byte payload is overwritten, so the header
        // and passphrase still pass and the failure is reported as an I/O error.
        if (damaged) {
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(file.size() - 100);
            file.write("x");
        }

        QString offered;
        f.prompts.answerDialog(choose(source));
        f.answerPassword(password);
        f.prompts.answerDialog(choose(QString(), [&](TDlgFileUniver &save) { offered = save.FileName; }));
        f.prompts.answerMessage(0);
        f.window->N11DeCriptClick();
        // Waits for every queued answer to be used and for the transfer to stop, since a refusal
        // reports without writing data.bin.
        QTRY_VERIFY_WITH_TIMEOUT(f.prompts.allAnswered() && !f.window->transferRunning(), 20000);
        QCOMPARE(offered, f.path(QStringLiteral("data.bin")));
        // The details are added to the failure message to show why a report did not match.
        const QString text = f.prompts.shown().last().text;
        QVERIFY2(text.contains(report),
                 qPrintable(text + QLatin1Char('|') + f.prompts.shown().last().details));
        // After either refusal the folder holds only the source, with no partial data.bin.
        if (report == QStringLiteral("расшифрован"))
            QCOMPARE(readAll(f.path(QStringLiteral("data.bin"))), content);
        else
            QCOMPARE(f.files(), QStringList{QStringLiteral("data.bin.age")});
        QVERIFY(f.window->statusPanes->RzPrgrStat1->isHidden());
    }

    // An empty file makes a container of 21 + 2N bytes: N header words, here 2 + 8 + 1 + 9.
    void emptyFileGivesJustTheHeader()
    {
        FileFixture f;
        write(f.path(QStringLiteral("empty.bin")), {});
        // An empty non-null note passes encrypt's null check and is typed, so the dialog's note is
        // cleared.
        f.encrypt(f.path(QStringLiteral("empty.bin")), f.path(QStringLiteral("empty.crpfls")),
                  QString(QLatin1String("")));
        f.waitForReport(QStringLiteral("Файл: ") + f.path(QStringLiteral("empty.crpfls")) +
                        QStringLiteral(" зашифрован."));
        // 21 + 2 × 20 = 61 bytes.
        QCOMPARE(QFileInfo(f.path(QStringLiteral("empty.crpfls"))).size(), 21 + 2 * (2 + 8 + 1 + 9));
    }

    // Cancelling any dialog leaves the disk as it was, the password included.
    void cancellingWritesNothing_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("source") << 0;
        QTest::newRow("container name") << 1;
        QTest::newRow("password") << 2;
    }

    // cancelAt picks the prompt to cancel. The prompts before it are answered, later ones are
    // never queued, and allAnswered confirms that the command stopped there.
    void cancellingWritesNothing()
    {
        QFETCH(int, cancelAt);
        FileFixture f;
        write(f.path(QStringLiteral("a.txt")), "text");
        f.prompts.answerDialog(cancelAt == 0 ? cancelDialog() : choose(f.path(QStringLiteral("a.txt"))));
        if (cancelAt >= 1)
            f.prompts.answerDialog(cancelAt == 1 ? cancelDialog()
                                                 : choose(f.path(QStringLiteral("a.crpfls"))));
        if (cancelAt == 2)
            f.answerPasswordCancel();
        f.window->N10CriptClick();
        QVERIFY(f.prompts.allAnswered());
        // Not even an empty container file may remain.
        QCOMPARE(f.files(), QStringList{QStringLiteral("a.txt")});
    }

    // "Нет" to the overwrite question ends the command before the password prompt, so no password
    // is queued in the first round.
    void encryptOverwriteQuestion()
    {
        FileFixture f;
        write(f.path(QStringLiteral("a.txt")), "text");
        write(f.path(QStringLiteral("a.crpfls")), "old container");
        f.prompts.answerDialog(choose(f.path(QStringLiteral("a.txt"))));
        f.prompts.answerDialog(choose(f.path(QStringLiteral("a.crpfls"))));
        f.prompts.answerMessage(1); // "Нет"
        f.window->N10CriptClick();
        const ScriptedPrompts::Shown &question = f.prompts.shown().last();
        // This question names the container by file name only, while the decrypt question below
        // uses the full path.
        QCOMPARE(question.text, QStringLiteral("Файл: a.crpfls существует. Перезаписать?"));
        QCOMPARE(question.caption, QStringLiteral("Внимание"));
        QCOMPARE(question.buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
        QCOMPARE(readAll(f.path(QStringLiteral("a.crpfls"))), QByteArray("old container"));

        f.prompts.clear();
        f.prompts.answerDialog(choose(f.path(QStringLiteral("a.txt"))));
        f.prompts.answerDialog(choose(f.path(QStringLiteral("a.crpfls"))));
        // The answers are "Да" to overwrite, then the password, then the report.
        f.prompts.answerMessage(0);
        f.answerPassword(QStringLiteral("pw"));
        f.prompts.answerMessage(0);
        f.window->N10CriptClick();
        f.waitForReport(QStringLiteral("Файл: ") + f.path(QStringLiteral("a.crpfls")) +
                        QStringLiteral(" зашифрован."));
        // The rewritten file begins with the file container's tag instead of the old text.
        QVERIFY(readAll(f.path(QStringLiteral("a.crpfls"))).startsWith("CRPFLSv31"));
    }

    void decryptOverwriteQuestion()
    {
        FileFixture f;
        write(f.path(QStringLiteral("a.txt")), "secret text");
        f.encrypt(f.path(QStringLiteral("a.txt")), f.path(QStringLiteral("a.crpfls")));
        f.waitForReport(QStringLiteral("Файл: ") + f.path(QStringLiteral("a.crpfls")) +
                        QStringLiteral(" зашифрован."));
        write(f.path(QStringLiteral("a.txt")), "kept");

        // "Нет" shows the dialog again; "Прервать" ends with nothing written.
        f.prompts.clear();
        f.prompts.answerDialog(choose(f.path(QStringLiteral("a.crpfls"))));
        f.answerPassword(QStringLiteral("pw"));
        f.prompts.answerDialog(choose(f.path(QStringLiteral("a.txt"))));
        // "Нет" brings the save dialog back, so a second name answer is queued before "Прервать".
        f.prompts.answerMessage(1);
        f.prompts.answerDialog(choose(f.path(QStringLiteral("a.txt"))));
        f.prompts.answerMessage(2);
        f.window->N11DeCriptClick();
        QVERIFY(f.prompts.allAnswered());
        const ScriptedPrompts::Shown &question = f.prompts.shown().last();
        QCOMPARE(question.text, QStringLiteral("Файл: ") + f.path(QStringLiteral("a.txt")) +
                                    QStringLiteral(" существует! Перезаписать?"));
        QCOMPARE(question.buttons,
                 (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Прервать")}));
        QCOMPARE(readAll(f.path(QStringLiteral("a.txt"))), QByteArray("kept"));

        // "Да" replaces it.
        f.prompts.answerDialog(choose(f.path(QStringLiteral("a.crpfls"))));
        f.answerPassword(QStringLiteral("pw"));
        f.prompts.answerDialog(choose(f.path(QStringLiteral("a.txt"))));
        f.prompts.answerMessage(0);
        // Two message answers are queued: "Да" to overwrite, then the report.
        f.prompts.answerMessage(0);
        f.window->N11DeCriptClick();
        f.waitForReport(QStringLiteral("Файл: ") + f.path(QStringLiteral("a.txt")) +
                        QStringLiteral(" расшифрован."));
        QCOMPARE(readAll(f.path(QStringLiteral("a.txt"))), QByteArray("secret text"));
    }

    // A wrong password is refused without writing a.txt. A file whose tag is the document one
    // instead of the file container one is refused with an error icon.
    void decryptRefusals()
    {
        FileFixture f;
        write(f.path(QStringLiteral("a.txt")), "secret");
        f.encrypt(f.path(QStringLiteral("a.txt")), f.path(QStringLiteral("a.crpfls")));
        f.waitForReport(QStringLiteral("Файл: ") + f.path(QStringLiteral("a.crpfls")) +
                        QStringLiteral(" зашифрован."));
        QFile::remove(f.path(QStringLiteral("a.txt")));

        f.prompts.clear();
        f.prompts.answerDialog(choose(f.path(QStringLiteral("a.crpfls"))));
        f.answerPassword(QStringLiteral("wrong"));
        f.prompts.answerMessage(0);
        f.window->N11DeCriptClick();
        QCOMPARE(f.prompts.shownTexts().last(), QStringLiteral("Не верный пароль."));
        QCOMPARE(f.files(), QStringList{QStringLiteral("a.crpfls")});

        write(f.path(QStringLiteral("doc.rtfcrp")), "CRPDOCv35 and the rest of a document");
        // No password answer is queued, because the tag check refuses this file before any
        // password prompt.
        f.prompts.answerDialog(choose(f.path(QStringLiteral("doc.rtfcrp"))));
        f.prompts.answerMessage(0);
        f.window->N11DeCriptClick();
        QCOMPARE(f.prompts.shownTexts().last(),
                 QStringLiteral("Файл: doc.rtfcrp не зашифрован этой программой."));
        QCOMPARE(f.prompts.shown().last().icon, MessageIcon::Error);
    }

    // A source that shrinks under the transfer fails it: reported, the pane reset, nothing left.
    void aFailingTransferLeavesNothing()
    {
        FileFixture f;
        // 4 << 20 is 4194304 bytes, enough that the transfer reports progress before it ends,
        // which gives the test time to shrink the source.
        write(f.path(QStringLiteral("big.bin")), QByteArray(4 << 20, 'x'));
        f.prompts.answerDialog(choose(f.path(QStringLiteral("big.bin"))));
        f.prompts.answerDialog(choose(f.path(QStringLiteral("big.crpfls"))));
        f.answerPassword(QStringLiteral("pw"));
        f.prompts.answerMessage(0);
        f.window->N10CriptClick();
        // The worker waits for the first progress step to be delivered; the file shrinks first.
        QVERIFY(QFile::resize(f.path(QStringLiteral("big.bin")), 100));
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->transferRunning(), 20000);
        QCOMPARE(f.prompts.shownTexts().last(), QStringLiteral("Ошибка ввода/вывода"));
        QVERIFY(!f.prompts.shown().last().details.isEmpty());
        QVERIFY(f.window->statusPanes->RzPrgrStat1->isHidden());
        // Only the source remains, so the partial container must not survive the failure.
        QCOMPARE(f.files(), QStringList{QStringLiteral("big.bin")});
    }

    // A file container opened as a document, by its name or by its tag under another name, from
    // the command line or the open dialog, goes to "Расшифровать файл" with the container chosen.
    void aContainerOpenedAsADocumentIsDecrypted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("commandLine");
        QTest::newRow("command line, .crpfls") << QStringLiteral("a.crpfls") << true;
        QTest::newRow("command line, by tag") << QStringLiteral("a.bin") << true;
        QTest::newRow("open dialog, by tag") << QStringLiteral("a.rtfcrp") << false;
    }
    void aContainerOpenedAsADocumentIsDecrypted()
    {
        QFETCH(QString, name);
        QFETCH(bool, commandLine);
        FileFixture f;
        write(f.path(QStringLiteral("a.txt")), "secret text");
        f.encrypt(f.path(QStringLiteral("a.txt")), f.path(QStringLiteral("a.crpfls")));
        f.waitForReport(QStringLiteral("Файл: ") + f.path(QStringLiteral("a.crpfls")) +
                        QStringLiteral(" зашифрован."));
        QFile::remove(f.path(QStringLiteral("a.txt")));
        // Renaming keeps the bytes, so under a.bin or a.rtfcrp only the tag marks the file as a
        // container.
        if (name != QStringLiteral("a.crpfls"))
            QVERIFY(QFile::rename(f.path(QStringLiteral("a.crpfls")), f.path(name)));
        const QString container = f.path(name);

        f.prompts.clear();
        if (!commandLine)
            f.prompts.answerFile(FileDialogAnswer{container, 1});
        f.answerPassword(QStringLiteral("pw"));
        QString proposed;
        // No source dialog is queued, because the container that was opened is used as the source
        // and the password comes first.
        f.prompts.answerDialog(choose(QString(), [&](TDlgFileUniver &save) { proposed = save.FileName; }));
        f.prompts.answerMessage(0);
        if (commandLine) {
            // start is called again with the container as its argument, as a command line would
            // pass it.
            f.start({container}, false);
            f.window->show();
        } else {
            f.window->workflows().OpenFile(QString());
        }
        f.waitForReport(QStringLiteral("Файл: ") + f.path(QStringLiteral("a.txt")) +
                        QStringLiteral(" расшифрован."));
        QCOMPARE(proposed, f.path(QStringLiteral("a.txt")));
        QCOMPARE(readAll(f.path(QStringLiteral("a.txt"))), QByteArray("secret text"));
        // No edit window is left, because the container is decrypted instead of being opened as a
        // document.
        QCOMPARE(f.window->editWindowCount(), 0);
        QVERIFY(f.prompts.allAnswered());
    }

    void closingDuringATransferAsks()
    {
        FileFixture f;
        // 8 << 20 is 8388608 bytes, so the transfer is still running when closing is tried.
        write(f.path(QStringLiteral("big.bin")), QByteArray(8 << 20, 'y'));
        f.prompts.answerDialog(choose(f.path(QStringLiteral("big.bin"))));
        f.prompts.answerDialog(choose(f.path(QStringLiteral("big.crpfls"))));
        f.answerPassword(QStringLiteral("pw"));
        // No report answer is queued, because the transfer is stopped before it ends.
        f.window->N10CriptClick();
        QVERIFY(f.window->transferRunning());

        f.prompts.answerMessage(1); // "Нет": the program stays
        QVERIFY(!f.window->close());
        const ScriptedPrompts::Shown &question = f.prompts.shown().last();
        QCOMPARE(question.text, QStringLiteral("Идёт шифрование или расшифровка файла. Прервать и выйти?"));
        // The default button is "Нет", so the plain confirm key keeps the program running.
        QCOMPARE(question.defaultButton, 1);
        QVERIFY(f.window->transferRunning());

        f.prompts.answerMessage(0); // "Да": stopped, nothing left behind
        QVERIFY(f.window->close());
        QVERIFY(!f.window->transferRunning());
        // After the window is destroyed the check polls, because the partial container may be
        // removed only after the window is gone.
        f.window.reset();
        QTRY_COMPARE_WITH_TIMEOUT(f.files(), QStringList{QStringLiteral("big.bin")}, 20000);
    }
};

QTEST_MAIN(TestFileCommandsGui)
#include "test_file_commands_gui.moc"
