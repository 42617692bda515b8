/*
 * Tests the transfer layer around the container. It covers the pure path helpers
 * defaultContainerPath and safeStoredFileName, WriteBehindDevice buffering writes to a file, and
 * FileTransferJob. The job encrypts or decrypts on a worker and delivers progress, done and failed
 * back to its owner. JobRun drives each job to its outcome inside a local QEventLoop, because the
 * worker waits on each step until it is delivered. Failure tests feed a FailingDevice or cancel
 * before start, then check that the target directory holds only what was there before; lifetime
 * tests delete a job while it runs or from its own outcome slot.
 */
#include "crypto/dcp_sha1.h"
#include "filecrypt/file_transfer.h"
#include "filecrypt/file_transfer_job.h"
#include "filecrypt/write_behind.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

const FileContainerKeys Keys{"KelVimrO", "secret"};

QByteArray randomBytes(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes every run, so a failed comparison repeats.
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    return data;
}

// Gives `good` bytes, then fails every read.
class FailingDevice : public QIODevice
{
public:
    // Opens itself, so it can be handed over as a ready source.
    explicit FailingDevice(qint64 good) : m_left(good) { open(QIODevice::ReadOnly); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Once the good bytes are used up, every further read reports an error with -1.
        if (m_left == 0)
            return -1;
        const qint64 n = std::min(maxSize, m_left);
        // The content does not matter; failureDiscardsOutput only needs 10000 bytes before the
        // failure.
        std::memset(data, 'z', size_t(n));
        m_left -= n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_left;
};

// Runs a job to its end with the event loop turning; records the steps and the thread they
// arrived on.
struct JobRun
{
    QList<int> percents;
    QList<quint32> reads;
    bool allOnOwnerThread = true;
    int done = 0;
    QStringList failures;

    explicit JobRun(FileTransferJob &job)
    {
        QObject::connect(&job, &FileTransferJob::progress, [this](int percent, quint32 read, quint32) {
            percents << percent;
            reads << read;
            // Each progress call must run on the application's thread, where the job lives.
            allOnOwnerThread =
                allOnOwnerThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        QObject::connect(&job, &FileTransferJob::done, [this] { ++done; });
        QObject::connect(&job, &FileTransferJob::failed, [this](const QString &error) { failures << error; });
        // A real event loop: the worker waits on every step until the loop has delivered it.
        QEventLoop loop;
        QObject::connect(&job, &FileTransferJob::done, &loop, &QEventLoop::quit);
        QObject::connect(&job, &FileTransferJob::failed, &loop, &QEventLoop::quit);
        // Keeps a hung job from blocking the test: after a minute the loop quits, and the
        // isRunning and count checks then fail.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        job.start();
        QVERIFY(job.isRunning());
        loop.exec();
        QVERIFY(!job.isRunning());
    }
};

TransferTask decryptionTask(const QString &container, const QString &output)
{
    // Returns an empty task when the file cannot be opened or its header is not Ok; otherwise the
    // header read leaves the file and the cipher ready for the body, and both move into the task.
    auto file = std::make_unique<QFile>(container);
    if (!file->open(QIODevice::ReadOnly))
        return {};
    auto cipher = std::make_unique<T_TDCP_rc4>();
    const FileHeaderRead header = readFileContainerHeader(*file, *cipher, Keys);
    if (header.status != FileReadStatus::Ok)
        return {};
    return beginDecryption(std::move(file), std::move(cipher), header.bodyBytes, output);
}

} // namespace

class TestFileTransfer : public QObject
{
    Q_OBJECT

private slots:
    void defaultContainerPath_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("container");
        // Only the last extension is replaced; a dot in a folder name, or a leading dot of the
        // file name, does not count as one.
        QTest::newRow("extension replaced") << "/d/report.doc"
                                            << "/d/report.crpfls";
        QTest::newRow("no extension") << "/d/README"
                                      << "/d/README.crpfls";
        QTest::newRow("last extension only") << "x/a.tar.gz"
                                             << "x/a.tar.crpfls";
        QTest::newRow("dot in the folder only") << "/d.v/notes"
                                                << "/d.v/notes.crpfls";
        QTest::newRow("leading dot is no extension") << ".bashrc"
                                                     << ".bashrc.crpfls";
    }
    void defaultContainerPath()
    {
        QFETCH(QString, source);
        QFETCH(QString, container);
        QCOMPARE(::defaultContainerPath(source), container);
    }

