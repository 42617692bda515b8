// The recovery folder among entries it did not make: links placed in it or standing for it,
// other folders and files, other users' entries. It reads and removes only its own, never through
// a link, and offers only its own files.

#include "recovery/recovery_folder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Creates any missing parent folders first, so callers can name nested paths directly. Returns
// true only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Produces a lowercase UUID without braces, the only form that theProgramsNames accepts as a
// session name, so the planted folders look like real sessions.
QString newSessionName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Everything under path, links not followed: each entry's kind, rights, owner and bytes.
QMap<QString, QString> tree(const QString &path)
{
    // Keys are paths relative to the given folder. Each value records the entry's kind, permission
    // bits in hex, owner id and a SHA-256 of a file's contents, so any change to contents, rights
    // or ownership shows up as a different map.
    QMap<QString, QString> entries;
    // Without FollowSymlinks the iterator does not descend into linked folders. QDir::System is
    // what lists broken links, and Hidden picks up dot files such as .part files.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(path).relativeFilePath(info.filePath());
        // This is checked first because isDir and isFile report on a link's target. A link is
        // recorded by its target alone and is never opened.
        if (info.isSymLink()) {
            entries[name] = QStringLiteral("link to ") + info.symLinkTarget();
            continue;
        }
        QString entry = QStringLiteral("%1 %2 %3")
                            .arg(info.isDir() ? QStringLiteral("folder") : QStringLiteral("file"))
                            .arg(int(info.permissions()), 0, 16)
                            .arg(info.ownerId());
        if (info.isFile()) {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            entry += QLatin1Char(' ') +
                     QString::fromLatin1(
                         QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        }
        entries[name] = entry;
    }
    return entries;
}

// A user's folder that a link may point at: subfolders with files, an age file of their own, and
// even a folder and a file named as the program names its own.
void fillUsersFolder(const QString &path)
{
    // QVERIFY returns only from this helper, so callers check currentTestFailed or rely on later
    // comparisons failing.
    QVERIFY(writeFile(path + QStringLiteral("/Work/report.txt"), "report"));
    QVERIFY(writeFile(path + QStringLiteral("/Photos/2024/a.jpg"), "jpeg"));
    QVERIFY(writeFile(path + QStringLiteral("/keys.age"), "age-encryption.org/v1 the user's own"));
    // This is a session-named folder holding a copy-named file, so a link to this folder looks
    // exactly like a session with a leftover copy.
    QVERIFY(writeFile(path + QLatin1Char('/') + newSessionName() + QStringLiteral("/1.age"), "not a copy"));
    QVERIFY(QDir().mkpath(path + QStringLiteral("/Empty")));
}

// What a program that closed without removing its files leaves: one copy.
QString realLeftover(const QString &root)
{
    // open() returns an empty string on success, as the tests below compare it with QString(). The
    // copy is written into this session's folder, and removeSession is never called, so it remains
    // as a leftover for later instances.
    RecoveryFolder folder(root);
    if (!folder.open().isEmpty())
        return {};
    return writeFile(folder.pathFor(1), "a real copy") ? folder.pathFor(1) : QString();
}

using Plant = std::function<void(const QString &root, const QString &outside)>;

} // namespace

// Declaring the metatype lets QTest columns hold Plant values and lets QFETCH read them back.
Q_DECLARE_METATYPE(Plant)

