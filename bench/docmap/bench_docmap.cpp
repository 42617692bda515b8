// The document map of a 50 000-paragraph document with a few hundred headings in the three map
// styles, against the floor beside it: a plain walk over the same blocks and fragments that
// reads each fragment's character format. Prints OutlineBuild / FragmentWalk (target: at most 3).
#include "docmap/map_styles.h"
#include "docmap/outline.h"
#include "document/document_text.h"
#include "richtext/rich_text_format.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The same code page reaches MapStyles::styleOf and Outline::build, so the map styles and the
// outline read the formats alike.
constexpr int CodePage = 1251;
constexpr int Paragraphs = 50000;
// Headings fall at p = 0, 125, 250, …, 49875: 50000 / 125 = 400 of them.
constexpr int HeadingEvery = 125; // 400 headings

// Every format is Arial with charset property 204. A colour of 0 leaves the foreground unset
// rather than setting black.
QTextCharFormat format(qreal points, bool bold, bool italic, QRgb color = 0)
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(points);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic);
    f.setProperty(RichTextFormat::CharsetProperty, 204);
    if (color)
        f.setForeground(QColor::fromRgb(color));
    return f;
}

// The document, the three map styles built from its heading formats, and the number of headings
// inserted, which OutlineBuild checks against.
struct Sample
{
    QTextDocument document;
    TFontBookmark styles;
    qsizetype headings = 0;
};

// Body text of ten to twenty words; some paragraphs carry a bold word or a coloured phrase, so
// blocks have one to three fragments as real documents do.
const Sample &sample()
{
    // Made on the first call and reused by both benchmarks; it is held through a pointer because
    // QTextDocument cannot be copied.
    static const std::unique_ptr<Sample> built = [] {
        auto s = std::make_unique<Sample>();
        DocumentText::setEditorDefaults(s->document);
        const QTextCharFormat group = format(16, true, false);
        const QTextCharFormat subgroup = format(14, false, true);
        const QTextCharFormat item = format(12, true, true);
        const QTextCharFormat plain = format(12, false, false);
        const QTextCharFormat bold = format(12, true, false);
        const QTextCharFormat red = format(12, false, false, 0xC00000);
        // Each heading format goes through resolveCharAttributes against the document's default
        // font and the editor charset, then reportCharFormat, then styleOf under the code page.
        const auto styleOf = [&s](const QTextCharFormat &f) {
            return MapStyles::styleOf(reportCharFormat(resolveCharAttributes(f, s->document.defaultFont(),
                                                                             DocumentText::EditorCharset)),
                                      CodePage);
        };
        // The three map styles are group (16 pt bold), subgroup (14 pt italic) and item (12 pt
        // bold italic).
        s->styles = {styleOf(group), styleOf(subgroup), styleOf(item)};

        const QStringList words = QStringLiteral("съешь же ещё этих мягких французских булок да выпей чаю "
                                                 "the quick brown fox jumps over the lazy dog")
                                      .split(QLatin1Char(' '));
        // kind = (p / 125) % 4; kinds 2 and 3 both give item, so half the headings are items. For
        // example, p = 250 gives kind 2 and p = 375 gives kind 3, and both are items.
        const QTextCharFormat *headingStyles[] = {&group, &subgroup, &item, &item};
        QTextCursor cursor(&s->document);
        cursor.beginEditBlock();
        for (int p = 0; p < Paragraphs; ++p) {
            // The first paragraph goes into the block the document already has, so the document
            // ends with exactly Paragraphs blocks.
            if (p > 0)
                cursor.insertBlock();
            if (p % HeadingEvery == 0) {
                const int kind = (p / HeadingEvery) % 4;
                cursor.insertText(
                    QStringLiteral("Раздел %1 %2").arg(p / HeadingEvery).arg(words[p % words.size()]),
                    *headingStyles[kind]);
                // The plain tail gives every heading block a second fragment in a style that is
                // not a heading style.
                cursor.insertText(QStringLiteral(" (plain tail)"), plain);
                ++s->headings;
                continue;
            }
            // From 10 to 20 words: p = 1 gives 11, and p = 10 gives 20.
            const int count = 10 + p % 11;
            QString text;
            for (int w = 0; w < count; ++w)
                text += words[(p * 7 + w * 3) % words.size()] + QLatin1Char(' ');
            // One body paragraph in three gets three fragments: the first half plain, one word
            // bold when p is odd or red when p is even (p = 3 bold, p = 6 red), then the second
            // half plain.
            if (p % 3 == 0) {
                cursor.insertText(text.left(text.size() / 2), plain);
                cursor.insertText(words[p % words.size()], p % 2 ? bold : red);
                cursor.insertText(text.mid(text.size() / 2), plain);
            } else {
                cursor.insertText(text, plain);
            }
        }
        cursor.endEditBlock();
        return s;
    }();
    return *built;
}

