#include "platform/verified_write.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestVerifiedWrite : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VerifiedWrite::setFaultForTesting({}); }

    void replacesAndKeepsPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.rtf"));
        write(path, "old");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(VerifiedWrite::writeFile(path, "new content"), QString());
        QCOMPARE(read(path), QByteArray("new content"));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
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
        VerifiedWrite::setFaultForTesting([damage](const QString &temporary, QByteArrayView) {
            if (!damage)
                return QStringLiteral("No space left on device");
            QFile file(temporary);
            file.open(QIODevice::ReadWrite);
            file.write("X");
            return QString();
        });
        QVERIFY(!VerifiedWrite::writeFile(path, "replacement").isEmpty());
        QCOMPARE(read(path), QByteArray("previous"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("doc.rtf")});
    }

    void aFolderIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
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
        QCOMPARE(VerifiedWrite::writeFile(link, "saved"), QString());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(read(target), QByteArray("saved"));
    }
};

QTEST_APPLESS_MAIN(TestVerifiedWrite)
#include "test_verified_write.moc"
