/*
 * Drives each write path through injected faults at every step: the verified save with and without
 * a backup, the command-line output under a given or derived name, and the encrypting and
 * decrypting file transfer. After each failure the target must still hold its previous bytes, the
 * folder must list exactly the files it had before, and the error text must contain the system's
 * message for the injected errno. Faults are armed through two static testing hooks that hold
 * process-wide state. Each data function builds rows of step, errno and byte count, and the
 * matching test fetches them by column name. On Unix a real file-size limit makes the system
 * itself fail a write with EFBIG.
 */
#include "filecrypt/file_transfer.h"
#include "filecrypt/output_file.h"
#include "platform/verified_write.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

// Every write path fails at every step it has, as a full or broken disk would fail it: the file
// that was there keeps its bytes, nothing is left beside it, and the failure names its cause.
namespace {

using Step = VerifiedWrite::Step;
using OutStep = OutputFault::Step;

// Seeded into the target before a failing write, so every case can compare the target against
// these bytes afterwards.
const QByteArray Previous = QByteArrayLiteral("the previous contents, which must survive");
// Placed at the backup path in the backup tests; a failed save must leave it alone, while a
// successful one replaces it with Previous.
const QByteArray EarlierBackup = QByteArrayLiteral("an earlier backup, which must survive too");

// Platform text for an errno; failure messages are checked to contain it, so a message that loses
// the cause fails the row.
QString cause(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Returns a marker rather than an empty array when the file cannot be opened, so a file removed by
// a failed write cannot compare equal to empty expected contents.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY and QCOMPARE return only from this helper, not from the calling test, so a failure here
// is recorded but the caller carries on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Deterministic bytes, so two calls with the same size give equal arrays that a rewrite can be
// compared against; for index 2 the value is 2 * 131 + 0 = 262, which truncates to the char 6.
QByteArray pattern(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char(i * 131 + (i >> 8));
    return out;
}

// Hidden and system entries are listed too, and the list is sorted by name, so a leftover
// temporary file shows up when this is compared with an earlier listing.
QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The same keys encrypt the container and read its header back, which lets decryption rows find a
// valid header.
const FileContainerKeys Keys{QByteArrayLiteral("fixed"), QByteArrayLiteral("password")};

} // namespace

// Registers both step enums with Qt's meta-type system so they can be data-table columns read with
// QFETCH.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(OutStep)

class TestWriteFaults : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each row; both hooks are process-wide, so clearing them here keeps a fault from
    // outliving a check that returned before the test could reset it.
    void cleanup()
    {
        VerifiedWrite::setStepFaultForTesting(std::nullopt);
        OutputFile::setFaultForTesting(std::nullopt);
    }

