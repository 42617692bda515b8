// Our age encryption and decryption of one large file against the age binary on the same file,
// side by side in one run: MB/s and our speed as a ratio of age's (above 1: we are faster).
// X25519 keys on both sides, so scrypt takes no part.
//   bench_age [MiB]   (default 1024; TMPDIR=/dev/shm keeps the disk out)
#include "age/age_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

double seconds(const std::function<bool()> &work)
{
    QElapsedTimer timer;
    timer.start();
    if (!work()) {
        std::fprintf(stderr, "bench_age: a step failed\n");
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

bool runAge(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("age"), args) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTemporaryDir dir;
    const auto path = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    {
        QFile plain(path("plain"));
        if (!plain.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < mib; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()),
                                                  block.size() / 4);
            plain.write(block);
        }
    }
    const auto identity = AgeIdentity::generate();
    QFile key(path("key"));
    if (!key.open(QIODevice::WriteOnly) || key.write(formatAgeIdentityFile(*identity)) < 0)
        return 1;
    key.close();
    const QString recipient = QString::fromLatin1(identity->recipient().toString());

    AgeEncryptRequest request;
    request.recipients = {identity->recipient()};
    AgeDecryptKeys keys;
    keys.identities = {*identity};

    const double ourEncrypt = seconds([&] {
        QFile in(path("plain"));
        QFile out(path("ours.age"));
        return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
               encryptAge(in, out, request).status == AgeStatus::Ok;
    });
    const double theirEncrypt = seconds([&] {
        return runAge(
            {QStringLiteral("-r"), recipient, QStringLiteral("-o"), path("theirs.age"), path("plain")});
    });
    const double ourDecrypt = seconds([&] {
        QFile in(path("theirs.age"));
        QFile out(path("ours.out"));
        return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
               decryptAge(in, out, keys).status == AgeStatus::Ok;
    });
    const double theirDecrypt = seconds([&] {
        return runAge({QStringLiteral("-d"), QStringLiteral("-i"), path("key"), QStringLiteral("-o"),
                       path("theirs.out"), path("ours.age")});
    });

    const double mb = double(mib) * 1048576.0 / 1e6;
    std::printf("%lld MiB\n", static_cast<long long>(mib));
    std::printf("encrypt: ours %8.1f MB/s  age %8.1f MB/s  ratio %.2f\n", mb / ourEncrypt, mb / theirEncrypt,
                theirEncrypt / ourEncrypt);
    std::printf("decrypt: ours %8.1f MB/s  age %8.1f MB/s  ratio %.2f\n", mb / ourDecrypt, mb / theirDecrypt,
                theirDecrypt / ourDecrypt);
    return 0;
}
