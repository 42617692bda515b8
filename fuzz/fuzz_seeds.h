#pragma once

// Seeds that a target builds from its own writers, so they stay valid as the formats' writers
// are the formats' definition: with QUORVEL_FUZZ_WRITE_SEEDS=DIR set, the target writes them
// into DIR and exits instead of fuzzing (run_short.sh does this before each run).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <cstdio>
#include <cstdlib>

namespace FuzzSeeds {

template <typename Make> void writeIfAsked(Make make)
{
    const QByteArray folder = qgetenv("QUORVEL_FUZZ_WRITE_SEEDS");
    if (folder.isEmpty())
        return;
    const QString path = QString::fromLocal8Bit(folder);
    QDir().mkpath(path);
    const QList<QByteArray> seeds = make();
    for (qsizetype i = 0; i < seeds.size(); ++i) {
        QFile file(QDir(path).filePath(QStringLiteral("generated-%1").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(seeds[i]) != seeds[i].size()) {
            std::fprintf(stderr, "cannot write seed %lld\n", static_cast<long long>(i));
            std::exit(1);
        }
    }
    std::exit(0);
}

} // namespace FuzzSeeds