class TestRecoveryFolder : public QObject
{
    Q_OBJECT

private slots:
    // Each row plants one kind of entry the program did not make. The test then checks that those
    // entries and the folder outside are unchanged, byte for byte and right for right.
    void foreignEntriesStayAsTheyWere_data()
    {
        QTest::addColumn<Plant>("plant");
        QTest::newRow("a link to a folder, named as a session")
            << Plant([](const QString &root, const QString &outside) {
                   // The link target, filled by fillUsersFolder, contains its own session-named
                   // folder with 1.age inside, so following this link would find a copy that looks
                   // real.
                   QVERIFY(QFile::link(outside, root + QLatin1Char('/') + newSessionName()));
               });
        QTest::newRow("a link to a folder, another name")
            << Plant([](const QString &root, const QString &outside) {
                   QVERIFY(QFile::link(outside, root + QStringLiteral("/Documents")));
               });
        QTest::newRow("a foreign subfolder") << Plant([](const QString &root, const QString &) {
            QVERIFY(writeFile(root + QStringLiteral("/Work/notes.txt"), "notes"));
            QVERIFY(QDir().mkpath(root + QStringLiteral("/Work/Empty")));
        });
        QTest::newRow("a foreign age file in the folder") << Plant([](const QString &root, const QString &) {
            QVERIFY(writeFile(root + QStringLiteral("/secrets.age"), "age-encryption.org/v1 foreign"));
        });
        QTest::newRow("foreign files in a session's folder") << Plant(
            [](const QString &root, const QString &) {
                const QString session = root + QLatin1Char('/') + newSessionName();
                QVERIFY(writeFile(session + QStringLiteral("/notes.age"), "age-encryption.org/v1 foreign"));
                QVERIFY(writeFile(session + QStringLiteral("/readme.txt"), "readme"));
            });
        QTest::newRow("a link named as a copy") << Plant([](const QString &root, const QString &outside) {
            const QString session = root + QLatin1Char('/') + newSessionName();
            QVERIFY(QDir().mkpath(session));
            // The link has a copy's name but points at the user's keys.age. Reading it or removing
            // it through the link would reach the user's file.
            QVERIFY(QFile::link(outside + QStringLiteral("/keys.age"), session + QStringLiteral("/1.age")));
        });
#ifdef Q_OS_UNIX
        // Only the superuser can hand files to another uid, so this row exists only when the tests
        // run as root.
        if (::geteuid() == 0)
            QTest::newRow("another user's session") << Plant([](const QString &root, const QString &) {
                const QString session = root + QLatin1Char('/') + newSessionName();
                QVERIFY(writeFile(session + QStringLiteral("/1.age"), "another user's copy"));
                // The file is handed over first, because after the folder changes owner the next
                // step still needs to reach it.
                QCOMPARE(
                    ::chown(QFile::encodeName(session + QStringLiteral("/1.age")).constData(), 4321, 4321),
                    0);
                QCOMPARE(::chown(QFile::encodeName(session).constData(), 4321, 4321), 0);
            });
#endif
    }

    // The order matters: both trees are recorded before realLeftover runs, so the program's own
    // copy is absent from rootBefore and must be gone by the final comparison.
    void foreignEntriesStayAsTheyWere()
    {
        QFETCH(Plant, plant);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("recovery"));
        const QString outside = dir.filePath(QStringLiteral("home"));
        fillUsersFolder(outside);
        QVERIFY(QDir().mkpath(root));
        plant(root, outside);
        // A QVERIFY failing inside the lambda returns only from the lambda, so the test function
        // stops here explicitly.
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> outsideBefore = tree(outside);
        const QMap<QString, QString> rootBefore = tree(root);
        const QString leftover = realLeftover(root);
        QVERIFY(!leftover.isEmpty());

        RecoveryFolder folder(root);
        // An empty string from check() means the folder is fit to use even with the foreign
        // entries present.
        QCOMPARE(folder.check(), QString());
        QVERIFY(folder.hasLeftovers());
        QCOMPARE(folder.open(), QString());
        // Only the real copy is offered; kept for later, then given up at the next start.
        QCOMPARE(folder.claimLeftovers(), QStringList{leftover});
        folder.releaseLeftovers();
        // Releasing hands the claim back without deleting anything, so the copy is still on disk
        // for the next instance.
        QVERIFY(QFileInfo::exists(leftover));
        folder.removeSession();

        // A second instance stands in for the next start. It is offered the same copy again; only
        // after the test deletes that copy does release leave nothing behind.
        RecoveryFolder next(root);
        QCOMPARE(next.open(), QString());
        QCOMPARE(next.claimLeftovers(), QStringList{leftover});
        QVERIFY(QFile::remove(leftover));
        next.releaseLeftovers();
        QVERIFY(!next.hasLeftovers());
        next.removeSession();

        // The program's own entries are gone, everything else is as it was.
        QCOMPARE(tree(root), rootBefore);
        // The outside folder must be untouched even in rows where links inside root point into it.
        QCOMPARE(tree(outside), outsideBefore);
    }

    void aLinkForTheFolderIsNotUsed_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("to a user's folder") << false;
        QTest::newRow("to nothing") << true;
    }

    // Here root itself is a link, either to a filled user folder or to a path that does not exist.
    void aLinkForTheFolderIsNotUsed()
    {
        QFETCH(bool, dangling);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("recovery"));
        const QString outside = dir.filePath(QStringLiteral("Documents"));
        if (!dangling) {
            fillUsersFolder(outside);
            // Unusual permission flags are set so that any chmod made through the link would show
            // up in the check at the end.
            QVERIFY(QFile::setPermissions(outside, QFileDevice::Permissions(0x7755)));
        }
        QVERIFY(QFile::link(outside, root));
        // The snapshot covers the whole temporary folder, including the link itself, so replacing
        // the link or creating a real folder would also show up.
        const QMap<QString, QString> before = tree(dir.path());

        RecoveryFolder folder(root);
        QVERIFY(!folder.check().isEmpty());
        QVERIFY(!folder.hasLeftovers());
        // Every call below must do nothing: there is no open folder, no leftovers, and nothing is
        // removed.
        QVERIFY(!folder.open().isEmpty());
        QVERIFY(!folder.isOpen());
        QCOMPARE(folder.claimLeftovers(), QStringList());
        folder.releaseLeftovers();
        folder.removeSession();
        QCOMPARE(tree(dir.path()), before);
        // In the dangling case there is no target whose permissions could be checked.
        QVERIFY(dangling || QFile::permissions(outside) == QFileDevice::Permissions(0x7755));
    }

