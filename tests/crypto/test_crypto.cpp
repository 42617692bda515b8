/*
 * Tests the SHA-1 hash and RC4 cipher classes against known digests and keystreams, against Qt's
 * own SHA-1 and against plain RC4 reference routines. Small helpers build deterministic data, run
 * a cipher in place and turn a thrown exception into its message, so each slot can compare results
 * and error text directly. A recording subclass shows how the stream operations split their input
 * into cipher calls, and because every call restarts the keystream indices, several slots check
 * that decrypting needs the same call sizes as encrypting.
 */
#include "crypto/dcp_errors.h"
#include "crypto/dcp_rc4.h"
#include "crypto/dcp_sha1.h"
#include "support/rc4_oracle.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// One-shot digest through the class under test. The 20-byte buffer matches the 160-bit hash size
// checked in classIdentity.
QByteArray sha1(const QByteArray &data)
{
    TDCP_sha1 hash;
    QByteArray digest(20, '\0');
    hash.Init();
    hash.UpdateStr(data);
    hash.Final(digest.data());
    return digest;
}

// Deterministic pseudo-random bytes from a linear congruential step, keeping bits 16 to 23 of the
// state. For seed 7 the first step gives 3429651764, shifted right by 16 that is 52332, and its
// low byte is 108. Different seeds give independent keys and payloads.
QByteArray pattern(int size, int seed = 7)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = quint32(seed);
    for (char &c : data) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return data;
}

// Takes the data by value and transforms the copy in place, so the caller's input is left as it
// was and the result can be compared with it.
QByteArray encrypt(TDCP_cipher &cipher, QByteArray data)
{
    cipher.Encrypt(data.constData(), data.data(), quint32(data.size()));
    return data;
}

// Records the size of every cipher call the stream operations make.
class CallRecordingRc4 : public TDCP_rc4
{
public:
    // One entry per call, in call order, so streamPieces can compare the whole sequence with its
    // expected piece sizes.
    std::vector<quint32> calls;
    void Encrypt(const void *in, void *out, std::uint32_t size) override
    {
        calls.push_back(size);
        // Delegating keeps the output real, so the recorded run still encrypts.
        TDCP_rc4::Encrypt(in, out, size);
    }
};

// Hash whose Update always throws. Its static metadata hides the base class's, so it can be
// wrapped with TDCP_hashclass::of and handed to InitStr to test how a hash failure is reported.
class ThrowingHash : public TDCP_hash
{
public:
    using TDCP_hash::TDCP_hash;
    static int GetId() { return 99; }
    static QString GetAlgorithm() { return QStringLiteral("broken"); }
    static int GetHashSize() { return 160; }
    static bool SelfTest() { return false; }
    void Update(const void *, std::uint32_t) override { throw EDCP_hash("hash exploded"); }
};

// Runs f and returns the message of anything it throws that derives from std::exception. It
// returns an empty string when nothing is thrown, and other exception types propagate.
template <class F> QString errorOf(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromLatin1(e.what());
    }
    return {};
}

} // namespace

class TestCrypto : public QObject
{
    Q_OBJECT

private slots:
    void classIdentity()
    {
        QCOMPARE(TDCP_sha1::GetId(), 2);
        QCOMPARE(TDCP_sha1::GetAlgorithm(), QStringLiteral("SHA1"));
        QCOMPARE(TDCP_sha1::GetHashSize(), 160);
        QCOMPARE(TDCP_rc4::GetId(), 19);
        QCOMPARE(TDCP_rc4::GetAlgorithm(), QStringLiteral("RC4"));
        QCOMPARE(TDCP_rc4::GetMaxKeySize(), 2048);
        // The base classes answer with placeholder values, -1 and a failing self test, which the
        // concrete classes override.
        QCOMPARE(TDCP_hash::GetId(), -1);
        QCOMPARE(TDCP_cipher::GetMaxKeySize(), -1);
        QVERIFY(!TDCP_cipher::SelfTest());

        // The class reference answers without an instance; an instance answers for its class.
        QCOMPARE(Sha1Class.GetHashSize(), 160);
        // Create with a null owner yields an instance whose virtual queries report the SHA-1 class
        // values.
        const std::unique_ptr<TDCP_hash> made = Sha1Class.Create(nullptr);
        QCOMPARE(made->HashSize(), 160);
        QCOMPARE(made->Algorithm(), QStringLiteral("SHA1"));
        const std::unique_ptr<TDCP_cipher> rc4 = std::make_unique<TDCP_rc4>();
        QCOMPARE(rc4->MaxKeySize(), 2048);
        QCOMPARE(rc4->Id(), 19);
    }