    // The editor's save.
    void verifiedSave_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<qint64>("written");
        QTest::addColumn<bool>("existing");
        // Payload length, 20000, so the write faults land at byte 0, after one byte, at 10000 and
        // at 19999, one short of the end.
        const qint64 size = pattern(20000).size();
        // Each case runs twice: over an existing file, whose bytes must survive, and with no file
        // present, where none must appear.
        for (const bool existing : {true, false}) {
            const char *place = existing ? "over a file" : "new file";
            // Row names join case and place, for example "sync, no space, new file"; written
            // defaults to 0 for steps other than the write.
            const auto row = [&](const char *name, Step step, int error, qint64 written = 0) {
                QTest::addRow("%s, %s", name, place) << step << error << written << existing;
            };
            row("create, no space", Step::Create, ENOSPC);
            row("create, no access", Step::Create, EACCES);
            row("write, no space at once", Step::Write, ENOSPC, 0);
            row("write, no space after one byte", Step::Write, ENOSPC, 1);
            row("write, no space halfway", Step::Write, ENOSPC, size / 2);
            row("write, input/output error before the end", Step::Write, EIO, size - 1);
            row("sync, input/output error", Step::Sync, EIO);
            row("sync, no space", Step::Sync, ENOSPC);
            row("read back, input/output error", Step::ReadBack, EIO);
            row("rename, across devices", Step::Replace, EXDEV);
            row("rename, no access", Step::Replace, EACCES);
            row("rename, input/output error", Step::Replace, EIO);
        }
    }
    void verifiedSave()
    {
        QFETCH(Step, step);
        QFETCH(int, error);
        QFETCH(qint64, written);
        QFETCH(bool, existing);
        // A fresh directory per row, removed when the test returns, so the listing compares only
        // this row's files.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.rtfcrp"));
        if (existing)
            writeAll(path, Previous);
        // Taken before the fault, so any partial or temporary file that a failed write leaves
        // beside the target breaks the later comparison.
        const QStringList before = filesIn(dir);

        VerifiedWrite::setStepFaultForTesting(VerifiedWrite::StepFault{step, error, written});
        const QString result = VerifiedWrite::writeFile(path, pattern(20000));
        // An empty string is success, as the rerun below shows; a failure must carry the errno
        // text.
        QVERIFY2(result.contains(cause(error)), qPrintable(result));
        if (existing)
            QCOMPARE(readAll(path), Previous);
        else
            QVERIFY(!QFile::exists(path));
        QCOMPARE(filesIn(dir), before);

        // The same write without the fault goes through: the failure left nothing in the way.
        VerifiedWrite::setStepFaultForTesting(std::nullopt);
        // Succeeds only if the failed attempt left nothing in the way of a second write to the
        // same path.
        QCOMPARE(VerifiedWrite::writeFile(path, pattern(20000)), QString());
        QCOMPARE(readAll(path), pattern(20000));
    }

    // A save in place that keeps the previous file as the backup: the new file is written and
    // read back first, then the previous file is kept under a temporary name, the new one takes
    // its place and the kept one the backup's. A failure at any step leaves the file and the
    // earlier backup byte for byte, and nothing beside them.
    void savedWithBackup_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<qint64>("written");
        QTest::addRow("create, no space") << Step::Create << ENOSPC << qint64(0);
        QTest::addRow("create, no access") << Step::Create << EACCES << qint64(0);
        QTest::addRow("write, no space halfway") << Step::Write << ENOSPC << qint64(10000);
        QTest::addRow("write, quota exceeded") << Step::Write << EDQUOT << qint64(1);
        QTest::addRow("sync, input/output error") << Step::Sync << EIO << qint64(0);
        QTest::addRow("read back, input/output error") << Step::ReadBack << EIO << qint64(0);
        QTest::addRow("keep the previous file, no space") << Step::Backup << ENOSPC << qint64(0);
        QTest::addRow("keep the previous file, read-only") << Step::Backup << EROFS << qint64(0);
        QTest::addRow("replace, no access") << Step::Replace << EACCES << qint64(0);
        QTest::addRow("replace, input/output error") << Step::Replace << EIO << qint64(0);
        QTest::addRow("rotate the backup, no access") << Step::Rotate << EACCES << qint64(0);
        QTest::addRow("rotate the backup, input/output error") << Step::Rotate << EIO << qint64(0);
    }
    void savedWithBackup()
    {
        QFETCH(Step, step);
        QFETCH(int, error);
        QFETCH(qint64, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.rtfcrp"));
        const QString backup = dir.filePath(QStringLiteral("doc.bakcrp"));
        writeAll(path, Previous);
        writeAll(backup, EarlierBackup);
        const QStringList before = filesIn(dir);

        // The third argument asks writeFile to keep the previous file under the backup name.
        VerifiedWrite::setStepFaultForTesting(VerifiedWrite::StepFault{step, error, written});
        const QString result = VerifiedWrite::writeFile(path, pattern(20000), backup);
        QVERIFY2(result.contains(cause(error)), qPrintable(result));
        // The document and the earlier backup must both keep their bytes, even when the fault hits
        // at the replace or rotate step after the new file is already written.
        QCOMPARE(readAll(path), Previous);
        QCOMPARE(readAll(backup), EarlierBackup);
        QCOMPARE(filesIn(dir), before);

        // Without the fault the previous file becomes the backup, replacing the earlier one.
        VerifiedWrite::setStepFaultForTesting(std::nullopt);
        // A clean save rotates the files: new data at the path, Previous at the backup and the
        // earlier backup gone, so the listing still holds exactly the two names.
        QCOMPARE(VerifiedWrite::writeFile(path, pattern(20000), backup), QString());
        QCOMPARE(readAll(path), pattern(20000));
        QCOMPARE(readAll(backup), Previous);
        QCOMPARE(filesIn(dir), before);
    }

    // Where the filesystem gives the previous file no second name (no hard links, a link count
    // at its limit, a file of someone else's under protected links), it is moved aside instead.
    void savedWithBackupWithoutHardLinks_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("not permitted") << EPERM;
        QTest::newRow("not supported") << EOPNOTSUPP;
        QTest::newRow("too many links") << EMLINK;
    }
    void savedWithBackupWithoutHardLinks()
    {
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.rtfcrp"));
        const QString backup = dir.filePath(QStringLiteral("doc.bakcrp"));
        writeAll(path, Previous);
        writeAll(backup, EarlierBackup);
        const QStringList before = filesIn(dir);
        // A Backup fault with one of these errnos is not reported: writeFile still returns empty
        // and the result matches an ordinary backup save.
        VerifiedWrite::setStepFaultForTesting(VerifiedWrite::StepFault{Step::Backup, error, 0});
        QCOMPARE(VerifiedWrite::writeFile(path, pattern(20000), backup), QString());
        QCOMPARE(readAll(path), pattern(20000));
        QCOMPARE(readAll(backup), Previous);
        QCOMPARE(filesIn(dir), before);
    }

