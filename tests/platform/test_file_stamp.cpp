/*
 * Checks FileStamp, which records a file as it was read or written and later tells whether the
 * file on disk is the same, changed or gone. Each row writes a fixture, stamps it as read, then
 * rewrites, touches or removes the file before asking check for the verdict.
 */
#include "platform/file_stamp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixture that cannot be written stops the whole run, since no later result would mean anything.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a fixture");
}

// Another program's write: new bytes and a later modification time.
void setModified(const QString &path, qint64 secondsLater)
{
    QFile file(path);
    // The modification time can only be set through an open file.
    file.open(QIODevice::ReadWrite);
    const QDateTime base = file.fileTime(QFileDevice::FileModificationTime);
    file.setFileTime(base.addSecs(secondsLater), QFileDevice::FileModificationTime);
}

} // namespace

class TestFileStamp : public QObject
{
    Q_OBJECT

private slots:
    void tellsWhatBecameOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("rewritten"); // empty: removed
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<int>("expected");
        // A later time with identical bytes still counts as Same, so the verdict does not rest on
        // the time alone. Equal size with new bytes, or new bytes at the old time, counts as
        // Changed.
        QTest::newRow("untouched") << QByteArray("one") << 0 << int(FileStamp::Disk::Same);
        QTest::newRow("touched, same bytes") << QByteArray("one") << 5 << int(FileStamp::Disk::Same);
        QTest::newRow("same size, new bytes") << QByteArray("two") << 5 << int(FileStamp::Disk::Changed);
        QTest::newRow("longer") << QByteArray("three") << 0 << int(FileStamp::Disk::Changed);
        QTest::newRow("gone") << QByteArray() << 0 << int(FileStamp::Disk::Gone);
    }
    void tellsWhatBecameOfTheFile()
    {
        QFETCH(QByteArray, rewritten);
        QFETCH(int, secondsLater);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        write(path, "one");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The stamp is built from the open file together with the bytes just read from it.
        const FileStamp read = FileStamp::ofRead(file, file.readAll());
        file.close();
        QVERIFY(!read.isEmpty());

        const QDateTime before = QFileInfo(path).lastModified();
        if (rewritten.isEmpty()) {
            QVERIFY(QFile::remove(path));
        } else {
            write(path, rewritten);
            // The rewrite keeps the old time unless the test moves it on.
            QFile touched(path);
            touched.open(QIODevice::ReadWrite);
            // Writing moves the time forward, so the original time is restored before setModified
            // adds secondsLater. A row with 0 therefore ends at exactly the stamped time.
            touched.setFileTime(before, QFileDevice::FileModificationTime);
            touched.close();
            setModified(path, secondsLater);
        }
        const FileStamp::Check check = read.check(path);
        QCOMPARE(int(check.disk), expected);
        // check.now is the file's current stamp, which is empty exactly in the removed case.
        QCOMPARE(check.now.isEmpty(), rewritten.isEmpty());
    }

    // A stamp of our own write matches what reading the file back gives.
    void aWrittenStampEqualsTheReadOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        write(path, "bytes");
        // Different bytes must give a different stamp, and a missing file gives an empty one.
        QCOMPARE(FileStamp::ofWritten(path, "bytes"), FileStamp::ofPath(path));
        QVERIFY(FileStamp::ofWritten(path, "other") != FileStamp::ofPath(path));
        QVERIFY(FileStamp::ofPath(dir.filePath(QStringLiteral("missing"))).isEmpty());
    }
};

// Runs without any GUI application object.
QTEST_GUILESS_MAIN(TestFileStamp)
#include "test_file_stamp.moc"
