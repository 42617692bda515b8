// libFuzzer target for the age reader: the armour, the header and the payload stream. Any input
// must give a typed outcome, never a crash or an allocation beyond the bounds.
//
// Each input is read twice: as a whole file (binary or armoured, with an identity and a
// passphrase), and as the payload behind a valid header whose file key we hold, so the fuzzer
// reaches the STREAM code without having to forge a MAC. The C2SP vectors serve as seeds: their
// text lines before the first empty line are skipped.
#include "age/age_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// From the C2SP vector "x25519": its identity and its header up to the end of the MAC line.
const QByteArray Identity = "AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0";
const QByteArray Header = "age-encryption.org/v1\n"
                          "-> X25519 TEiF0ypqr+bpvcqXNyCVJpL7OuwPdVwPL7KQEbFDOCc\n"
                          "hjabGXwSLQ9c3S6Lw2i+S2Tu2fiwQHHslbBN6B41FLE\n"
                          "--- WyJp9F/9FOZh7gJdheq2WIJcwHgYc8NIVh3ddwhrcNg\n";

AgeDecryptKeys makeKeys()
{
    AgeDecryptKeys keys;
    const auto identity = AgeIdentity::parse(Identity);
    if (!identity)
        std::abort();
    keys.identities = {*identity};
    keys.passphrase = QByteArray("password");
    // The seeds' scrypt stanzas use 10; anything much higher only burns the fuzzer's time.
    keys.maxWorkFactor = 12;
    return keys;
}

AgeDecryptResult decrypt(QByteArray file, const AgeDecryptKeys &keys)
{
    QBuffer in(&file);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    AgeDecryptResult result = decryptAge(in, out, keys);
    if (result.payloadBytes != out.data().size())
        std::abort();
    return result;
}

} // namespace

// With QUORVEL_FUZZ_WRITE_SEEDS=DIR, writes seeds from our own writer into DIR and exits
// (run_short.sh asks before fuzzing): binary and armoured, to the vector's key and to a
// passphrase, across a chunk boundary.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QByteArray folder = qgetenv("QUORVEL_FUZZ_WRITE_SEEDS");
    if (folder.isEmpty())
        return 0;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    int n = 0;
    for (bool armored : {false, true}) {
        for (bool passphrase : {false, true}) {
            AgeEncryptRequest request;
            request.armored = armored;
            if (passphrase) {
                request.passphrase = QByteArray("password");
                request.workFactor = 10;
            } else {
                request.recipients = {AgeIdentity::parse(Identity)->recipient()};
            }
            const QString path =
                QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("generated-%1").arg(n++));
            if (!saveAgeFile(path, QByteArray(65536 + 10, 'q'), request).isEmpty())
                std::exit(1);
        }
    }
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const AgeDecryptKeys keys = makeKeys();
    QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (input.startsWith("expect: ")) {
        const qsizetype split = input.indexOf("\n\n");
        input = split < 0 ? QByteArray() : input.mid(split + 2);
    }
    (void)decrypt(input, keys);

    const AgeDecryptResult behind = decrypt(Header + input, keys);
    // The header is right, so only the payload can fail (a missing nonce counts as the header).
    if (behind.status != AgeStatus::Ok && behind.status != AgeStatus::PayloadFailure &&
        behind.status != AgeStatus::HeaderFailure)
        std::abort();
    return 0;
}