#ifdef Q_OS_UNIX
    void anotherUsersFolderIsNotUsed()
    {
        if (::geteuid() != 0)
            QSKIP("making a folder another user's takes the superuser");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("recovery"));
        QVERIFY(writeFile(root + QLatin1Char('/') + newSessionName() + QStringLiteral("/1.age"), "theirs"));
        // Only root itself changes owner; the session inside still has root's ownership, yet it
        // must be neither offered nor touched.
        QCOMPARE(::chown(QFile::encodeName(root).constData(), 4321, 4321), 0);
        const QMap<QString, QString> before = tree(dir.path());
        RecoveryFolder folder(root);
        QVERIFY(!folder.check().isEmpty());
        QVERIFY(!folder.hasLeftovers());
        QVERIFY(!folder.open().isEmpty());
        // An unchanged tree shows that open() neither created anything nor repaired the folder's
        // ownership.
        QCOMPARE(tree(dir.path()), before);
    }
#endif

    // What a write cut short leaves beside a copy goes with its session; a session's folder goes
    // once its files are gone.
    void halfWrittenFilesGoWithTheirSession()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("recovery"));
        const QString leftover = realLeftover(root);
        const QString session = QFileInfo(leftover).absolutePath();
        // This name has the temporary form accepted in theProgramsNames, placed in the leftover's
        // session beside its copy.
        QVERIFY(writeFile(session + QStringLiteral("/.~00ab12cd.part"), "half"));

        RecoveryFolder folder(root);
        QCOMPARE(folder.open(), QString());
        QVERIFY(writeFile(folder.pathFor(3), "own copy"));
        // The open session also gets a half-written file, to show that claimLeftovers offers
        // neither it nor the session's own 3.age.
        QVERIFY(writeFile(
            folder.pathFor(3).replace(QStringLiteral("/3.age"), QStringLiteral("/.~98fe7d6c.part")), "half"));
        QCOMPARE(folder.claimLeftovers(), QStringList{leftover});
        QVERIFY(QFile::remove(leftover));
        folder.releaseLeftovers();
        // After the claimed copy is removed, releasing deletes the rest of that session, including
        // its .part file and the folder itself.
        QVERIFY(!QFileInfo::exists(session));
        folder.removeSession();
        // The root is empty, so removeSession cleared this session's 3.age and its .part file as
        // well.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void theProgramsNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("document");
        QTest::addColumn<bool>("temporary");
        // A session name is accepted only as a lowercase, hyphenated UUID without braces. The two
        // rows after this one reject the same UUID in braces and in capitals.
        QTest::newRow("session") << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e") << true << false
                                 << false;
        QTest::newRow("session in braces")
            << QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}") << false << false << false;
        QTest::newRow("session in capitals")
            << QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E") << false << false << false;
        QTest::newRow("document") << QStringLiteral("12.age") << false << true << false;
        // "12.age" is a document name while "0.age" is not, so copy numbers start at 1, matching
        // pathFor(1) above.
        QTest::newRow("zero") << QStringLiteral("0.age") << false << false << false;
        QTest::newRow("named age file") << QStringLiteral("notes.age") << false << false << false;
        QTest::newRow("temporary") << QStringLiteral(".~0a1b2c3d.part") << false << false << true;
        // A .~ prefix and a .part suffix are not enough on their own; the middle must look like
        // the eight-hex-digit form in the row above.
        QTest::newRow("hidden foreign") << QStringLiteral(".~notes.part") << false << false << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false << false << false;
    }

    void theProgramsNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, session);
        QFETCH(bool, document);
        QFETCH(bool, temporary);
        QCOMPARE(RecoveryFolder::isSessionName(name), session);
        QCOMPARE(RecoveryFolder::isDocumentName(name), document);
        QCOMPARE(RecoveryFolder::isTemporaryName(name), temporary);
    }
};

// Builds a main function with a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestRecoveryFolder)
#include "test_recovery_folder.moc"
