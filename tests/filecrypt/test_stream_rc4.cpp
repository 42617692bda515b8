/*
 * Tests the piecewise RC4 stream layer. StreamEncrypt and StreamDecrypt work in 8192-byte pieces,
 * report each piece to a TransferProgress, ask it whether to stop, and must give the same bytes as
 * EncryptStream of TDCP_rc4. RecordingProgress logs every step and turns it into a percentage with
 * transferPercent, so the tests can check the reported percentages, inputs that end early and
 * cancellation. A cipher that was never keyed must throw before writing anything.
 */
#include "crypto/dcp_errors.h"
#include "crypto/dcp_sha1.h"
#include "crypto/stream_rc4.h"

#include <QBuffer>
#include <QTest>

#include <utility>
#include <vector>

namespace {

// Repeatable bytes from a linear congruential step, taking bits 16 to 23 of each state.
QByteArray pattern(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 12345;
    for (char &c : data) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return data;
}

struct RecordingProgress : TransferProgress
{
    std::vector<std::pair<quint32, quint32>> steps;
    int stopAfter = -1; // pieces to allow before asking to stop; -1: never
    int asked = 0;

    void step(std::uint32_t read, std::uint32_t size) override { steps.emplace_back(read, size); }
    // asked only counts while stopAfter is set; with 2, the first two checks pass and the third
    // asks to stop.
    bool stopRequested() override { return stopAfter >= 0 && asked++ >= stopAfter; }

    QList<int> percents() const
    {
        QList<int> out;
        for (const auto &[read, size] : steps)
            out << transferPercent(read, size);
        return out;
    }
};

// A cipher keyed with the test passphrase.
struct KeyedRc4 : T_TDCP_rc4
{
    // Keyed the same way as the reference cipher in streamMatchesEncryptStream, so the outputs can
    // be compared.
    KeyedRc4() { InitStr("pass", Sha1Class); }
};

} // namespace

class TestStreamRc4 : public QObject
{
    Q_OBJECT

private slots:
    void percentIsExact_data()
    {
        QTest::addColumn<quint32>("read");
        QTest::addColumn<quint32>("size");
        QTest::addColumn<int>("percent");
        QTest::newRow("8193 complete") << 8193u << 8193u << 100;
        // 8192 of 8193 is 99.99 percent; percentages are truncated, so 100 appears only at the
        // end.
        QTest::newRow("8193 first piece") << 8192u << 8193u << 99;
        // 0xFFFFFFFE * 100 does not fit in 32 bits, so a result of 99 shows that the product is
        // formed in wider arithmetic.
        QTest::newRow("largest size complete") << 0xFFFFFFFFu << 0xFFFFFFFFu << 100;
        QTest::newRow("one byte short of the largest") << 0xFFFFFFFEu << 0xFFFFFFFFu << 99;
        QTest::newRow("half") << 10000u << 20000u << 50;
    }
    void percentIsExact()
    {
        QFETCH(quint32, read);
        QFETCH(quint32, size);
        QFETCH(int, percent);
        QCOMPARE(transferPercent(read, size), percent);
    }

