// Encrypting and decrypting one large file three ways, side by side in one run:
//   Cli*     quorvel-cli file-encrypt / file-decrypt, the command-line code path;
//   Job*     FileTransferJob on its worker thread, this thread's event loop receiving every
//            progress step the transfer reports;
//   OpenSsl* `openssl enc -rc4` (legacy provider) on the same file, the reference.
// The file is made in a temporary folder; QUORVEL_BENCH_FILE_MIB sets its size (default 1024).
// After the table come MB/s per case and the ratios Cli/OpenSsl and Job/Cli.

#include "filecrypt/file_transfer.h"
#include "filecrypt/file_transfer_job.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

// The same password goes into password.txt for quorvel-cli and into the keys of the job cases.
const QString Password = QStringLiteral("bench password");

// The temporary folder holding every input and output, and the source file's size in bytes.
struct Workspace
{
    QTemporaryDir dir;
    qint64 bytes = 0;
    QString path(const QString &name) const { return dir.filePath(name); }
};

Workspace &workspace()
{
    // Built once on first use. The size is read in MiB and shifted by 20: 1024 gives 1073741824
    // bytes. A missing, unreadable or non-positive value falls back to 1024.
    static Workspace ws = [] {
        Workspace w;
        bool ok = false;
        const qint64 mib = qEnvironmentVariable("QUORVEL_BENCH_FILE_MIB").toLongLong(&ok);
        w.bytes = (ok && mib > 0 ? mib : 1024) << 20;
        // Settings go to a file in the temporary folder, and XDG_CONFIG_HOME is set before any
        // child starts so the started processes inherit it.
        SettingsStore::setLocationOverride(w.path(QStringLiteral("settings.ini")));
        qputenv("XDG_CONFIG_HOME", w.path(QStringLiteral("config")).toLocal8Bit());
        QFile password(w.path(QStringLiteral("password.txt")));
        password.open(QIODevice::WriteOnly);
        // The password is written followed by a newline.
        password.write(Password.toUtf8() + '\n');
        // Pseudo-random bytes, so that nothing on the way can shortcut runs of zeros.
        QFile source(w.path(QStringLiteral("source.bin")));
        source.open(QIODevice::WriteOnly);
        // One MiB as 131072 64-bit words, refilled and written once per MiB, so the file size is
        // always a whole number of MiB.
        std::vector<quint64> chunk((1 << 20) / 8);
        quint64 x = 0x9E3779B97F4A7C15ull;
        for (qint64 done = 0; done < w.bytes; done += 1 << 20) {
            for (quint64 &v : chunk) {
                // An xorshift step with shifts 13, 7 and 17; x carries over between chunks, so no
                // chunk repeats the one before.
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                v = x;
            }
            source.write(reinterpret_cast<const char *>(chunk.data()), 1 << 20);
        }
        return w;
    }();
    return ws;
}

// Starts each case with no dirty pages of the one before it waiting to be written.
void settle()
{
    ::sync();
}

