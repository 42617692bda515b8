// quorvel-cli doc-open as a whole process: --format json against --format text on the same
// document, the reference run beside it. Each run reports its wall time and the process's peak
// resident memory (peak_MiB); json / text of each is the ratio.
//   bench_cli --benchmark_repetitions=3
// The document (3 M short paragraphs, a formatted run in every tenth, about 25 MB of RTF) is
// made once in TMPDIR.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

const QString &documentPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("paragraphs.rtf"));
        QByteArray rtf("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}}\r\n");
        rtf.reserve(30 << 20);
        for (int i = 0; i < 3'000'000; ++i) {
            if (i % 10 == 0)
                rtf += "{\\b w}";
            rtf += "ab\\par\r\n";
        }
        rtf += "}";
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(rtf) != rtf.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return file;
    }();
    return path;
}

// Runs the command with its output going to /dev/null; returns false when it failed.
bool runCli(const char *format, double &seconds, long &peakKiB)
{
    const QByteArray path = QFile::encodeName(documentPath());
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(QUORVEL_CLI_PATH, QUORVEL_CLI_PATH, "doc-open", path.constData(), "--format", format,
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void docOpen(benchmark::State &state, const char *format)
{
    documentPath();
    long peak = 0;
    for (auto _ : state) {
        double seconds = 0;
        if (!runCli(format, seconds, peak)) {
            state.SkipWithError("quorvel-cli failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MiB"] = double(peak) / 1024;
}

void DocOpenJson(benchmark::State &state)
{
    docOpen(state, "json");
}
void DocOpenTextReference(benchmark::State &state)
{
    docOpen(state, "text");
}

} // namespace

BENCHMARK(DocOpenJson)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DocOpenTextReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
