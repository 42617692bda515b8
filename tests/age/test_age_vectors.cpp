// The C2SP age test vectors: each gives exactly its expected outcome, and whatever plaintext
// was released before a failure hashes to the vector's payload hash.

#include "age/age_file.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

namespace {

const QString VectorDir = QStringLiteral(QUORVEL_TEST_DATA "/age/testdata");

// Hybrid (ML-KEM-768 + X25519) recipients are not supported; these vectors are not vendored.
const char *const SkippedVectors[] = {
    "armor_hybrid",
    "hybrid",
    "hybrid_and_x25519",
    "hybrid_bad_tag",
    "hybrid_currupted_enc_mlkem",
    "hybrid_currupted_enc_x25519",
    "hybrid_extra_argument",
    "hybrid_grease",
    "hybrid_identity",
    "hybrid_long_file_key",
    "hybrid_long_share",
    "hybrid_low_order",
    "hybrid_multiple_recipients",
    "hybrid_no_match",
    "hybrid_not_canonical_body",
    "hybrid_not_canonical_enc",
    "hybrid_short_share",
    "hybrid_uppercase",
    "hybrid_x25519_arg",
};

struct Vector
{
    QByteArray expect;
    QByteArray payloadHash;
    QList<QByteArray> identities;
    QList<QByteArray> passphrases;
    bool armored = false;
    QByteArray file;
};

Vector loadVector(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read vector");
    const QByteArray all = f.readAll();
    const qsizetype split = all.indexOf("\n\n");
    Vector v;
    bool zlib = false;
    for (const QByteArray &line : all.first(split).split('\n')) {
        const qsizetype colon = line.indexOf(": ");
        const QByteArray key = line.first(colon);
        const QByteArray value = line.mid(colon + 2);
        if (key == "expect")
            v.expect = value;
        else if (key == "payload")
            v.payloadHash = value;
        else if (key == "identity")
            v.identities.append(value);
        else if (key == "passphrase")
            v.passphrases.append(value);
        else if (key == "armored")
            v.armored = value == "yes";
        else if (key == "compressed")
            zlib = value == "zlib";
    }
    v.file = all.mid(split + 2);
    if (zlib) {
        // qUncompress wants a size hint in front of the zlib stream; it grows past a small one.
        QByteArray framed(4, '\0');
        qToBigEndian<quint32>(quint32(v.file.size()), framed.data());
        v.file = qUncompress(framed + v.file);
    }
    return v;
}

// The vectors' outcome names for our statuses.
QByteArray outcomeName(AgeStatus status)
{
    switch (status) {
    case AgeStatus::Ok:
        return "success";
    case AgeStatus::NoMatch:
        return "no match";
    case AgeStatus::HmacFailure:
        return "HMAC failure";
    case AgeStatus::PayloadFailure:
        return "payload failure";
    case AgeStatus::ArmorFailure:
        return "armor failure";
    // An unsupported version and a work factor above our limit are header failures there.
    case AgeStatus::HeaderFailure:
    case AgeStatus::UnsupportedVersion:
    case AgeStatus::WorkFactorTooHigh:
        return "header failure";
    default:
        return "other: " + ageStatusText(status).toUtf8();
    }
}

} // namespace

class TestAgeVectors : public QObject
{
    Q_OBJECT

private slots:
    void vector_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList names = QDir(VectorDir).entryList(QDir::Files, QDir::Name);
        QVERIFY(names.size() > 100);
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << QDir(VectorDir).filePath(name);
        for (const char *name : SkippedVectors)
            QTest::newRow(name) << QString();
    }

    void vector()
    {
        QFETCH(QString, path);
        if (path.isEmpty())
            QSKIP("hybrid (ML-KEM-768 + X25519) recipients are not supported");
        const Vector v = loadVector(path);
        QVERIFY(!v.expect.isEmpty());

        AgeDecryptKeys keys;
        for (const QByteArray &text : v.identities) {
            const std::optional<AgeIdentity> identity = AgeIdentity::parse(text);
            QVERIFY2(identity, text.constData());
            keys.identities.append(*identity);
        }
        if (!v.passphrases.isEmpty())
            keys.passphrase = v.passphrases.front();
        keys.format = v.armored ? AgeFormat::Armored : AgeFormat::Binary;

        QByteArray input = v.file;
        QBuffer in(&input);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray plain;
        QBuffer out(&plain);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const AgeDecryptResult result = decryptAge(in, out, keys);

        QCOMPARE(outcomeName(result.status), v.expect);
        QCOMPARE(result.payloadBytes, plain.size());
        if (!v.payloadHash.isEmpty())
            QCOMPARE(QCryptographicHash::hash(plain, QCryptographicHash::Sha256).toHex(), v.payloadHash);

        // Left to tell the format itself, every armoured or binary vector takes the same path
        // (but those with garbage before the armour, which are then simply not age).
        QByteArray again = v.file;
        QBuffer in2(&again);
        QVERIFY(in2.open(QIODevice::ReadOnly));
        QBuffer sink;
        QVERIFY(sink.open(QIODevice::WriteOnly));
        keys.format = AgeFormat::Auto;
        const AgeStatus autoStatus = decryptAge(in2, sink, keys).status;
        if (autoStatus != AgeStatus::NotAge || v.expect == "success")
            QCOMPARE(autoStatus, result.status);
    }
};

QTEST_GUILESS_MAIN(TestAgeVectors)
#include "test_age_vectors.moc"
