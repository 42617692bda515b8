// Our age encryption and decryption of one large file against the age binary on the same file,
// side by side in one run: MB/s and our speed as a ratio of age's (above 1: we are faster).
// X25519 keys on both sides, so scrypt takes no part. Each step runs `runs` times, ours and
// age's in turn so that both meet the same load, and the median counts. Beside the wall clock,
// the CPU time each side spent (ours in this process, age's in its child): on a busy machine
// it varies far less.
//   bench_age [MiB] [runs]   (default 1024 and 3; TMPDIR=/dev/shm keeps the disk out)
#include "age/age_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

struct Timing
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

// User and system time of this process or of its finished children.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto toSeconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

void measure(Timing &timing, int who, const std::function<bool()> &work)
{
    const double cpuBefore = cpuSeconds(who);
    QElapsedTimer timer;
    timer.start();
    if (!work()) {
        std::fprintf(stderr, "bench_age: a step failed\n");
        std::exit(1);
    }
    timing.wall.push_back(double(timer.nsecsElapsed()) / 1e9);
    timing.cpu.push_back(cpuSeconds(who) - cpuBefore);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char *step, double mb, const Timing &ours, const Timing &theirs)
{
    const double ourWall = median(ours.wall);
    const double theirWall = median(theirs.wall);
    const double ourCpu = median(ours.cpu);
    const double theirCpu = median(theirs.cpu);
    std::printf(
        "%s: ours %7.1f MB/s  age %7.1f MB/s  ratio %.2f   CPU: ours %.2f s  age %.2f s  ratio %.2f\n", step,
        mb / ourWall, mb / theirWall, theirWall / ourWall, ourCpu, theirCpu, theirCpu / ourCpu);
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
    const int runs = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 3;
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

    Timing ourEncrypt, theirEncrypt, ourDecrypt, theirDecrypt;
    for (int run = 0; run < runs; ++run) {
        // Each side writes a new file, as neither then pays for truncating the last one.
        for (const char *name : {"ours.age", "theirs.age", "ours.out", "theirs.out"})
            QFile::remove(path(name));
        measure(ourEncrypt, RUSAGE_SELF, [&] {
            QFile in(path("plain"));
            QFile out(path("ours.age"));
            return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
                   encryptAge(in, out, request).status == AgeStatus::Ok;
        });
        measure(theirEncrypt, RUSAGE_CHILDREN, [&] {
            return runAge(
                {QStringLiteral("-r"), recipient, QStringLiteral("-o"), path("theirs.age"), path("plain")});
        });
        measure(ourDecrypt, RUSAGE_SELF, [&] {
            QFile in(path("theirs.age"));
            QFile out(path("ours.out"));
            return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
                   decryptAge(in, out, keys).status == AgeStatus::Ok;
        });
        measure(theirDecrypt, RUSAGE_CHILDREN, [&] {
            return runAge({QStringLiteral("-d"), QStringLiteral("-i"), path("key"), QStringLiteral("-o"),
                           path("theirs.out"), path("ours.age")});
        });
    }

    const double mb = double(mib) * 1048576.0 / 1e6;
    std::printf("%lld MiB, median of %d runs (ratio above 1: we are faster / spend less)\n",
                static_cast<long long>(mib), runs);
    report("encrypt", mb, ourEncrypt, theirEncrypt);
    report("decrypt", mb, ourDecrypt, theirDecrypt);
    return 0;
}