    // Steps, bytes and result for whole inputs: the output is that of EncryptStream, and
    // DecryptStream after a Reset restores the input.
    void streamMatchesEncryptStream_data()
    {
        QTest::addColumn<quint32>("size");
        QTest::addColumn<QList<int>>("percents");
        QTest::newRow("empty") << 0u << QList<int>{};
        QTest::newRow("50") << 50u << QList<int>{100};
        QTest::newRow("one piece") << 8192u << QList<int>{100};
        QTest::newRow("8193") << 8193u << QList<int>{99, 100};
        // Pieces end at 8192, 16384 and 20000 bytes: 40.96, 81.92 and 100 percent, truncated to
        // 40, 81 and 100. An empty input reports no step at all.
        QTest::newRow("20000") << 20000u << QList<int>{40, 81, 100};
    }
    void streamMatchesEncryptStream()
    {
        QFETCH(quint32, size);
        QFETCH(QList<int>, percents);
        const QByteArray plain = pattern(size);

        KeyedRc4 cipher;
        QBuffer in, out;
        in.setData(plain);
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        RecordingProgress progress;
        QCOMPARE(cipher.StreamEncrypt(in, out, size, &progress), size);
        QCOMPARE(progress.percents(), percents);

        TDCP_rc4 reference;
        reference.InitStr("pass", Sha1Class);
        QBuffer refIn, refOut;
        refIn.setData(plain);
        refIn.open(QIODevice::ReadOnly);
        refOut.open(QIODevice::WriteOnly);
        reference.EncryptStream(refIn, refOut, size);
        QCOMPARE(out.data(), refOut.data());

        // Reset returns the keystream to its start, so decryption lines up with the encryption
        // just done.
        cipher.Reset();
        QBuffer back, restored;
        back.setData(out.data());
        back.open(QIODevice::ReadOnly);
        restored.open(QIODevice::WriteOnly);
        QCOMPARE(cipher.DecryptStream(back, restored, size), size);
        QCOMPARE(restored.data(), plain);
    }

    // Over many pieces only steps that move the percentage are reported, in order, one per
    // percent, and the last one always stands where the transfer ended, also when the input
    // ends early in the middle of a percent.
    void stepsSkipUnchangedPercentages_data()
    {
        QTest::addColumn<quint32>("size");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("lastPercent");
        QTest::newRow("300 pieces") << 300u * 8192 << 300 * 8192 << 100;
        // The input ends 100 bytes into the 151st piece of 300, so the call returns the bytes it
        // actually read, and the last step stands at that count: 50 percent.
        QTest::newRow("ends early mid-percent") << 300u * 8192 << 150 * 8192 + 100 << 50;
        // 10000 of 20000 gives steps at 8192 (40) and 10000 (50).
        QTest::newRow("ends early on a piece") << 20000u << 10000 << 50;
    }
    void stepsSkipUnchangedPercentages()
    {
        QFETCH(quint32, size);
        QFETCH(int, available);
        QFETCH(int, lastPercent);
        KeyedRc4 cipher;
        QBuffer in, out;
        in.setData(pattern(available));
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        RecordingProgress progress;
        QCOMPARE(cipher.StreamDecrypt(in, out, size, &progress), quint32(available));
        QCOMPARE(out.size(), available);

        const QList<int> percents = progress.percents();
        QVERIFY(!percents.isEmpty());
        // At most one step per percentage from 0 to 100, plus a final step at the end position
        // that may repeat the one before it; that is why the loop leaves out the last element.
        QVERIFY(percents.size() <= 102);
        QCOMPARE(progress.steps.back().first, quint32(available));
        QCOMPARE(percents.back(), lastPercent);
        for (qsizetype i = 1; i + 1 < percents.size(); ++i)
            QVERIFY2(percents[i] > percents[i - 1], "a step repeats the percentage before it");
    }

    void stopBetweenPieces()
    {
        KeyedRc4 cipher;
        QBuffer in, out;
        in.setData(pattern(5 * 8192));
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        RecordingProgress progress;
        progress.stopAfter = 2;
        // Two pieces are written before the third check asks to stop and TransferCancelled is
        // thrown.
        QVERIFY_THROWS_EXCEPTION(TransferCancelled, cipher.StreamEncrypt(in, out, 5 * 8192, &progress));
        QCOMPARE(out.size(), 2 * 8192);
    }

    void unkeyedCipherFails()
    {
        T_TDCP_rc4 cipher;
        QBuffer in, out;
        in.setData(pattern(10));
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        try {
            cipher.StreamEncrypt(in, out, 10);
            QFAIL("no error");
        } catch (const EDCP_cipher &e) {
            // The error is EDCP_cipher with this message, and nothing reaches the output.
            QCOMPARE(QByteArray(e.what()), QByteArray("Cipher not initialized"));
        }
        QCOMPARE(out.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStreamRc4)
#include "test_stream_rc4.moc"
