// The autosave as the main window runs it: copies of unsaved documents, encrypted to the recovery
// key, gone once the document is saved or given up, and offered back after a crash.
#include "shell_fixture.h"

#include "age/age_keys.h"
#include "dialogs/recovery_dialog.h"
#include "document/doc_container.h"
#include "platform/codepage.h"
#include "recovery/recovery_keys.h"
#include "recovery/recovery_service.h"
#include "shell/document_recovery.h"
#include "shell/document_workflows.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMdiArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUuid>

#include <optional>

namespace {

// The secret store of a test: the key it was given, or none at all.
class MemoryKeyStore : public RecoveryKeyStore
{
public:
    explicit MemoryKeyStore(std::optional<QByteArray> identity) : m_identity(std::move(identity)) {}

    void fetch() override
    {
        QTimer::singleShot(0, this, [this] {
            if (m_identity)
                emit identityReady(*m_identity);
            else
                emit unavailable(QStringLiteral("no secret store"));
        });
    }

private:
    std::optional<QByteArray> m_identity;
};

class RecoveryFixture : public ShellFixture
{
public:
    RecoveryFixture() : identity(AgeIdentity::generate()->toString()) {}
    // The program lets its lock go before its folder is removed.
    ~RecoveryFixture() { window.reset(); }

    // The program as it starts: the main window, then the autosave with its key (or none).
    TFmViewText &startProgram(bool keyStore = true)
    {
        start({}, false);
        window->startRecovery(std::make_unique<MemoryKeyStore>(keyStore ? std::optional(identity) : std::nullopt),
                              folder());
        // The store answers on the event loop; the leftovers are offered then.
        QSignalSpy ready(&service(), &RecoveryService::ready);
        QSignalSpy unavailable(&service(), &RecoveryService::unavailable);
        (void)QTest::qWaitFor([&] { return ready.count() + unavailable.count() > 0; }, 5000);
        return *window;
    }

    RecoveryService &service()
    {
        if (!window->recovery())
            window->startRecovery(std::make_unique<MemoryKeyStore>(std::nullopt), folder());
        return window->recovery()->service();
    }

    QString folder() const { return m_files.filePath(QStringLiteral("recovery")); }
    QString path(const QString &name) const { return m_files.filePath(name); }

