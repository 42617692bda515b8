// How long the autosave of a 10 MB rich-text document holds the event loop: the longest gap
// between two turns of the loop while the copy is taken (in slices), encrypted and written (on the
// worker), against the reference of taking the document in one go on the same thread, as a plain
// save does. Target: the longest gap stays under 50 ms.
#include "../richtext/richtext_corpus.h"

#include "age/age_keys.h"
#include "editor/richedit.h"
#include "platform/codepage.h"
#include "recovery/recovery_keys.h"
#include "recovery/recovery_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int Paragraphs = 50000; // about 10 MB of RTF

class MemoryKeyStore : public RecoveryKeyStore
{
public:
    void fetch() override
    {
        const QByteArray identity = AgeIdentity::generate()->toString();
        QTimer::singleShot(0, this, [this, identity] { emit identityReady(identity); });
    }
};

RichEdit &editor()
{
    static RichEdit *edit = [] {
        auto *e = new RichEdit;
        const RichTextCorpus corpus = makeRichTextCorpus(Paragraphs, true, false);
        if (!e->loadFromData(corpus.rtf, CodePage::ansi()).ok)
            std::fprintf(stderr, "the corpus did not load\n");
        e->setModified(true);
        // Laid out in full first: the layout that otherwise follows a load in the background
        // would hold the loop too, and it is not the autosave's.
        e->resize(1000, 700);
        (void)e->document()->size();
        return e;
    }();
    return *edit;
}

// The longest time between two turns of the event loop while the loop runs until done() fires.
double longestGapMs(RecoveryService &service, const std::function<void()> &start)
{
    QEventLoop loop;
    QObject::connect(&service, &RecoveryService::autosaved, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    probe.start();
    QTimer::singleShot(0, start);
    loop.exec();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

double g_autosaveGap = 0;
double g_onceGap = 0;

void BM_AutosaveLongestGap(benchmark::State &state)
{
    QTemporaryDir folder;
    MemoryKeyStore keys;
    RecoveryService service(keys, folder.filePath(QStringLiteral("recovery")));
    RichEdit &edit = editor();
    service.watch(edit, [] { return RecoveryRecord{}; });
    {
        QEventLoop ready;
        QObject::connect(&service, &RecoveryService::ready, &ready, &QEventLoop::quit);
        service.start();
        ready.exec();
    }
    double worst = 0;
    for (auto _ : state) {
        const double gap = longestGapMs(service, [&] { service.autosaveNow(); });
        worst = std::max(worst, gap);
    }
    state.counters["longest_gap_ms"] = worst;
    g_autosaveGap = worst;
}

void BM_SaveInOneGo(benchmark::State &state)
{
    RichEdit &edit = editor();
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const QByteArray bytes = edit.saveToData(CodePage::ansi());
        benchmark::DoNotOptimize(bytes.data());
        worst = std::max(worst, double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["longest_gap_ms"] = worst;
    state.counters["document_MB"] = double(edit.saveToData(CodePage::ansi()).size()) / 1e6;
    g_onceGap = worst;
}

} // namespace

BENCHMARK(BM_AutosaveLongestGap)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SaveInOneGo)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_autosaveGap > 0 && g_onceGap > 0)
        std::printf("Longest event-loop gap: autosave %.1f ms, saving in one go %.1f ms (ratio %.2f; target: "
                    "autosave under 50 ms)\n",
                    g_autosaveGap, g_onceGap, g_autosaveGap / g_onceGap);
    return 0;
}