    void safeStoredFileName_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "a.txt"
                               << "a.txt";
        QTest::newRow("climbs with /") << "../../etc/passwd"
                                       << "passwd";
        QTest::newRow("climbs with \\") << "..\\..\\boot.ini"
                                        << "boot.ini";
        QTest::newRow("absolute") << "/tmp/x"
                                  << "x";
        QTest::newRow("drive path") << "C:\\Windows\\a.dll"
                                    << "a.dll";
        // Names made only of dots, ending in a separator or empty give an empty result.
        QTest::newRow("dot dot") << ".."
                                 << "";
        QTest::newRow("dot") << "dir/."
                             << "";
        QTest::newRow("folder only") << "dir/"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        // Any C0 or C1 control character or bidirectional formatting character rejects the whole
        // name; none of them is stripped out.
        QTest::newRow("control character") << QStringLiteral("a\u0001b") << "";
        QTest::newRow("C1 control") << QStringLiteral("a\u009Bb") << "";
        QTest::newRow("right-to-left override") << QStringLiteral("evil\u202Etxt.exe") << "";
        QTest::newRow("left-to-right embedding") << QStringLiteral("a\u202Ab") << "";
        QTest::newRow("first strong isolate") << QStringLiteral("a\u2068b") << "";
        QTest::newRow("pop isolate") << QStringLiteral("a\u2069b") << "";
        // The no-break space, Cyrillic letters and the numero sign pass unchanged.
        QTest::newRow("other letters kept")
            << QStringLiteral("отчёт\u00A0№1.txt") << QStringLiteral("отчёт\u00A0№1.txt");
    }
    void safeStoredFileName()
    {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QCOMPARE(::safeStoredFileName(stored), name);
    }

    // Encrypt and decrypt through the job: every step the core reports reaches the owner's
    // thread in order, the last at 100, and the file comes back whole.
    void jobRoundTrip()
    {
        QTemporaryDir dir;
        // 3 MiB + 77 bytes take 385 reads of 8192, more than one per percent, so every value from
        // 0 to 100 appears once and the job reports 101 steps.
        const QByteArray plain = randomBytes(3 * 1024 * 1024 + 77);
        const QString source = dir.filePath(QStringLiteral("data.bin"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(plain) == plain.size());
        file.close();
        const QString container = dir.filePath(QStringLiteral("data.crpfls"));

        const TDataCrpFile header = makeFileHeader(QStringLiteral("data.bin"), QString(), 45413.5);
        FileTransferJob encrypt(beginEncryption(source, container, header, Keys));
        JobRun encrypted(encrypt);
        QCOMPARE(encrypted.done, 1);
        QVERIFY(encrypted.failures.isEmpty());
        QVERIFY(encrypted.allOnOwnerThread);
        QCOMPARE(encrypted.percents.size(), 101);
        QCOMPARE(encrypted.percents.last(), 100);
        QCOMPARE(encrypted.reads.last(), quint32(plain.size()));
        // 19 words: ten check words plus a newline and data.bin.
        QCOMPARE(QFileInfo(container).size(), FileContainer::bodyOffset(19) + plain.size());

        const QString restored = dir.filePath(QStringLiteral("restored.bin"));
        FileTransferJob decrypt(decryptionTask(container, restored));
        JobRun decrypted(decrypt);
        QCOMPARE(decrypted.done, 1);
        QFile back(restored);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QVERIFY(back.readAll() == plain);
    }

    // A failed transfer leaves nothing of its output: no partial file, no temporary file, and
    // an existing file at the target keeps its content.
    void failureDiscardsOutput_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("error");
        // The source yields 10000 bytes and then fails while the task expects 30000; the message
        // names the source and both counts.
        QTest::newRow("source fails")
            << false << "cannot read broken source: it ended after 10000 of 30000 bytes";
        QTest::newRow("cancelled") << true << "the transfer was interrupted";
    }
    void failureDiscardsOutput()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.bin"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();