    QStringList recoveryFiles() const
    {
        QStringList files;
        QDirIterator it(folder(), {QStringLiteral("*.age")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    // Autosaves every changed document and waits until the copies are on the disk.
    void autosave()
    {
        service().autosaveNow();
        // The slices of the snapshots run on the event loop, the writes on the worker.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        QTest::qWait(50);
        service().waitForWrites();
        QCoreApplication::processEvents();
    }

    // What a program killed at this moment leaves: its copies in a folder no running program
    // holds. The window then goes without asking anything, as a killed program does.
    void crash()
    {
        const QString leftover = folder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir().mkpath(leftover);
        for (const QString &file : recoveryFiles())
            QFile::copy(file, leftover + QLatin1Char('/') + QFileInfo(file).fileName());
        window.reset();
    }

    // A program with one new, typed-into document, killed after its autosave.
    void crashWithAnUnsavedDocument()
    {
        startProgram();
        window->workflows().ActNewFileExecute();
        ShellFixture::type(window->activeEditWindow(), QStringLiteral("text"));
        autosave();
        crash();
    }

    // The recovery dialog answered with a choice (every row checked, as it opens); listed gets
    // the names it showed.
    void answerRecovery(RecoveryDialog::Choice choice, QStringList *listed = nullptr)
    {
        prompts.answerDialog([choice, listed](QDialog &dialog) {
            auto &recovery = static_cast<RecoveryDialog &>(dialog);
            if (listed)
                for (int row = 0; row < recovery.list()->topLevelItemCount(); ++row)
                    listed->append(recovery.list()->topLevelItem(row)->text(0));
            return int(choice);
        });
    }

    TFmEditWindow *windowNamed(const QString &name) const
    {
        for (TFmEditWindow *edit : window->editWindows())
            if (edit->NameFile == name)
                return edit;
        return nullptr;
    }

    // An encrypted document on the disk, opened as the user opens one.
    TFmEditWindow *openContainer(const QString &name, const QString &text, const QString &password)
    {
        DocWriteRequest request;
        request.passphrase = CodePage::passphraseBytes(password, CodePage::ansi());
        request.style.Type_Doc = TType_doc::Crp;
        const QByteArray payload = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}}\\f0\\fs24 " +
                                   text.toLatin1() + "\\par}";
        request.payload = payload;
        request.codePage = CodePage::ansi();
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        writeDocContainer(out, request);
        QFile file(path(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        answerPassword(password);
        window->workflows().OpenFile(path(name));
        return windowNamed(path(name));
    }

    QByteArray identity;

private:
    QTemporaryDir m_files;
};

bool containsText(const QByteArray &bytes, const QString &text)
{
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes.contains(text.toUtf8()) || bytes.contains(utf16) ||
           bytes.contains(CodePage::fromUnicode(text, CodePage::ansi()));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDocumentRecovery : public QObject
{
    Q_OBJECT

private slots:
    void documentsComeBackAfterACrashAsTheyWere()
    {
        RecoveryFixture f;
        f.startProgram();
        f.window->workflows().ActNewFileExecute();
        TFmEditWindow *untitled = f.window->activeEditWindow();
        ShellFixture::type(untitled, QStringLiteral("Черновик без имени"));
        untitled->RzRichEdit1->selectAll();
        ReportedCharFormat bold = untitled->RzRichEdit1->selectionCharFormat();
        bold.style |= FontStyle::Bold;
        untitled->RzRichEdit1->setSelectionCharFormat(bold);
        TFmEditWindow *secret = f.openContainer(QStringLiteral("secret.rtfcrp"), QStringLiteral("Secret start"),
                                                QStringLiteral("пароль 1"));
        QVERIFY(secret);
        secret->RzRichEdit1->moveCursor(QTextCursor::End);
        ShellFixture::type(secret, QStringLiteral(" и ещё строка"));
        const QByteArray untitledContent = untitled->RzRichEdit1->saveToData(CodePage::ansi());
        const QByteArray secretContent = secret->RzRichEdit1->saveToData(CodePage::ansi());

        f.autosave();
        const QStringList copies = f.recoveryFiles();
        QCOMPARE(copies.size(), 2);
        for (const QString &copy : copies) {
            const QByteArray bytes = fileBytes(copy);
            QVERIFY(bytes.startsWith("age-encryption.org/v1\n-> X25519 "));
            for (const QString &secretText : {QStringLiteral("Черновик"), QStringLiteral("ещё строка"),
                                              QStringLiteral("Secret start"), QStringLiteral("пароль 1")})
                QVERIFY2(!containsText(bytes, secretText), qPrintable(secretText));
        }

        f.crash();
        QStringList listed;
        f.answerRecovery(RecoveryDialog::Restore, &listed);
        f.startProgram();
        QVERIFY(f.prompts.allAnswered());
        listed.sort();
        QCOMPARE(listed, (QStringList{QStringLiteral("secret.rtfcrp"), QStringLiteral("Без имени~1")}));

        TFmEditWindow *restored = f.windowNamed(QStringLiteral("Без имени~1"));
        QVERIFY(restored);
        QCOMPARE(restored->Doc_N, 1);
        QCOMPARE(restored->windowTitle(), QStringLiteral("Без имени~1"));
        QVERIFY(restored->RzRichEdit1->isModified());
        QCOMPARE(restored->RzRichEdit1->saveToData(CodePage::ansi()), untitledContent);
        QVERIFY(restored->RzRichEdit1->selectionCharFormat().style & FontStyle::Bold);

        TFmEditWindow *reopened = f.windowNamed(f.path(QStringLiteral("secret.rtfcrp")));
        QVERIFY(reopened);
        QVERIFY(reopened->RzRichEdit1->isModified());
        QCOMPARE(reopened->KeyPass, QStringLiteral("пароль 1"));
        QCOMPARE(reopened->Type_Doc, TType_doc::Crp);
        QCOMPARE(reopened->RzRichEdit1->saveToData(CodePage::ansi()), secretContent);

        // Save writes the container where it was, under the password it had.
        f.window->mdiArea->setActiveSubWindow(reopened);
        QVERIFY(f.window->actions.ActSaveFile->isEnabled());
        f.window->workflows().SaveFileExist(*reopened);
        QFile saved(f.path(QStringLiteral("secret.rtfcrp")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const DocReadResult read =
            readDocContainer(saved, CodePage::passphraseBytes(QStringLiteral("пароль 1"), CodePage::ansi()),
                             CodePage::ansi());
        QCOMPARE(read.status, DocReadStatus::Ok);
        QCOMPARE(read.content.payload, secretContent);
        // Its copy went with the save; the untitled one's stays.
        f.service().waitForWrites();
        QCOMPARE(f.recoveryFiles().size(), 1);
    }

    void theChoiceDecidesWhatBecomesOfTheCopies_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("confirmDelete");
        QTest::addColumn<int>("copiesAfter");
        QTest::addColumn<bool>("offeredAgain");
        QTest::newRow("later") << int(RecoveryDialog::Later) << false << 1 << true;
        QTest::newRow("delete") << int(RecoveryDialog::Delete) << true << 0 << false;
    }
    void theChoiceDecidesWhatBecomesOfTheCopies()
    {
        QFETCH(int, choice);
        QFETCH(bool, confirmDelete);
        QFETCH(int, copiesAfter);
        QFETCH(bool, offeredAgain);
        RecoveryFixture f;
        f.crashWithAnUnsavedDocument();

        f.answerRecovery(RecoveryDialog::Choice(choice));
        if (confirmDelete)
            f.prompts.answerMessage(0);
        f.startProgram();
        QVERIFY(f.prompts.allAnswered());
        QVERIFY(f.window->editWindows().isEmpty());
        QCOMPARE(f.recoveryFiles().size(), copiesAfter);

        // The next start offers what is left, and only that.
        f.window.reset();
        if (offeredAgain)
            f.answerRecovery(RecoveryDialog::Later);
        f.startProgram();
        QVERIFY(f.prompts.allAnswered());
    }

    void deleteAsksFirstAndNoGoesBackToTheList()
    {
        RecoveryFixture f;
        f.crashWithAnUnsavedDocument();

        f.answerRecovery(RecoveryDialog::Delete);
        f.prompts.answerMessage(1); // "Нет"
        f.answerRecovery(RecoveryDialog::Later);
        f.startProgram();
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.prompts.shown().at(1).text,
                 QStringLiteral("Удалить отмеченные копии? Несохранённые изменения в них будут потеряны."));
        QCOMPARE(f.recoveryFiles().size(), 1);
    }

    void aCopyGoesWithTheDocument_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed, answering no") << QStringLiteral("close");
        QTest::newRow("undone to what was saved") << QStringLiteral("undo");
        QTest::newRow("autosave switched off") << QStringLiteral("off");
        QTest::newRow("normal exit") << QStringLiteral("exit");
    }
    void aCopyGoesWithTheDocument()
    {
        QFETCH(QString, how);
        RecoveryFixture f;
        f.startProgram();
        TFmEditWindow *edit = f.openContainer(QStringLiteral("doc.rtfcrp"), QStringLiteral("Saved"),
                                              QStringLiteral("pw"));
        ShellFixture::type(edit, QStringLiteral("changed"));
        f.autosave();
        QCOMPARE(f.recoveryFiles().size(), 1);

        if (how == QStringLiteral("close")) {
            f.prompts.answerMessage(1); // "Нет"
            QVERIFY(edit->close());
        } else if (how == QStringLiteral("undo")) {
            edit->RzRichEdit1->undo();
            QVERIFY(!edit->RzRichEdit1->isModified());
        } else if (how == QStringLiteral("off")) {
            f.window->AutosaveOn->setChecked(false);
            QCOMPARE(f.store()->value(SettingsStore::Keys::AutosaveEnabled).toBool(), false);
            ShellFixture::type(edit, QStringLiteral(" more"));
            f.autosave();
        } else {
            f.prompts.answerMessage(1); // "Нет"
            QVERIFY(f.window->close());
            QVERIFY(QDir(f.folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.service().waitForWrites();
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.recoveryFiles(), QStringList());
    }

    void withoutASecretStoreNothingIsWrittenAndTheUserIsTold()
    {
        RecoveryFixture f;
        f.startProgram(false);
        QVERIFY(f.window->statusPanes->RzNotice->isVisibleTo(f.window.get()));
        QCOMPARE(f.window->statusPanes->RzNotice->text(),
                 QStringLiteral("Автосохранение недоступно: нет хранилища ключей"));
        f.window->workflows().ActNewFileExecute();
        ShellFixture::type(f.window->activeEditWindow(), QStringLiteral("never on the disk"));
        f.autosave();
        QVERIFY(!QFileInfo::exists(f.folder()));
    }

    void theIntervalTimesTheCopy()
    {
        RecoveryFixture f;
        f.store()->setValue(SettingsStore::Keys::AutosaveInterval, 1);
        f.startProgram();
        QCOMPARE(f.service().intervalSeconds(), 1);
        f.window->workflows().ActNewFileExecute();
        QSignalSpy autosaved(&f.service(), &RecoveryService::autosaved);
        ShellFixture::type(f.window->activeEditWindow(), QStringLiteral("typed"));
        QVERIFY(autosaved.wait(10000));
        QCOMPARE(f.recoveryFiles().size(), 1);
        // The menu shows the interval it was given, checked.
        const QAction *checked = nullptr;
        for (QAction *item : f.window->MenuAutosave->actions())
            if (item->isCheckable() && item->isChecked() && item != f.window->AutosaveOn)
                checked = item;
        QVERIFY(checked);
        QCOMPARE(checked->text(), QStringLiteral("Каждые 1 с"));
    }
};

QTEST_MAIN(TestDocumentRecovery)
#include "test_document_recovery.moc"