bool runProcess(const QString &program, const QStringList &args)
{
    QProcess process;
    // The child's stderr shows in the console; success needs a normal exit with code 0, and the
    // wait has no time limit.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QStringList cliArgs(const QStringList &args)
{
    // Every quorvel-cli call ends with --force and the password file from the workspace.
    return args + QStringList{QStringLiteral("--force"), QStringLiteral("--password-file"),
                              workspace().path(QStringLiteral("password.txt"))};
}

QStringList openSslArgs(bool decrypt, const QString &in, const QString &out)
{
    QStringList args{QStringLiteral("enc")};
    if (decrypt)
        args << QStringLiteral("-d");
    // RC4 under OpenSSL 3 needs the legacy provider; naming the default provider too keeps it
    // loaded beside it. With -K the raw key is given directly, so no passphrase derivation is
    // timed.
    return args << QStringLiteral("-rc4") << QStringLiteral("-provider") << QStringLiteral("legacy")
                << QStringLiteral("-provider") << QStringLiteral("default") << QStringLiteral("-K")
                << QStringLiteral("00112233445566778899aabbccddeeff") << QStringLiteral("-in") << in
                << QStringLiteral("-out") << out;
}

void finish(benchmark::State &state)
{
    // Iterations × file size gives the bytes_per_second counter that SummaryReporter reads.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * workspace().bytes);
}

bool openSslEncrypt()
{
    const Workspace &ws = workspace();
    return runProcess(QStringLiteral("openssl"), openSslArgs(false, ws.path(QStringLiteral("source.bin")),
                                                             ws.path(QStringLiteral("ossl.enc"))));
}

bool openSslDecrypt()
{
    const Workspace &ws = workspace();
    return runProcess(QStringLiteral("openssl"), openSslArgs(true, ws.path(QStringLiteral("ossl.enc")),
                                                             ws.path(QStringLiteral("ossl.dec"))));
}

bool cliEncrypt()
{
    const Workspace &ws = workspace();
    // QUORVEL_CLI_PATH comes from the build as a string literal.
    return runProcess(QStringLiteral(QUORVEL_CLI_PATH),
                      cliArgs({QStringLiteral("file-encrypt"), ws.path(QStringLiteral("source.bin")),
                               QStringLiteral("-o"), ws.path(QStringLiteral("cli.crpfls"))}));
}

bool cliDecrypt()
{
    const Workspace &ws = workspace();
    return runProcess(QStringLiteral(QUORVEL_CLI_PATH),
                      cliArgs({QStringLiteral("file-decrypt"), ws.path(QStringLiteral("cli.crpfls")),
                               QStringLiteral("-o"), ws.path(QStringLiteral("cli.dec"))}));
}

// One timed case: `prepare` makes its input when an earlier case has not.
void timed(benchmark::State &state, bool (*run)(), bool (*prepare)() = nullptr)
{
    // Preparing happens before settle and outside the timed loop, so making a missing input does
    // not count toward the case.
    if (prepare && !prepare()) {
        state.SkipWithError("preparing the input failed");
        return;
    }
    // This is done after any preparing, so the input just written is flushed before timing starts.
    settle();
    for (auto _ : state) {
        if (!run())
            state.SkipWithError("the run failed");
    }
    finish(state);
}

bool needsFile(const char *name, bool (*make)())
{
    // The input is made only when missing. For example, with --benchmark_filter=CliDecrypt alone,
    // cli.crpfls is absent, so cliEncrypt runs first, untimed.
    return QFile::exists(workspace().path(QLatin1String(name))) || make();
}

void OpenSslEncrypt(benchmark::State &state)
{
    timed(state, openSslEncrypt);
}

void OpenSslDecrypt(benchmark::State &state)
{
    timed(state, openSslDecrypt, [] { return needsFile("ossl.enc", openSslEncrypt); });
}

void CliEncrypt(benchmark::State &state)
{
    timed(state, cliEncrypt);
}

void CliDecrypt(benchmark::State &state)
{
    timed(state, cliDecrypt, [] { return needsFile("cli.crpfls", cliEncrypt); });
}

// Runs one job to its end under a QEventLoop that receives every progress step. Returns the
// number of steps, or -1 when the transfer failed.
int runJob(TransferTask task)
{
    // All three signals are connected before start, so neither the first progress step nor a quick
    // end is missed.
    FileTransferJob job(std::move(task));
    int steps = 0;
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&job, &FileTransferJob::progress, [&steps](int, quint32, quint32) { ++steps; });
    QObject::connect(&job, &FileTransferJob::done, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(&job, &FileTransferJob::failed, [&](const QString &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        loop.quit();
    });
    job.start();
    loop.exec();
    // The loop ends on done or failed, and only done sets ok, so a failure returns -1 whatever
    // steps were counted.
    return ok ? steps : -1;
}

FileContainerKeys keys()
{
    // The passphrase bytes use the ANSI code page from the settings store, which the workspace
    // points at its own file.
    const int codePage = SettingsStore::readAnsiCodePage();
    return fileContainerKeys(CodePage::passphraseBytes(Password, codePage), codePage);
}

int jobEncrypt()
{
    const Workspace &ws = workspace();
    // The header names source.bin, has an empty second field and stamps the current time.
    const TDataCrpFile header = makeFileHeader(QStringLiteral("source.bin"), QString(),
                                               dataFileFromDateTime(QDateTime::currentDateTime()));
    // beginEncryption reports failure by throwing TransferError; it is printed and turned into -1,
    // like a failed job.
    try {
        return runJob(beginEncryption(ws.path(QStringLiteral("source.bin")),
                                      ws.path(QStringLiteral("job.crpfls")), header, keys()));
    } catch (const TransferError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return -1;
    }
}

int jobDecrypt()
{
    const Workspace &ws = workspace();
    auto container = std::make_unique<QFile>(ws.path(QStringLiteral("job.crpfls")));
    // The cipher that reads the header is then handed on with the open container to decrypt the
    // body that follows it.
    auto cipher = std::make_unique<T_TDCP_rc4>();
    if (!container->open(QIODevice::ReadOnly))
        return -1;
    const FileHeaderRead header = readFileContainerHeader(*container, *cipher, keys());
    // A header that does not read as Ok ends the case with -1 before any job is made.
    if (header.status != FileReadStatus::Ok)
        return -1;
    try {
        return runJob(beginDecryption(std::move(container), std::move(cipher), header.bodyBytes,
                                      ws.path(QStringLiteral("job.dec"))));
    } catch (const TransferError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return -1;
    }
}

void timedJob(benchmark::State &state, int (*run)())
{
    settle();
    for (auto _ : state) {
        const int steps = run();
        if (steps < 0)
            state.SkipWithError("the job failed");
        // The steps counter holds the count from the last iteration, or -1 when that iteration
        // failed.
        state.counters["steps"] = steps;
    }
    finish(state);
}

void JobEncrypt(benchmark::State &state)
{
    timedJob(state, jobEncrypt);
}

void JobDecrypt(benchmark::State &state)
{
    // If no earlier JobEncrypt left job.crpfls, one untimed encryption makes it first.
    if (!QFile::exists(workspace().path(QStringLiteral("job.crpfls"))) && jobEncrypt() < 0) {
        state.SkipWithError("preparing the input failed");
        return;
    }
    timedJob(state, jobDecrypt);
}

// Keeps bytes_per_second of every run beside the console table, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // With --benchmark_report_aggregates_only only the aggregates arrive: their median
            // stands for the repetitions.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred)
                continue;
            // Only runs that carry bytes_per_second are kept, and finish sets that counter for
            // every case.
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                m_rates[run.run_name.function_name].push_back(double(it->second));
        }
    }

    // The median over repetitions, in MB/s.
    double rate(const std::string &name) const
    {
        const auto it = m_rates.find(name);
        if (it == m_rates.end() || it->second.empty())
            return 0;
        std::vector<double> values = it->second;
        std::sort(values.begin(), values.end());
        // Bytes per second divided by 1e6 gives MB/s: 1.5e9 becomes 1500.
        return values[values.size() / 2] / 1e6;
    }

    void printSummary() const
    {
        // Shifting by 20 turns the size back into MiB for the heading.
        std::printf("\nMB/s (median of repetitions), %lld MiB file\n", workspace().bytes >> 20);
        for (const char *name :
             {"OpenSslEncrypt", "CliEncrypt", "JobEncrypt", "OpenSslDecrypt", "CliDecrypt", "JobDecrypt"})
            std::printf("  %-15s %8.1f\n", name, rate(name));
        // A missing denominator prints 0 rather than dividing by zero.
        auto ratio = [this](const char *a, const char *b) {
            const double d = rate(b);
            std::printf("  %-28s %6.3f\n", (std::string(a) + " / " + b).c_str(), d > 0 ? rate(a) / d : 0.0);
        };
        std::printf("Ratios (target: Cli/OpenSsl >= 1.0, Job/Cli >= 0.95)\n");
        ratio("CliEncrypt", "OpenSslEncrypt");
        ratio("CliDecrypt", "OpenSslDecrypt");
        ratio("JobEncrypt", "CliEncrypt");
        ratio("JobDecrypt", "CliDecrypt");
    }

private:
    std::map<std::string, std::vector<double>> m_rates;
};

} // namespace

// Real time with one iteration each: the work runs in child processes or on the job's worker
// thread, where this thread's CPU time would not see it. Decrypt cases are registered after their
// encrypt cases, so their inputs usually already exist.
BENCHMARK(OpenSslEncrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CliEncrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(JobEncrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(OpenSslDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CliDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(JobDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char **argv)
{
    // A QCoreApplication is needed for QProcess and for the event loop that receives job signals.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The summary is printed after all cases, from the rates the reporter gathered.
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