        TransferTask task;
        task.direction = TransferDirection::Decrypt;
        task.cipher = std::make_unique<T_TDCP_rc4>();
        // Keyed directly, because this task is built without reading a header.
        task.cipher->InitStr("secret", Sha1Class);
        task.source = std::make_unique<FailingDevice>(10000);
        task.sourceName = QStringLiteral("broken source");
        task.destination = std::make_unique<OutputFile>(OutputTarget{target});
        // The destination is already open when the job starts, yet out.bin must still hold "old"
        // afterwards.
        QVERIFY(task.destination->open());
        task.size = 30000;
        FileTransferJob job(std::move(task));
        // Cancelling before start must still end in failed, and done is never emitted.
        if (cancel)
            job.cancel();
        JobRun run(job);
        QCOMPARE(run.done, 0);
        QCOMPARE(run.failures, QStringList{error});
        // Only out.bin may remain, with no temporary or partial file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    // What reaches the file is what was written, in order, whatever the sizes of the writes.
    void writeBehindKeepsOrder()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("out")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray data = randomBytes(5 * 1024 * 1024 + 123);
        WriteBehindDevice out(file);
        // Write sizes follow step * 3 % 20011 + 1: 1, 4, 13, 40, 121 and so on up to 20011 bytes,
        // so the writes cross buffer boundaries at many offsets, and each must be accepted in
        // full.
        for (qsizetype at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 20011 + 1)
            QCOMPARE(out.write(data.constData() + at, std::min(step, data.size() - at)),
                     std::min(step, data.size() - at));
        // finish() reports whether all the pending data reached the file.
        QVERIFY(out.finish());
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == data);
    }

    // A full disk: the failure reaches the writer's caller, at the latest when it finishes.
    void writeBehindReportsFailure()
    {
        // Writes to /dev/full fail as if the disk were full.
        QFile full(QStringLiteral("/dev/full"));
        if (!full.open(QIODevice::WriteOnly))
            QSKIP("no /dev/full here");
        WriteBehindDevice out(full);
        bool refused = false;
        // Stops at the first refused write or after 1000 writes of 8 KiB; either way finish() must
        // return false.
        for (int i = 0; i < 1000 && !refused; ++i)
            refused = out.write(QByteArray(8192, 'x')) != 8192;
        QVERIFY(!out.finish());
    }

    // The owner may drop a running job without waiting for it: the worker stops, cleans up
    // and nothing reaches the destroyed job.
    void destroyWhileRunning()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("big.bin"));
        QFile file(source);
        // resize makes a 256 MiB file without writing its data, large enough that the job is still
        // running when it is deleted.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(256 * 1024 * 1024));
        file.close();
        auto *job =
            new FileTransferJob(beginEncryption(source, dir.filePath(QStringLiteral("big.crpfls")),
                                                makeFileHeader(QStringLiteral("big.bin"), {}, 0), Keys));
        job->start();
        delete job;
        // The partial container must vanish within a minute, leaving only the source.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(dir.path()).entryList(QDir::Files),
                                  QStringList{QStringLiteral("big.bin")}, 60000);
        QTest::qWait(100); // lets the worker's objects delete themselves
    }

    // The owner may delete the job from the slot that receives the outcome.
    void deleteFromOutcomeSlot()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("small.bin"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(randomBytes(100000)) == 100000);
        file.close();
        auto *job =
            new FileTransferJob(beginEncryption(source, dir.filePath(QStringLiteral("small.crpfls")),
                                                makeFileHeader(QStringLiteral("small.bin"), {}, 0), Keys));
        // QPointer turns null once the job is destroyed, which proves the delete inside the slot
        // took effect.
        QPointer<FileTransferJob> watch(job);
        QEventLoop loop;
        QObject::connect(job, &FileTransferJob::done, [&] {
            delete job;
            loop.quit();
        });
        job->start();
        loop.exec();
        QVERIFY(watch.isNull());
        // 20 words: ten check words plus a newline and small.bin, so the body starts at 21 + 2 *
        // 20, and the whole container is on disk by the time done arrives.
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("small.crpfls"))).size(), 21 + 2 * 20 + 100000);
    }
};

QTEST_GUILESS_MAIN(TestFileTransfer)
#include "test_file_transfer.moc"
