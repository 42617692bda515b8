/*
 * Exercises VerifiedWrite::writeFile, which replaces a file with new bytes and returns an empty
 * string on success or an error text otherwise. The cases check that the previous file survives
 * any failure before the replacement and that no temporary is left beside it. They also check that
 * symbolic links, and chains of them, stay links while the file at their end changes. Names up to
 * 255 UTF-8 bytes must save, and 256 must be refused. On Unix, new files follow the umask while
 * replaced ones keep their mode and owner. A test hook injects faults and is reset after every
 * test function.
 */
#include "platform/verified_write.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, which the backup check relies on when nothing
    // was replaced.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY returns from this helper only: a failed open fails the test, but the caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

#ifdef Q_OS_UNIX
struct stat statOf(const QString &path)
{
    // lstat describes a link itself rather than its target; if the call fails, the zeroed struct
    // is returned.
    struct stat info
    {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

mode_t modeOf(const QString &path)
{
    // 07777 keeps the permission bits together with setuid, setgid and sticky, and drops the
    // file-type bits.
    return statOf(path).st_mode & 07777;
}

// Sets the process's umask for one scope.
class Umask
{
public:
    // umask returns the previous mask, which the destructor puts back so later tests see the
    // process's original value.
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};
#endif

// A file name of exactly this many bytes in UTF-8, Cyrillic letters and an extension.
QString nameOfBytes(int bytes)
{
    QString name;
    // U+0434 takes two bytes in UTF-8, so it is added while two more bytes still leave room for
    // the four of «.rtf». Single-byte «x» then fill the remainder. For 233 bytes: the letters stop
    // at 228, one «x» makes 229, and the extension brings the total to 233.
    while (name.toUtf8().size() + 2 + 4 <= bytes)
        name += QChar(0x0434);
    while (name.toUtf8().size() + 4 < bytes)
        name += QLatin1Char('x');
    return name + QStringLiteral(".rtf");
}

} // namespace

class TestVerifiedWrite : public QObject
{
    Q_OBJECT

private slots:
    // Clears any fault hook after each test function, so a hook set by one test, even a failed
    // one, does not reach the next.
    void cleanup() { VerifiedWrite::setFaultForTesting({}); }