#ifdef Q_OS_UNIX
    // A write the system cuts short names the system's cause; Qt alone calls it "Unknown error".
    // The size limit fails the write as a full disk does, with a real errno from a real call.
    void shortWriteNamesTheCause_data()
    {
        QTest::addColumn<int>("path"); // 0 the verified write, 1 a given output name, 2 a derived one
        QTest::addColumn<bool>("unbuffered");
        QTest::addRow("verified write") << 0 << false;
        QTest::addRow("output under a given name") << 1 << false;
        QTest::addRow("output under a derived name") << 2 << false;
        QTest::addRow("unbuffered output") << 1 << true;
    }
    void shortWriteNamesTheCause()
    {
        QFETCH(int, path);
        QFETCH(bool, unbuffered);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.rtfcrp"));
        writeAll(target, Previous);
        const QStringList before = filesIn(dir);
        const QByteArray data = pattern(100000);
        QString why;
        {
            // The limit object lives only in this block, so the file reads and listing below run
            // after it is destroyed; 5000 bytes is far below the 100000-byte payload.
            const FileSizeLimit limit(5000);
            if (path == 0) {
                why = VerifiedWrite::writeFile(target, data);
            } else {
                // Path 2 passes true for a derived name and path 1 passes false for a given name.
                OutputFile output(OutputTarget(target, path == 2));
                QVERIFY(output.open(unbuffered ? QIODevice::Unbuffered : QIODevice::OpenMode()));
                // Writes in 1000-byte chunks and stops at the first short write, taking the
                // device's own error text rather than a generic one.
                for (qsizetype at = 0; at < data.size() && why.isEmpty(); at += 1000) {
                    if (output.device().write(data.constData() + at, 1000) != 1000)
                        why = output.device().errorString();
                }
                // A buffered output may accept every chunk and fail only when its data is flushed,
                // so the commit's error is taken when all the writes succeeded.
                if (why.isEmpty() && !output.commit())
                    why = output.errorString();
            }
        }
        // An exact match: the message must be the EFBIG text and nothing more.
        QCOMPARE(why, cause(EFBIG));
        QCOMPARE(readAll(target), Previous);
        QCOMPARE(filesIn(dir), before);
    }
