// Loading rich text: our RTF reader against QTextDocument::setHtml of the same content, side by
// side, and (when the writer is built) saving back to RTF. Prints the ratios at the end.
#include "richtext_corpus.h"

#include "richtext/rtf_reader.h"
#if __has_include("richtext/rtf_writer.h")
#include "richtext/rtf_writer.h"
// Defined only when the writer header is found, and it guards both BM_SaveRtf and its
// registration.
#define QUORVEL_HAVE_RTF_WRITER 1
#endif

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Paragraphs = 50000;

// Built on the first call and shared afterwards. Each benchmark calls it before its timed loop, so
// generating the corpus is never timed.
const RichTextCorpus &corpus()
{
    static const RichTextCorpus instance = makeRichTextCorpus(Paragraphs);
    return instance;
}

void BM_LoadRtf(benchmark::State &state)
{
    const QByteArray &rtf = corpus().rtf;
    for (auto _ : state) {
        // A fresh document for each iteration, destroyed with the timer paused, so only the load
        // is measured.
        auto document = std::make_unique<QTextDocument>();
        const RtfReadResult result = readRtf(rtf, *document);
        // On failure the run is marked as an error and stops, and the reporter then leaves it out
        // of the ratios.
        if (!result.ok) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
        benchmark::DoNotOptimize(document->blockCount());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    // Throughput is iterations times the RTF size. BM_SetHtml reports only its input size, not a
    // byte rate.
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["input_MB"] = double(rtf.size()) / 1e6;
}

void BM_SetHtml(benchmark::State &state)
{
    // The conversion from UTF-8 happens once, outside the loop, so only setHtml is timed.
    const QString html = QString::fromUtf8(corpus().html);
    for (auto _ : state) {
        auto document = std::make_unique<QTextDocument>();
        document->setHtml(html);
        benchmark::DoNotOptimize(document->blockCount());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["input_MB"] = double(corpus().html.size()) / 1e6;
}

#ifdef QUORVEL_HAVE_RTF_WRITER
void BM_SaveRtf(benchmark::State &state)
{
    // The document is loaded once before the loop, so each iteration times only writeRtf of the
    // whole document. The output_MB counter uses the size of the last output.
    QTextDocument document;
    if (!readRtf(corpus().rtf, document).ok) {
        state.SkipWithError("corpus did not load");
        return;
    }
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray rtf = writeRtf(document);
        size = rtf.size();
        benchmark::DoNotOptimize(rtf.data());
    }
    state.counters["output_MB"] = double(size) / 1e6;
}
#endif

BENCHMARK(BM_LoadRtf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SetHtml)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#ifdef QUORVEL_HAVE_RTF_WRITER
BENCHMARK(BM_SaveRtf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

// Keeps each benchmark's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // No colour codes: the output is read from CI logs.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Only per-iteration runs without errors are kept, keyed by function name. With
            // repetitions, each later run of the same function overwrites the earlier one, so the
            // last one is used.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        auto ratio = [&](const char *what, const char *numerator, const char *denominator) {
            const auto n = m_times.find(numerator);
            const auto d = m_times.find(denominator);
            // A line is printed only when both times exist and the denominator is positive.
            // Without the writer, or with a benchmark filtered out, that ratio is skipped
            // silently.
            if (n != m_times.end() && d != m_times.end() && d->second > 0)
                std::printf("%s: %.3f (%s %.1f ms / %s %.1f ms)\n", what, n->second / d->second, numerator,
                            n->second, denominator, d->second);
        };
        // For example, a load of 30 ms against 60 ms for setHtml prints 0.500.
        ratio("RTF load vs setHtml (target <= 0.6)", "BM_LoadRtf", "BM_SetHtml");
        ratio("RTF save vs RTF load (target <= 0.5)", "BM_SaveRtf", "BM_LoadRtf");
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    // An offscreen platform is the default, but a platform the caller has already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios are printed after every benchmark has run and the table is complete.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
