// age documents in the editor: the passphrase checked on a worker behind a progress that can
// be cancelled, work factors the computer cannot afford refused before anything is asked, and
// documents encrypted to a key opened with a key file and saved back to that key.

#include "shell_fixture.h"

#include "age/age_file.h"
#include "shell/document_workflows.h"

#include <QBuffer>
#include <QFile>

namespace {

const QString Progress = QStringLiteral("Проверка пароля…");
const QString KeyMessage = QStringLiteral("Документ зашифрован ключом age, а не паролем.");

QByteArray sealed(const QByteArray &plain, const AgeEncryptRequest &request)
{
    QByteArray input = plain;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (encryptAge(in, out, request).status != AgeStatus::Ok)
        qFatal("cannot encrypt a fixture");
    return bytes;
}

class AgeFixture : public DocumentFolderFixture
{
public:
    QList<ScriptedPrompts::Kind> kinds() const
    {
        QList<ScriptedPrompts::Kind> kinds;
        for (const auto &shown : prompts.shown())
            kinds.append(shown.kind);
        return kinds;
    }
};

using Kind = ScriptedPrompts::Kind;

} // namespace

class TestAgeDocuments : public QObject
{
    Q_OBJECT

private slots:
    // The check runs while the progress is up (it has not ended when the progress comes), a
    // wrong password brings the message and another check.
    void passwordCheckedBehindProgress()
    {
        AgeFixture f;
        AgeEncryptRequest request;
        request.passphrase = QStringLiteral("пароль").toUtf8();
        request.workFactor = 18;
        const QString file = f.writeFile(QStringLiteral("doc.age"), sealed("Текст", request));
        f.answerPassword(QStringLiteral("не тот"));
        f.prompts.answerMessage(0);
        f.answerPassword(QStringLiteral("пароль"));
        f.docs().OpenFile(file);
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.kinds(),
                 (QList<Kind>{Kind::Dialog, Kind::Progress, Kind::Message, Kind::Dialog, Kind::Progress}));
        QCOMPARE(f.prompts.shown()[1].text, Progress);
        QVERIFY(!f.prompts.shown()[1].workDoneBeforeWaiting);
        QCOMPARE(f.prompts.shown()[2].text, QStringLiteral("Не верный пароль."));
        QCOMPARE(f.activeText(), QStringLiteral("Текст"));
        QVERIFY(f.active()->AgeDocument);
        QCOMPARE(f.active()->KeyPass, QStringLiteral("пароль"));
    }

    // Cancelled, the open ends there: no window, no message.
    void cancelledCheck()
    {
        AgeFixture f;
        AgeEncryptRequest request;
        request.passphrase = QByteArray("pw");
        request.workFactor = 18;
        const QString file = f.writeFile(QStringLiteral("doc.age"), sealed("x", request));
        f.answerPassword(QStringLiteral("pw"));
        f.prompts.answerProgress(false);
        f.docs().OpenFile(file);
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.kinds(), (QList<Kind>{Kind::Dialog, Kind::Progress}));
        QCOMPARE(f.active(), nullptr);
    }

    void workFactorRefused_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QByteArray>("factor");
        QTest::addColumn<QString>("why");
        // 2^30: 1 TiB, more than half of any computer running this test.
        QTest::newRow("more than half the memory")
            << QByteArray("AgeMaxWorkFactor=30") << QByteArray("30")
            << QStringLiteral(
                   "Для проверки пароля нужно 1048576 МБ памяти (scrypt 30), больше половины памяти "
                   "компьютера (");
        QTest::newRow("above the setting")
            << QByteArray() << QByteArray("23")
            << QStringLiteral(
                   "Трудоёмкость проверки пароля (scrypt 23) выше предела 22, заданного в настройке "
                   "AgeMaxWorkFactor.");
    }
    // Told before the password is asked, and before anything is allocated for scrypt.
    void workFactorRefused()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QByteArray, factor);
        QFETCH(QString, why);
        AgeFixture f;
        if (!setting.isEmpty())
            f.store()->setValue(QString::fromLatin1(setting.split('=')[0]), setting.split('=')[1].toInt());
        AgeEncryptRequest request;
        request.passphrase = QByteArray("pw");
        request.workFactor = 10;
        QByteArray bytes = sealed("x", request);
        const qsizetype line = bytes.indexOf("-> scrypt ");
        bytes.replace(bytes.indexOf(" 10\n", line), 4, " " + factor + '\n');
        const QString file = f.writeFile(QStringLiteral("doc.age"), bytes);
        f.prompts.answerMessage(0);
        f.docs().OpenFile(file);
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.kinds(), QList<Kind>{Kind::Message});
        QCOMPARE(f.prompts.shown()[0].text, QStringLiteral("Ошибка при открытии файла: ") + file);
        QVERIFY2(f.prompts.shown()[0].details.startsWith(why), qPrintable(f.prompts.shown()[0].details));
        QCOMPARE(f.active(), nullptr);
    }

    // No password is asked for a document encrypted to a key: the user is told and chooses a key
    // file; a wrong key or a file that holds none asks again. Saved, it stays encrypted to the key.
    void keyDocument()
    {
        AgeFixture f;
        const AgeIdentity identity = *AgeIdentity::generate();
        const AgeIdentity other = *AgeIdentity::generate();
        AgeEncryptRequest request;
        request.recipients = {identity.recipient()};
        const QString file = f.writeFile(QStringLiteral("doc.age"), sealed("По ключу", request));
        const QString key = f.writeFile(QStringLiteral("key.txt"), formatAgeIdentityFile(identity));
        const QString wrongKey = f.writeFile(QStringLiteral("other.txt"), formatAgeIdentityFile(other));
        const QString notKey = f.writeFile(QStringLiteral("notes.txt"), "just notes\n");

        for (const QString &chosen : {wrongKey, notKey, key}) {
            f.prompts.answerMessage(0);
            f.prompts.answerFile(FileDialogAnswer{chosen, 1});
            if (chosen != key)
                f.prompts.answerMessage(0);
        }
        f.docs().OpenFile(file);
        QVERIFY(f.prompts.allAnswered());
        const QStringList texts = f.prompts.shownTexts();
        QCOMPARE(texts.count(KeyMessage), 3);
        QCOMPARE(f.prompts.shown()[0].caption, QStringLiteral("Внимание"));
        QCOMPARE(f.prompts.shown()[0].buttons,
                 (QStringList{QStringLiteral("Выбрать файл ключа…"), QStringLiteral("Закрыть")}));
        QVERIFY(texts.contains(QStringLiteral("Ключ не подходит к этому документу.")));
        QVERIFY(texts.contains(QStringLiteral("Файл: notes.txt не является файлом ключа age.")));
        QVERIFY(!f.kinds().contains(Kind::Dialog)); // no password dialog
        QCOMPARE(f.activeText(), QStringLiteral("По ключу"));

        f.active()->RzRichEdit1->moveCursor(QTextCursor::End);
        ShellFixture::type(f.active(), QStringLiteral(" ещё"));
        f.docs().ActSaveFileExecute();
        QVERIFY(f.prompts.allAnswered());
        AgeDecryptKeys keys;
        keys.identities = {identity};
        const AgeFileRead read = readAgeFile(file, keys);
        QCOMPARE(read.result.status, AgeStatus::Ok);
        QVERIFY(!read.result.passphraseFile);
        // And the key opens it again with the text as saved.
        QVERIFY(f.active()->close());
        f.prompts.answerMessage(0);
        f.prompts.answerFile(FileDialogAnswer{key, 1});
        f.docs().OpenFile(file);
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.activeText(), QStringLiteral("По ключу ещё"));
    }

    // "Закрыть" ends the open without a window.
    void keyDocumentDeclined()
    {
        AgeFixture f;
        AgeEncryptRequest request;
        request.recipients = {AgeIdentity::generate()->recipient()};
        const QString file = f.writeFile(QStringLiteral("doc.age"), sealed("x", request));
        f.prompts.answerMessage(1);
        f.docs().OpenFile(file);
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.prompts.shownTexts(), QStringList{KeyMessage});
        QCOMPARE(f.active(), nullptr);
    }
};

QTEST_MAIN(TestAgeDocuments)
#include "test_age_documents.moc"