    void selfTests()
    {
        QVERIFY(TDCP_sha1::SelfTest());
        QVERIFY(TDCP_rc4::SelfTest());
    }

    // Each row pairs a message with its expected digest as lowercase hex, because sha1Vectors
    // compares after toHex.
    void sha1Vectors_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray() << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
        QTest::newRow("448 bits") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                  << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
        QTest::newRow("million a") << QByteArray(1000000, 'a')
                                   << QByteArray("34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    }
    void sha1Vectors()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digest);
        QCOMPARE(sha1(message).toHex(), digest);
    }

    // Lengths on both sides of 55 and 56 bytes and of whole 64-byte blocks, where SHA-1 padding
    // shifts. 55 bytes plus the 0x80 byte plus the 8-byte length fill exactly one block, and 56
    // needs a second.
    void sha1PaddingBoundaries_data()
    {
        QTest::addColumn<int>("length");
        for (int length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128})
            QTest::addRow("%d bytes", length) << length;
    }
    void sha1PaddingBoundaries()
    {
        QFETCH(int, length);
        const QByteArray data = pattern(length);
        // Qt's own SHA-1 serves as the reference, so any length can be checked without a stored
        // digest.
        QCOMPARE(sha1(data), QCryptographicHash::hash(data, QCryptographicHash::Sha1));
    }

    void sha1IncrementalEqualsOneShot()
    {
        const QByteArray data = pattern(300);
        const QByteArray expected = sha1(data);
        // Every split from 0 to 300 is tried, and split 0 feeds an empty first Update. Each
        // remainder is then fed in pieces of 1, 63, 64 or 65 bytes, so the buffered partial block
        // is crossed at every offset. That makes 301 times 4 digests.
        for (int split = 0; split <= data.size(); ++split) {
            for (int second : {1, 63, 64, 65}) {
                TDCP_sha1 hash;
                hash.Init();
                int pos = 0;
                hash.Update(data.constData(), quint32(split));
                pos = split;
                while (pos < data.size()) {
                    const int n = std::min<int>(second, int(data.size()) - pos);
                    hash.Update(data.constData() + pos, quint32(n));
                    pos += n;
                }
                QByteArray digest(20, '\0');
                hash.Final(digest.data());
                QCOMPARE(digest, expected);
            }
        }
    }

    void sha1UpdateStreamReadsInPieces()
    {
        QByteArray data = pattern(20000);
        QBuffer stream(&data);
        stream.open(QIODevice::ReadOnly);
        TDCP_sha1 hash;
        hash.Init();
        // The stream holds only 20000 bytes, so the digest must equal the one-shot hash of exactly
        // those bytes.
        hash.UpdateStream(stream, 30000); // asks for more than there is: hashes what came
        QByteArray digest(20, '\0');
        hash.Final(digest.data());
        QCOMPARE(digest, sha1(data));
    }

    void sha1NotStarted()
    {
        TDCP_sha1 hash;
        char digest[20];
        QCOMPARE(errorOf([&] { hash.Update("x", 1); }), QStringLiteral("Hash not initialized"));
        hash.Init();
        hash.Update("x", 1);
        // Final ends the initialized state, so Update and Final fail afterwards until Init is
        // called again.
        hash.Final(digest);
        QVERIFY(!hash.Initialized());
        QCOMPARE(errorOf([&] { hash.Update("x", 1); }), QStringLiteral("Hash not initialized"));
        QCOMPARE(errorOf([&] { hash.Final(digest); }), QStringLiteral("Hash not initialized"));
        hash.Init();
        QCOMPARE(errorOf([&] { hash.Update("x", 1); }), QString());
    }

    void rc4StandardKeystream_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("keystreamStart");
        // RFC 6229 test vectors, offset 0.
        QTest::newRow("40-bit") << QByteArray::fromHex("0102030405")
                                << QByteArray::fromHex("b2396305f03dc027ccc3524a0a1118a8");
        QTest::newRow("128-bit") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10")
                                 << QByteArray::fromHex("9ac7cc9a609d1ef7b2932899cde41b97");
        QTest::newRow("256-bit") << QByteArray::fromHex(
                                        "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20")
                                 << QByteArray::fromHex("eaa6bd25880bf93d3f5d1e4ca2611d91");
    }
    void rc4StandardKeystream()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, keystreamStart);
        TDCP_rc4 rc4;
        // Init takes the key length in bits, not bytes.
        rc4.Init(key.constData(), quint32(key.size() * 8));
        // Encrypting zeros exposes the raw keystream for comparison with the table.
        QCOMPARE(encrypt(rc4, QByteArray(keystreamStart.size(), '\0')), keystreamStart);
    }

    void rc4OneCallIsStandardRc4_data()
    {
        QTest::addColumn<int>("keyBytes");
        QTest::newRow("20-byte digest") << 20;
        // 256 bytes is 2048 bits, the maximum key size, so each key byte is used exactly once
        // while the permutation is set up.
        QTest::newRow("2048 bits, each key byte once") << 256;
    }
    void rc4OneCallIsStandardRc4()
    {
        QFETCH(int, keyBytes);
        const QByteArray key = pattern(keyBytes, 3);
        const QByteArray data = pattern(5000, 11);
        TDCP_rc4 rc4;
        rc4.Init(key.constData(), quint32(keyBytes * 8));
        // A single call on a freshly keyed cipher must equal textbook RC4; the variant behaviour
        // only shows across several calls.
        QCOMPARE(encrypt(rc4, data), textbookRc4(key, data));
    }

    void rc4CallsAgreeWithCallwiseOracle()
    {
        // Many keys and call lengths, so that every path of the transform (the swap touching the
        // next cell among them) meets the plain implementation.
        for (int seed = 1; seed <= 40; ++seed) {
            // Key lengths run from 1 to 32 bytes. Seed 31 gives 32 bytes and seed 32 gives 1 byte.
            const QByteArray key = pattern(1 + seed % 32, seed);
            TDCP_rc4 rc4;
            rc4.Init(key.constData(), quint32(key.size() * 8));
            CallwiseRc4Oracle oracle(key);
            for (int length : {1, 7, 8, 9, 255, 256, 1000, 8192}) {
                const QByteArray data = pattern(length, seed + length);
                // The same cipher object is reused across lengths, so the permutation carried from
                // call to call is also compared with the oracle.
                QCOMPARE(encrypt(rc4, data), oracle.call(data));
            }
        }
    }

    void rc4CallsRestartIndices()
    {
        const QByteArray key = QByteArray::fromHex("0102030405");
        const QByteArray data = pattern(10);
        TDCP_rc4 whole;
        whole.Init(key.constData(), 40);
        const QByteArray oneCall = encrypt(whole, data);

        TDCP_rc4 split;
        split.Init(key.constData(), 40);
        QByteArray twoCalls = encrypt(split, data.left(5));
        twoCalls += encrypt(split, data.mid(5));
        // The first call matches the one-call output, but the second call restarts its indices on
        // the advanced permutation, so the remaining bytes differ.
        QCOMPARE(twoCalls.left(5), oneCall.left(5));
        QVERIFY(twoCalls.mid(5) != oneCall.mid(5));
    }

    void rc4ResetRewindsKeystream()
    {
        const QByteArray key = pattern(20, 5);
        const QByteArray data = pattern(777);
        TDCP_rc4 rc4;
        rc4.Init(key.constData(), 160);
        const QByteArray first = encrypt(rc4, data);
        encrypt(rc4, data); // moves the permutation on
        // Reset returns to the permutation produced by Init, so the first ciphertext is reproduced
        // and Decrypt after another Reset inverts it.
        rc4.Reset();
        QCOMPARE(encrypt(rc4, data), first);
        rc4.Reset();
        QByteArray back = first;
        rc4.Decrypt(back.constData(), back.data(), quint32(back.size()));
        QCOMPARE(back, data);
    }

    void rc4InvalidKeySizes_data()
    {
        QTest::addColumn<quint32>("bits");
        QTest::addColumn<bool>("accepted");
        // Each row gives a bit count and whether Init must accept it; the row names state the rule
        // being tested.
        QTest::newRow("0") << 0u << false;
        QTest::newRow("4, no whole byte") << 4u << false;
        QTest::newRow("2049, not a multiple of 4") << 2049u << false;
        QTest::newRow("2052, above the maximum") << 2052u << false;
        QTest::newRow("2048") << 2048u << true;
        QTest::newRow("160") << 160u << true;
        QTest::newRow("12") << 12u << true;
    }
    void rc4InvalidKeySizes()
    {
        QFETCH(quint32, bits);
        QFETCH(bool, accepted);
        // 260 bytes covers the largest size tried, 2052 bits, so Init never reads past the buffer.
        const QByteArray key = pattern(260);
        TDCP_rc4 rc4;
        rc4.Init(key.constData(), 160); // keyed before: a failing Init leaves it unkeyed
        const QString error = errorOf([&] { rc4.Init(key.constData(), bits); });
        QCOMPARE(error.isEmpty(), accepted);
        // A rejected Init must leave the cipher unkeyed even though it was keyed just before.
        QCOMPARE(rc4.Initialized(), accepted);
        if (!accepted)
            QCOMPARE(error, QStringLiteral("Invalid key size"));
    }

    void rc4UnkeyedRefusesAndWritesNothing()
    {
        TDCP_rc4 rc4;
        QByteArray data("untouched");
        QCOMPARE(errorOf([&] { rc4.Encrypt(data.constData(), data.data(), 9); }),
                 QStringLiteral("Cipher not initialized"));
        // A refused call must not touch the output buffer.
        QCOMPARE(data, QByteArray("untouched"));
        rc4.Init("\x01\x02\x03\x04\x05", 40);
        // Burn returns a keyed cipher to the unkeyed state, so Decrypt is refused as well.
        rc4.Burn();
        QCOMPARE(errorOf([&] { rc4.Decrypt(data.constData(), data.data(), 9); }),
                 QStringLiteral("Cipher not initialized"));
        QCOMPARE(data, QByteArray("untouched"));
    }

    void rc4ZeroSizeCallChangesNothing()
    {
        TDCP_rc4 rc4;
        rc4.Init("\x01\x02\x03\x04\x05", 40);
        char byte = 'x';
        rc4.Encrypt(&byte, &byte, 0);
        QCOMPARE(byte, 'x');
        const QByteArray afterEmptyCall = encrypt(rc4, QByteArray(8, '\0'));
        // These are the first eight keystream bytes of the 40-bit key, so the empty call advanced
        // nothing.
        QCOMPARE(afterEmptyCall, QByteArray::fromHex("b2396305f03dc027"));
    }

    void destroyingKeyedCipherWipesKeyMaterial()
    {
        // Raw storage with explicit construction and destruction lets the bytes be inspected after
        // the destructor has run.
        alignas(TDCP_rc4) unsigned char storage[sizeof(TDCP_rc4)];
        auto *rc4 = new (storage) TDCP_rc4;
        const QByteArray key = pattern(20);
        rc4->Init(key.constData(), 160);
        rc4->~TDCP_rc4();
        // Both 256-byte permutations are overwritten with 0xFF.
        int longestRun = 0, run = 0;
        for (unsigned char b : storage) {
            run = b == 0xFF ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
        // 512 is the two 256-byte permutations together; a shorter run means some key material
        // stayed in memory.
        QVERIFY(longestRun >= 512);
    }

    void initStrKeysWithPassphraseDigest()
    {
        // The empty passphrase is included, so InitStr must still key the cipher with the digest
        // of no bytes.
        for (const QByteArray &passphrase : {QByteArray(), QByteArray("secret")}) {
            TDCP_rc4 rc4;
            rc4.InitStr(passphrase, Sha1Class);
            const QByteArray data = pattern(64);
            // InitStr keys with the full 20-byte SHA-1 digest of the passphrase.
            QCOMPARE(encrypt(rc4, data), textbookRc4(sha1(passphrase), data));
        }
    }

    void initStrRekeysKeyedCipher()
    {
        const QByteArray data = pattern(100);
        TDCP_rc4 reused;
        reused.InitStr("first", Sha1Class);
        encrypt(reused, data);
        reused.InitStr("second", Sha1Class);
        TDCP_rc4 fresh;
        fresh.InitStr("second", Sha1Class);
        // Rekeying must discard the permutation left by the earlier key and its encryption, so the
        // reused cipher must match a fresh one.
        QCOMPARE(encrypt(reused, data), encrypt(fresh, data));
    }

    void initStrReplacesHashFailure()
    {
        TDCP_rc4 rc4;
        const QString error = errorOf([&] { rc4.InitStr("x", TDCP_hashclass::of<ThrowingHash>()); });
        // The hash's own message is replaced by this fixed text, and the cipher stays unkeyed.
        QCOMPARE(error, QStringLiteral("Unable to allocate sufficient memory for hash digest"));
        QVERIFY(!rc4.Initialized());
    }

    void streamPieces_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<quint32>("size");
        QTest::addColumn<std::vector<quint32>>("calls");
        // Rows give the available bytes, the requested size and the cipher calls expected. Pieces
        // are at most 8192 bytes: 20000 is 8192 plus 8192 plus 3616, and 9000 available is 8192
        // plus 808. A zero size makes no call at all.
        QTest::newRow("nothing") << 100 << 0u << std::vector<quint32>{};
        QTest::newRow("one piece") << 8192 << 8192u << std::vector<quint32>{8192};
        QTest::newRow("piece and a byte") << 8193 << 8193u << std::vector<quint32>{8192, 1};
        QTest::newRow("20000") << 20000 << 20000u << std::vector<quint32>{8192, 8192, 3616};
        QTest::newRow("input shorter than size") << 100 << 20000u << std::vector<quint32>{100};
        QTest::newRow("input ends in second piece") << 9000 << 20000u << std::vector<quint32>{8192, 808};
    }
    void streamPieces()
    {
        QFETCH(int, available);
        QFETCH(quint32, size);
        QFETCH(std::vector<quint32>, calls);
        QByteArray input = pattern(available);
        QBuffer in(&input);
        in.open(QIODevice::ReadOnly);
        QByteArray output;
        QBuffer out(&output);
        out.open(QIODevice::WriteOnly);
        CallRecordingRc4 rc4;
        rc4.InitStr("pieces", Sha1Class);
        const quint32 read = rc4.EncryptStream(in, out, size);
        QCOMPARE(rc4.calls, calls);
        // The stream reads and writes at most the requested size, and fewer when the input runs
        // out first.
        const quint32 expectedRead = std::min<quint32>(size, quint32(available));
        QCOMPARE(read, expectedRead);
        QCOMPARE(output.size(), qsizetype(expectedRead));
    }

    void streamRoundTripNeedsSamePieces()
    {
        QByteArray plain = pattern(20000);
        QBuffer in(&plain);
        in.open(QIODevice::ReadOnly);
        QByteArray sealed;
        QBuffer out(&sealed);
        out.open(QIODevice::WriteOnly);
        TDCP_rc4 rc4;
        rc4.InitStr("round trip", Sha1Class);
        QCOMPARE(rc4.EncryptStream(in, out, 20000), 20000u);

        // Reset before decrypting restarts the keystream, and DecryptStream uses the same
        // 8192-byte pieces as EncryptStream, so the round trip is exact.
        rc4.Reset();
        QBuffer sealedIn(&sealed);
        sealedIn.open(QIODevice::ReadOnly);
        QByteArray restored;
        QBuffer restoredOut(&restored);
        restoredOut.open(QIODevice::WriteOnly);
        QCOMPARE(rc4.DecryptStream(sealedIn, restoredOut, 20000), 20000u);
        QCOMPARE(restored, plain);

        // One call over the whole body restores only the first piece.
        TDCP_rc4 fresh;
        fresh.InitStr("round trip", Sha1Class);
        QByteArray oneCall = sealed;
        fresh.Decrypt(oneCall.constData(), oneCall.data(), quint32(oneCall.size()));
        QCOMPARE(oneCall.left(8192), plain.left(8192));
        // Past the first piece the stream restarted its indices, which a single call does not, so
        // the rest of the data stays scrambled.
        QVERIFY(oneCall.mid(8192) != plain.mid(8192));
    }

    void streamWriteFailureIsAnError()
    {
        QByteArray plain = pattern(100);
        QBuffer in(&plain);
        in.open(QIODevice::ReadOnly);
        QBuffer closed; // never opened: every write fails
        TDCP_rc4 rc4;
        rc4.InitStr("x", Sha1Class);
        // A failed write must throw, not shorten the output silently.
        QVERIFY_THROWS_EXCEPTION(StreamWriteError, rc4.EncryptStream(in, closed, 100));
    }

    void stringTransforms()
    {
        TDCP_rc4 rc4;
        rc4.Init("\x01\x02\x03\x04\x05", 40);
        const QByteArray sealed = rc4.EncryptString(QByteArray(4, '\0'));
        // EncryptString returns the ciphertext as Base64, and DecryptString expects that form.
        QCOMPARE(sealed, QByteArray::fromHex("b2396305").toBase64());
        QCOMPARE(sealed, QByteArray("sjljBQ=="));
        rc4.Reset();
        QCOMPARE(rc4.DecryptString(sealed), QByteArray(4, '\0'));
    }

    void ownerDestroysOwnedComponents()
    {
        auto owner = std::make_unique<TDCP_rc4>();
        // Passing an owner registers the new component with it.
        auto *owned = new TDCP_sha1(owner.get());
        auto *released = new TDCP_sha1(owner.get());
        // Deleting an owned component first must take it off the owner's list, or the owner would
        // destroy it a second time.
        delete released; // leaves the owner's list
        QCOMPARE(owned->Owner(), owner.get());
        owner.reset(); // destroys `owned`; ASan reports a leak or double free otherwise
    }
};

// Runs every private slot in order, feeding each test that has a _data companion once per row.
QTEST_GUILESS_MAIN(TestCrypto)
#include "test_crypto.moc"
