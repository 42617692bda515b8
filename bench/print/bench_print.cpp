// Printing hostile paragraphs to PDF through the shared page layout, as doc-print does: one
// paragraph of many format runs and one paragraph of one unbroken word, each at two sizes ten
// or two times apart. Layout must grow linearly, so the ratios printed at the end should stay
// near the size ratio (10 and 2).
#include "richtext/page_print.h"
#include "richtext/rtf_reader.h"

#include <QGuiApplication>
#include <QIODevice>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int PdfResolution = 1200; // as doc-print and the editor's high-resolution printer

// Swallows the PDF: only the layout and drawing are measured.
class NullDevice : public QIODevice
{
public:
    NullDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 length) override { return length; }
};

QByteArray rtfOf(const QByteArray &body)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + body + "\\par}";
}

// Letters in alternating bold and plain, one run each, with no space between.
QByteArray runsRtf(int runs)
{
    QByteArray body;
    body.reserve(runs * 4);
    for (int i = 0; i < runs / 2; ++i)
        body += "{\\b x}y";
    return rtfOf(body);
}

QByteArray wordRtf(int letters)
{
    return rtfOf(QByteArray(letters, 'x'));
}

const QTextDocument &documentOf(const QByteArray &rtf)
{
    static std::map<QByteArray, std::unique_ptr<QTextDocument>> loaded;
    auto &document = loaded[rtf];
    if (!document) {
        document = std::make_unique<QTextDocument>();
        if (!readRtf(rtf, *document).ok)
            std::fprintf(stderr, "the fixture did not load\n");
    }
    return *document;
}

void print(benchmark::State &state, const QTextDocument &document)
{
    for (auto _ : state) {
        NullDevice sink;
        QPdfWriter writer(&sink);
        writer.setResolution(PdfResolution);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        if (!PagePrint::printDocument(document, writer, PageMargins{})) {
            state.SkipWithError("the print failed");
            break;
        }
    }
    state.counters["characters"] = double(document.characterCount());
}

void BM_PrintRuns(benchmark::State &state)
{
    print(state, documentOf(runsRtf(int(state.range(0)))));
}

void BM_PrintWord(benchmark::State &state)
{
    print(state, documentOf(wordRtf(int(state.range(0)))));
}

BENCHMARK(BM_PrintRuns)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrintWord)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps each run's time so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // No colour codes: the output is read from CI logs.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        auto ratio = [&](const char *what, const std::string &numerator, const std::string &denominator) {
            const auto n = m_times.find(numerator);
            const auto d = m_times.find(denominator);
            if (n != m_times.end() && d != m_times.end() && d->second > 0)
                std::printf("%s: %.2f (%s %.0f ms / %s %.0f ms)\n", what, n->second / d->second,
                            numerator.c_str(), n->second, denominator.c_str(), d->second);
        };
        ratio("10x the format runs (target <= ~10)", "BM_PrintRuns/1000000/iterations:1",
              "BM_PrintRuns/100000/iterations:1");
        ratio("2x the letters of one word (target <= ~2)", "BM_PrintWord/2000000/iterations:1",
              "BM_PrintWord/1000000/iterations:1");
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