void OutlineBuild(benchmark::State &state)
{
    const Sample &s = sample();
    for (auto _ : state) {
        const QList<Outline::Entry> entries =
            Outline::build(s.document, s.styles, CodePage, DocumentText::EditorCharset);
        // Each iteration confirms that the outline found all inserted headings, so a faster but
        // incomplete build cannot pass.
        if (entries.size() != s.headings) {
            state.SkipWithError("the outline misses headings");
            return;
        }
        benchmark::DoNotOptimize(entries.constData());
    }
    // Counted per paragraph, as FragmentWalk is, so the items_per_second of the two can be
    // compared directly.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * Paragraphs);
}

// The least any outline must do: visit every block and fragment and read its format.
void FragmentWalk(benchmark::State &state)
{
    const Sample &s = sample();
    for (auto _ : state) {
        qreal total = 0;
        for (QTextBlock block = s.document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it)
                total += it.fragment().charFormat().fontPointSize();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * Paragraphs);
}

// Keeps each benchmark's real and CPU time per iteration (the median when repeated) for the
// ratio; on a shared machine the CPU time is the steadier of the two.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // OO_Tabular prints counters as table columns.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Plain iteration runs and median aggregates are collected; other aggregates and
            // errored runs are skipped.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred)
                continue;
            // Keyed by function name, so repetitions of one benchmark gather under one entry.
            m_real[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            m_cpu[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
        }
    }

    void printRatio() const
    {
        const auto ratio = [](const char *what, const Times &times) {
            const double outline = median(times, "OutlineBuild");
            const double walk = median(times, "FragmentWalk");
            // Printed only when both benchmarks left a positive time, so a filtered or failed run
            // prints nothing rather than a ratio divided by zero.
            if (outline > 0 && walk > 0)
                std::printf("OutlineBuild / FragmentWalk, %s (target <= 3): %.2f (%.2f ms / %.2f ms)\n", what,
                            outline / walk, outline, walk);
        };
        // This prints the planned heading count, 50000 / 125 = 400.
        std::printf("%d paragraphs, %d headings\n", Paragraphs, Paragraphs / HeadingEvery);
        ratio("real time", m_real);
        ratio("CPU time", m_cpu);
    }

private:
    using Times = std::map<std::string, std::vector<double>>;

    static double median(const Times &times, const std::string &name)
    {
        const auto it = times.find(name);
        if (it == times.end() || it->second.empty())
            return 0;
        std::vector<double> values = it->second;
        std::sort(values.begin(), values.end());
        // For an even count this takes the upper middle value: with four values, index 2.
        return values[values.size() / 2];
    }

    Times m_real;
    Times m_cpu;
};

} // namespace

BENCHMARK(OutlineBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(FragmentWalk)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Without a set platform the offscreen one is used, so the run needs no display; the
    // QGuiApplication below is still needed for fonts and text formats.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The reporter collects times while the benchmarks run, and printRatio reads them once all
    // have finished.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