    void replacesAndKeepsPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.rtf"));
        write(path, "old");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // No backup path is passed, so afterwards the folder must hold the document alone.
        QCOMPARE(VerifiedWrite::writeFile(path, "new content"), QString());
        QCOMPARE(read(path), QByteArray("new content"));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        // The owner-only permissions set above must carry over: no group or other bit may appear
        // on the new file.
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("doc.rtf")});
    }

    // Whatever goes wrong before the rename, the previous file is untouched and no temporary stays.
    void failuresLeaveThePreviousFile_data()
    {
        QTest::addColumn<bool>("damage");
        QTest::newRow("reported failure") << false;
        QTest::newRow("bytes changed on the disk") << true;
    }

    void failuresLeaveThePreviousFile()
    {
        QFETCH(bool, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.rtf"));
        write(path, "previous");
        // The hook gets the temporary's path. It either reports an error text, or it silently
        // overwrites the first byte with «X» (ReadWrite does not truncate) and reports nothing. In
        // the second case writeFile is expected to notice the changed bytes by itself.
        VerifiedWrite::setFaultForTesting([damage](const QString &temporary, QByteArrayView) {
            if (!damage)
                return QStringLiteral("No space left on device");
            QFile file(temporary);
            file.open(QIODevice::ReadWrite);
            file.write("X");
            return QString();
        });
        // Either way a non-empty error is expected, and the checks below find the old content and
        // no temporary.
        QVERIFY(!VerifiedWrite::writeFile(path, "replacement").isEmpty());
        QCOMPARE(read(path), QByteArray("previous"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("doc.rtf")});
    }

    void aFolderIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        // Writing over a folder must fail and leave the folder in place.
        QVERIFY(!VerifiedWrite::writeFile(dir.filePath(QStringLiteral("sub")), "x").isEmpty());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("sub"))).isDir());
    }

    void aLinkStaysALink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("real.rtf"));
        const QString link = dir.filePath(QStringLiteral("link.rtf"));
        write(target, "old");
        QVERIFY(QFile::link(target, link));
        // Saving through the link must write the target rather than replace the link with a plain
        // file.
        QCOMPARE(VerifiedWrite::writeFile(link, "saved"), QString());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(read(target), QByteArray("saved"));
    }

    // Every link of a chain stays a link; the content and the backup land beside the real file.
    void aLinkChainIsFollowedToItsEnd()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString real = dir.filePath(QStringLiteral("real/e.rtfcrp"));
        write(real, "old");
        // e2 holds a relative target, resolved against its own folder, and e1 points at e2 by
        // absolute path, so the chain has two links.
        QVERIFY(QFile::link(QStringLiteral("real/e.rtfcrp"), dir.filePath(QStringLiteral("e2"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("e2")), dir.filePath(QStringLiteral("e1"))));
        // resolvedPath must follow both links and give the real file's absolute path.
        const QString end = VerifiedWrite::resolvedPath(dir.filePath(QStringLiteral("e1")));
        QCOMPARE(end, QFileInfo(real).absoluteFilePath());

        const QString backup = dir.filePath(QStringLiteral("real/e.bakcrp"));
        QCOMPARE(VerifiedWrite::writeFile(dir.filePath(QStringLiteral("e1")), "saved", backup), QString());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("e1"))).isSymLink());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("e2"))).isSymLink());
        QCOMPARE(read(real), QByteArray("saved"));
        QCOMPARE(read(backup), QByteArray("old"));
        // Only the two links may remain in the top folder (the subfolder is not listed as a file),
        // so neither the temporary nor the backup ended up beside a link.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 (QStringList{QStringLiteral("e1"), QStringLiteral("e2")}));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("e.bakcrp"), QStringLiteral("e.rtfcrp")}));
    }

    // Any name the folder takes can be saved; a longer one is refused as too long.
    void namesUpToTheFoldersLimit_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("existing");
        // Each length is tried both as a new file and as a replacement of an existing one.
        for (const int bytes : {233, 240, 255}) {
            QTest::addRow("%d bytes, new", bytes) << bytes << false;
            QTest::addRow("%d bytes, replaced", bytes) << bytes << true;
        }
        QTest::addRow("256 bytes") << 256 << false;
    }
    void namesUpToTheFoldersLimit()
    {
        QFETCH(int, bytes);
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString name = nameOfBytes(bytes);
        QCOMPARE(name.toUtf8().size(), bytes);
        const QString path = dir.filePath(name);
        if (existing)
            write(path, "old");
        const QString backup = dir.filePath(QStringLiteral("short.bakcrp"));
        const QString error = VerifiedWrite::writeFile(path, "new", backup);
        if (bytes > 255) {
            // The error text must be the C library's message for ENAMETOOLONG in the local
            // encoding, and nothing, not even a backup, may be left in the folder.
            QCOMPARE(error, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        QCOMPARE(error, QString());
        QCOMPARE(read(path), QByteArray("new"));
        // When a file was replaced, the backup holds its old content; otherwise the backup is
        // missing or empty, and both read as empty here.
        QCOMPARE(read(backup), existing ? QByteArray("old") : QByteArray());
        // Two files when replacing (the document and its backup), one otherwise, so no temporary
        // remains.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), existing ? 2 : 1);
    }

#ifdef Q_OS_UNIX
    // A new file gets what the umask leaves of 0666, as any program's new file does.
    void newFilesFollowTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        QTest::newRow("022") << 022 << 0644;
        QTest::newRow("077") << 077 << 0600;
        QTest::newRow("027") << 027 << 0640;
        QTest::newRow("002") << 002 << 0664;
    }
    void newFilesFollowTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.rtf"));
        {
            // The mask is confined to this block, so the mode is read after the previous umask is
            // back; & 0777 keeps only permission bits. With 027: 0666 & ~027 = 0640.
            const Umask umask(mode_t(mask & 0777));
            QCOMPARE(VerifiedWrite::writeFile(path, "content"), QString());
        }
        QCOMPARE(modeOf(path), mode_t(mode));
    }

    // A replaced file keeps its mode whatever the umask, a read-only one included.
    void theReplacedFileKeepsItsMode_data()
    {
        QTest::addColumn<int>("mode");
        for (const int mode : {0640, 0600, 0444, 0660, 0755})
            QTest::addRow("%o", mode) << mode;
    }
    void theReplacedFileKeepsItsMode()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.rtfcrp"));
        write(path, "old");
        // chmod is not affected by the umask, so the file really has modes such as 0444 or 0755
        // before the save.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        // Under 022 a freshly created file would get 0644. No listed mode is 0644, so each one
        // seen afterwards shows the old mode was carried over.
        const Umask umask(022);
        QCOMPARE(VerifiedWrite::writeFile(path, "new", dir.filePath(QStringLiteral("doc.bakcrp"))),
                 QString());
        QCOMPARE(read(path), QByteArray("new"));
        QCOMPARE(modeOf(path), mode_t(mode));
    }

    // Whoever may give a file away (the owner's superuser) keeps its owner and group.
    void theReplacedFileKeepsItsOwner()
    {
        // Only root can chown a file to another user, so the check runs only under an effective
        // uid of 0.
        if (::geteuid() != 0)
            QSKIP("only the superuser may give a file to someone else");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.rtfcrp"));
        write(path, "old");
        // Owner and group are set to ids other than root's, so a file recreated by this process
        // would show the process's own ids and fail the comparison.
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 4242, 4343), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(VerifiedWrite::writeFile(path, "new"), QString());
        const struct stat info = statOf(path);
        QCOMPARE(info.st_uid, uid_t(4242));
        QCOMPARE(info.st_gid, gid_t(4343));
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    }
#endif
};

QTEST_APPLESS_MAIN(TestVerifiedWrite)
#include "test_verified_write.moc"
