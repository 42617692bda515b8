// What a save does to the file on the disk: the backup of a save in place, the mode, the owner
// and the links of the file replaced, and the cause a failed save names.
#include "shell_fixture.h"

#include "document/doc_container.h"
#include "platform/codepage.h"
#include "platform/verified_write.h"
#include "shell/document_workflows.h"
#include "support/file_size_limit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString Password = QStringLiteral("pw");
const QByteArray SimpleRtf = QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fnil\\fcharset204 "
                                               "Tahoma;}}\\f0\\fs24 plain \\b bold\\b0\\par}");
const QByteArray EarlierBackup = QByteArrayLiteral("an earlier backup");

QString cause(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray container(const QByteArray &payload)
{
    DocWriteRequest request;
    request.passphrase = CodePage::passphraseBytes(Password, CodePage::ansi());
    request.payload = payload;
    request.codePage = CodePage::ansi();
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    writeDocContainer(out, request);
    return bytes;
}

// What the container at path holds, read with the password.
QByteArray payloadOf(const QString &path)
{
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    return readDocContainer(in, CodePage::passphraseBytes(Password, CodePage::ansi()), CodePage::ansi())
        .content.payload;
}

#ifdef Q_OS_UNIX
struct stat statOf(const QString &path)
{
    struct stat info
    {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}
#endif

// A main window with a folder of documents; one container, doc.rtfcrp, opened and edited.
class SaveFixture : public DocumentFolderFixture
{
public:
    QStringList files(const QString &folder = QString()) const
    {
        return QDir(path(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Opens the file (a container, or plain) and types into it, ready for Save.
    void openAndEdit(const QString &file, bool encrypted = true)
    {
        if (encrypted)
            answerPassword(Password);
        docs().OpenFile(file);
        type(window->activeEditWindow(), QStringLiteral("edited "));
    }

    bool modified() const { return window->activeEditWindow()->RzRichEdit1->isModified(); }
};

} // namespace

Q_DECLARE_METATYPE(VerifiedWrite::Step)

class TestDocumentSave : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VerifiedWrite::setStepFaultForTesting(std::nullopt); }

    // Whatever step of a save in place fails, the document stays at its name and the earlier
    // backup stays as it was; the message names the system's cause.
    void aFailedSaveInPlaceKeepsTheFileAndTheBackup_data()
    {
        using Step = VerifiedWrite::Step;
        QTest::addColumn<Step>("step");
        QTest::addColumn<int>("error");
        QTest::newRow("no space while writing") << Step::Write << ENOSPC;
        QTest::newRow("read-only filesystem") << Step::Create << EROFS;
        QTest::newRow("permission denied") << Step::Create << EACCES;
        QTest::newRow("quota exceeded") << Step::Write << EDQUOT;
        QTest::newRow("input/output error at the sync") << Step::Sync << EIO;
        QTest::newRow("keeping the previous file") << Step::Backup << ENOSPC;
        QTest::newRow("replacing the file") << Step::Replace << EIO;
        QTest::newRow("replacing the backup") << Step::Rotate << EACCES;
    }
    void aFailedSaveInPlaceKeepsTheFileAndTheBackup()
    {
        QFETCH(VerifiedWrite::Step, step);
        QFETCH(int, error);
        SaveFixture f;
        const QByteArray original = container(SimpleRtf);
        const QString file = f.writeFile(QStringLiteral("doc.rtfcrp"), original);
        f.writeFile(QStringLiteral("doc.bakcrp"), EarlierBackup);
        const QStringList before = f.files();
        f.openAndEdit(file);

        VerifiedWrite::setStepFaultForTesting(VerifiedWrite::StepFault{step, error, 100});
        f.prompts.answerMessage(0);
        f.docs().ActSaveFileExecute();
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.prompts.shownTexts().last(), QStringLiteral("Ошибка ввода/вывода в файл: ") + file);
        const QString details = f.prompts.shown().last().details;
        QVERIFY2(details.contains(cause(error)), qPrintable(details));
        QVERIFY(f.modified());
        QCOMPARE(f.readFile(QStringLiteral("doc.rtfcrp")), original);
        QCOMPARE(f.readFile(QStringLiteral("doc.bakcrp")), EarlierBackup);
        QCOMPARE(f.files(), before);

        // The same save without the fault: the previous file becomes the backup.
        VerifiedWrite::setStepFaultForTesting(std::nullopt);
        f.docs().ActSaveFileExecute();
        QVERIFY(!f.modified());
        QCOMPARE(f.readFile(QStringLiteral("doc.bakcrp")), original);
        QVERIFY(payloadOf(file).contains("edited "));
        QCOMPARE(f.files(), before);
    }

#ifdef Q_OS_UNIX
    // A write the system cuts short (here at a file size limit, as a full disk cuts it) is named
    // by the system's own words, in a save in place and in Save As alike.
    void aShortWriteNamesTheSystemsCause()
    {
        SaveFixture f;
        const QByteArray original = container(SimpleRtf);
        const QString file = f.writeFile(QStringLiteral("doc.rtfcrp"), original);
        f.openAndEdit(file);
        f.prompts.answerMessage(0);
        {
            const FileSizeLimit limit(64);
            f.docs().ActSaveFileExecute();
        }
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.prompts.shown().last().details, cause(EFBIG));
        QCOMPARE(f.readFile(QStringLiteral("doc.rtfcrp")), original);
        QVERIFY(f.modified());
    }

    // The backup is made of the real file in its folder and the new content lands there; the
    // links stay links.
    void savingThroughALinkChainSavesTheRealFile()
    {
        SaveFixture f;
        QVERIFY(QDir(f.path(QString())).mkdir(QStringLiteral("real")));
        const QByteArray original = container(SimpleRtf);
        const QString real = f.writeFile(QStringLiteral("real/doc.rtfcrp"), original);
        QVERIFY(QFile::link(QStringLiteral("real/doc.rtfcrp"), f.path(QStringLiteral("e2.rtfcrp"))));
        QVERIFY(QFile::link(f.path(QStringLiteral("e2.rtfcrp")), f.path(QStringLiteral("e1.rtfcrp"))));
        f.openAndEdit(f.path(QStringLiteral("e1.rtfcrp")));
        f.docs().ActSaveFileExecute();
        QVERIFY(!f.modified());
        QVERIFY(QFileInfo(f.path(QStringLiteral("e1.rtfcrp"))).isSymLink());
        QVERIFY(QFileInfo(f.path(QStringLiteral("e2.rtfcrp"))).isSymLink());
        QVERIFY(payloadOf(real).contains("edited "));
        QCOMPARE(f.readFile(QStringLiteral("real/doc.bakcrp")), original);
        QCOMPARE(f.files(), (QStringList{QStringLiteral("e1.rtfcrp"), QStringLiteral("e2.rtfcrp")}));
    }

    // Plain Save As over a file reached through two links writes the real file.
    void plainSaveFollowsTheWholeChain()
    {
        SaveFixture f;
        QVERIFY(QDir(f.path(QString())).mkdir(QStringLiteral("real")));
        const QString real = f.writeFile(QStringLiteral("real/e.rtf"), SimpleRtf);
        QVERIFY(QFile::link(QStringLiteral("real/e.rtf"), f.path(QStringLiteral("e2.rtf"))));
        QVERIFY(QFile::link(f.path(QStringLiteral("e2.rtf")), f.path(QStringLiteral("e1.rtf"))));
        f.openAndEdit(f.path(QStringLiteral("e1.rtf")), false);
        f.prompts.answerFile(FileDialogAnswer{f.path(QStringLiteral("e1")), 3});
        f.prompts.answerMessage(0); // overwrite: "Да"
        f.docs().ActSaveFileExecute();
        QVERIFY(f.prompts.allAnswered());
        QVERIFY(!f.modified());
        QVERIFY(QFileInfo(f.path(QStringLiteral("e1.rtf"))).isSymLink());
        QVERIFY(QFileInfo(f.path(QStringLiteral("e2.rtf"))).isSymLink());
        QVERIFY(f.readFile(QStringLiteral("real/e.rtf")).contains("edited "));
    }

    // Opening a file and saving it keeps its mode; a read-only file stays read-only (the
    // superuser may replace it); a new file gets what the umask leaves.
    void savingKeepsTheMode_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<int>("mode");
        QTest::newRow("container 0640") << true << 0640;
        QTest::newRow("container 0600") << true << 0600;
        QTest::newRow("plain 0640") << false << 0640;
        QTest::newRow("plain 0444") << false << 0444;
    }
    void savingKeepsTheMode()
    {
        QFETCH(bool, encrypted);
        QFETCH(int, mode);
        if (!(mode & 0200) && ::geteuid() != 0)
            QSKIP("only the superuser writes over a read-only file");
        SaveFixture f;
        const QString name = encrypted ? QStringLiteral("doc.rtfcrp") : QStringLiteral("doc.rtf");
        const QString file = f.writeFile(name, encrypted ? container(SimpleRtf) : SimpleRtf);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
        f.openAndEdit(file, encrypted);
        if (!encrypted) {
            f.prompts.answerFile(FileDialogAnswer{f.path(QStringLiteral("doc")), 3});
            f.prompts.answerMessage(0); // overwrite: "Да"
        }
        f.docs().ActSaveFileExecute();
        QVERIFY(f.prompts.allAnswered());
        QVERIFY(!f.modified());
        QCOMPARE(statOf(file).st_mode & 07777, mode_t(mode));
        if (encrypted)
            QCOMPARE(statOf(f.path(QStringLiteral("doc.bakcrp"))).st_mode & 07777, mode_t(mode));
    }

    void aNewFileFollowsTheUmask()
    {
        SaveFixture f;
        f.window->actions.ActOnOffCript->trigger(); // plain documents
        f.docs().ActNewFileExecute();
        ShellFixture::type(f.window->activeEditWindow(), QStringLiteral("text"));
        f.prompts.answerFile(FileDialogAnswer{f.path(QStringLiteral("new")), 3});
        const mode_t previous = ::umask(077);
        f.docs().ActSaveAsExecute();
        ::umask(previous);
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(statOf(f.path(QStringLiteral("new.rtf"))).st_mode & 07777, mode_t(0600));
    }

    // A save in place keeps the owner and group of a file owned by someone else.
    void savingKeepsTheOwner()
    {
        if (::geteuid() != 0)
            QSKIP("only the superuser may give a file to someone else");
        SaveFixture f;
        const QString file = f.writeFile(QStringLiteral("doc.rtfcrp"), container(SimpleRtf));
        QCOMPARE(::chown(QFile::encodeName(file).constData(), 4242, 4343), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        f.openAndEdit(file);
        f.docs().ActSaveFileExecute();
        QVERIFY(!f.modified());
        const struct stat info = statOf(file);
        QCOMPARE(info.st_uid, uid_t(4242));
        QCOMPARE(info.st_gid, gid_t(4343));
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    }
#endif
};

QTEST_MAIN(TestDocumentSave)
#include "test_document_save.moc"