#endif

    // The command-line tool's outputs, under a name the user gave (a QSaveFile) and under one the
    // program made up (its own temporary file and rename).
    void commandOutput_data()
    {
        QTest::addColumn<bool>("derived");
        QTest::addColumn<OutStep>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<qint64>("written");
        for (const bool derived : {false, true}) {
            const char *name = derived ? "derived name" : "given name";
            QTest::addRow("%s, open", name) << derived << OutStep::Open << EACCES << qint64(0);
            // 4095 and 4096 fall on either side of a 4096-byte boundary, and 9999 is one short of
            // the 10000-byte payload that commandOutput writes.
            for (const qint64 written : {0, 1, 4095, 4096, 9999})
                QTest::addRow("%s, write after %lld bytes", name, static_cast<long long>(written))
                    << derived << OutStep::Write << ENOSPC << written;
            QTest::addRow("%s, write, input/output error", name)
                << derived << OutStep::Write << EIO << qint64(7);
            QTest::addRow("%s, sync", name) << derived << OutStep::Commit << EIO << qint64(0);
            QTest::addRow("%s, rename", name) << derived << OutStep::Rename << EXDEV << qint64(0);
        }
    }
    void commandOutput()
    {
        QFETCH(bool, derived);
        QFETCH(OutStep, step);
        QFETCH(int, error);
        QFETCH(qint64, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.rtf"));
        writeAll(path, Previous);
        const QStringList before = filesIn(dir);

        // Armed before the OutputFile is built so that even open can fail.
        OutputFile::setFaultForTesting(OutputFault{step, error, written});
        const QByteArray data = pattern(10000);
        {
            // Scoped so the OutputFile is destroyed before the folder is listed; after a failed
            // commit nothing calls discard, so destruction alone must leave no temporary file.
            OutputFile output(OutputTarget(path, derived));
            bool ok = output.open();
            // why is refreshed after each step, so it holds the text of whichever step failed; if
            // every step succeeds, ok stays true and QVERIFY(!ok) fails the row.
            QString why = output.errorString();
            if (ok) {
                ok = output.device().write(data) == data.size();
                why = output.device().errorString();
                if (ok) {
                    ok = output.commit();
                    why = output.errorString();
                } else {
                    // An explicit discard after a failed write; the target must still hold
                    // Previous.
                    output.discard();
                }
            }
            QVERIFY(!ok);
            QVERIFY2(why.contains(cause(error)), qPrintable(why));
        }
        QCOMPARE(readAll(path), Previous);
        QCOMPARE(filesIn(dir), before);
    }

    // Both directions of a file transfer, failing at every kind of step and at write offsets in
    // the header, at the first cipher block, inside and at the end of the body.
    void fileTransfer_data()
    {
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<bool>("derived");
        QTest::addColumn<OutStep>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<qint64>("written");
        for (const bool decrypt : {false, true}) {
            for (const bool derived : {false, true}) {
                const QByteArray name = QByteArray(decrypt ? "decrypt" : "encrypt") +
                                        (derived ? ", derived name" : ", given name");
                QTest::addRow("%s, open", name.constData())
                    << decrypt << derived << OutStep::Open << EACCES << qint64(0);
                // 0, 9 and 30 lie in the header, 8192 and 8193 at the first cipher block, 50000 in
                // the middle of the body, and 99999 one short of its 100000-byte end.
                for (const qint64 written : {0, 9, 30, 8192, 8193, 50000, 99999})
                    QTest::addRow("%s, no space after %lld bytes", name.constData(),
                                  static_cast<long long>(written))
                        << decrypt << derived << OutStep::Write << ENOSPC << written;
                QTest::addRow("%s, input/output error", name.constData())
                    << decrypt << derived << OutStep::Write << EIO << qint64(12345);
                QTest::addRow("%s, sync", name.constData())
                    << decrypt << derived << OutStep::Commit << EIO << qint64(0);
                QTest::addRow("%s, rename", name.constData())
                    << decrypt << derived << OutStep::Rename << EXDEV << qint64(0);
            }
        }
    }
    void fileTransfer()
    {
        QFETCH(bool, decrypt);
        QFETCH(bool, derived);
        QFETCH(OutStep, step);
        QFETCH(int, error);
        QFETCH(qint64, written);
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("photo.jpg"));
        const QString container = dir.filePath(QStringLiteral("photo.crpfls"));
        const QByteArray content = pattern(100000);
        writeAll(plain, content);
        const TDataCrpFile header =
            makeFileHeader(QStringLiteral("photo.jpg"), QStringLiteral("note"), 45000.5);
        // For decryption a container is built first with no fault armed, because the hook is only
        // set further down.
        if (decrypt) {
            TransferTask task = beginEncryption(plain, container, header, Keys);
            runTransfer(task);
        }
        // The output under test is the container when encrypting and restored.jpg when decrypting;
        // it is seeded with Previous so that its survival can be checked.
        const QString target = decrypt ? dir.filePath(QStringLiteral("restored.jpg")) : container;
        writeAll(target, Previous);
        const QStringList before = filesIn(dir);

        OutputFile::setFaultForTesting(OutputFault{step, error, written});
        // runTransfer reports failure by throwing TransferError; reaching QFAIL means the fault
        // went unreported.
        try {
            if (decrypt) {
                auto file = std::make_unique<QFile>(container);
                QVERIFY(file->open(QIODevice::ReadOnly));
                auto cipher = std::make_unique<T_TDCP_rc4>();
                const FileHeaderRead read = readFileContainerHeader(*file, *cipher, Keys);
                QCOMPARE(int(read.status), int(FileReadStatus::Ok));
                // File and cipher ownership moves into the task, together with the body length
                // read from the header.
                TransferTask task = beginDecryption(std::move(file), std::move(cipher), read.bodyBytes,
                                                    OutputTarget(target, derived));
                runTransfer(task);
            } else {
                TransferTask task = beginEncryption(plain, OutputTarget(target, derived), header, Keys);
                runTransfer(task);
            }
            QFAIL("the transfer reported success");
        } catch (const TransferError &e) {
            QVERIFY2(e.message().contains(cause(error)), qPrintable(e.message()));
        }
        QCOMPARE(readAll(target), Previous);
        QCOMPARE(filesIn(dir), before);
    }

    // A source that ends before its stated size, in either direction, is a failure and not a
    // shorter output.
    void readEndingHalfway_data()
    {
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<qint64>("keep"); // bytes of the source left when the transfer runs
        for (const bool decrypt : {false, true}) {
            // Cuts the source to nothing, to one byte, to 8192 bytes, to the middle, and to one
            // byte short of 100000.
            for (const qint64 keep : {0, 1, 8192, 50000, 99999})
                QTest::addRow("%s, cut to %lld", decrypt ? "decrypt" : "encrypt",
                              static_cast<long long>(keep))
                    << decrypt << keep;
        }
    }
    void readEndingHalfway()
    {
        QFETCH(bool, decrypt);
        QFETCH(qint64, keep);
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("photo.jpg"));
        const QString container = dir.filePath(QStringLiteral("photo.crpfls"));
        writeAll(plain, pattern(100000));
        const TDataCrpFile header = makeFileHeader(QStringLiteral("photo.jpg"), QString(), 45000.5);
        if (decrypt) {
            TransferTask task = beginEncryption(plain, container, header, Keys);
            runTransfer(task);
        }
        const QString target = decrypt ? dir.filePath(QStringLiteral("restored.jpg")) : container;
        writeAll(target, Previous);

        try {
            TransferTask task;
            if (decrypt) {
                auto file = std::make_unique<QFile>(container);
                QVERIFY(file->open(QIODevice::ReadOnly));
                auto cipher = std::make_unique<T_TDCP_rc4>();
                const FileHeaderRead read = readFileContainerHeader(*file, *cipher, Keys);
                QCOMPARE(int(read.status), int(FileReadStatus::Ok));
                // The task is begun while the container is whole; the container is then shrunk to
                // the body offset plus keep bytes.
                task = beginDecryption(std::move(file), std::move(cipher), read.bodyBytes, target);
                QVERIFY(QFile::resize(container, read.bodyOffset + keep));
            } else {
                task = beginEncryption(plain, target, header, Keys);
                // The plain file is cut after the task is begun and before it runs.
                QVERIFY(QFile::resize(plain, keep));
            }
            runTransfer(task);
            QFAIL("a cut source was reported as a complete transfer");
        } catch (const TransferError &e) {
            // The message must start with the read wording, which tells a cut source apart from a
            // write failure.
            QVERIFY2(e.message().startsWith(QStringLiteral("cannot read")), qPrintable(e.message()));
        }
        // No fault hook is armed here, yet the target must still hold Previous: a short source
        // must not replace it.
        QCOMPARE(readAll(target), Previous);
    }
};

// Generates the executable's main, which runs each private slot as a test function.
QTEST_MAIN(TestWriteFaults)
#include "test_write_faults.moc"
