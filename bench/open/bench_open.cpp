// Opening a large encrypted rich-text document in the editor (main window, password dialog
// answered by a script, a maximised editor window shown with the text) against the reference
// that does only the format work: read the container and load its RTF into a QTextDocument, as
// quorvel-cli doc-decrypt and the RTF reader do. Prints the ratio and each side's peak memory.
//
// Peak memory is VmHWM of a child process that opens the document once (this executable run
// with --peak=editor or --peak=reference), so each side is measured alone and not under the
// other's high-water mark or the benchmark's own iterations.
#include "../richtext/richtext_corpus.h"

#include "dialogs/input_password.h"
#include "document/doc_container.h"
#include "document/document_text.h"
#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/codepage.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "shell/document_workflows.h"
#include "shell/viewtext.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Paragraphs = 50000; // about 10 MB of RTF
const QString Password = QStringLiteral("bench");

// Answers the password dialog with the bench password; any other question is a fault of the
// run, so it is counted and dismissed.
class PasswordPrompts : public Prompts
{
public:
    int unexpected = 0;

    int message(const MessageRequest &) override { return ++unexpected, Dismissed; }
    int execDialog(QDialog &dialog) override
    {
        auto *input = qobject_cast<TFmInputPassword *>(&dialog);
        if (!input)
            return ++unexpected, int(QDialog::Rejected);
        input->RzMaskEditPassword->setText(Password);
        input->RzBitBtnOkClick();
        return input->result();
    }
    std::optional<FileDialogAnswer> openFileName(const FileDialogRequest &) override
    {
        return ++unexpected, std::nullopt;
    }
    std::optional<FileDialogAnswer> saveFileName(const FileDialogRequest &) override
    {
        return ++unexpected, std::nullopt;
    }
    std::optional<QColor> chooseColor(const QColor &) override { return ++unexpected, std::nullopt; }
    std::optional<FontChoice> chooseFont(const FontChoice &) override { return ++unexpected, std::nullopt; }
    bool printerSetup(QPrinter &) override { return ++unexpected, false; }
    bool pageSetup(QPrinter &) override { return ++unexpected, false; }
};

QString &containerPath()
{
    static QString path;
    return path;
}

qint64 &containerSize()
{
    static qint64 size = 0;
    return size;
}

// Writes the corpus as a container once per process; returns false when it could not.
bool writeContainer(const QString &path)
{
    const RichTextCorpus corpus = makeRichTextCorpus(Paragraphs, true, false);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    DocWriteRequest request;
    request.passphrase = CodePage::passphraseBytes(Password, CodePage::ansi());
    request.style.Type_Doc = TType_doc::Crp;
    request.payload = corpus.rtf;
    request.codePage = CodePage::ansi();
    writeDocContainer(file, request);
    return file.flush();
}

// The reference: the container read and its RTF loaded into a document. Returns the block count
// (0 on failure).
int openReference(const QString &path, std::unique_ptr<QTextDocument> &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const int codePage = CodePage::ansi();
    DocReadResult read = readDocContainer(file, CodePage::passphraseBytes(Password, codePage), codePage);
    if (read.status != DocReadStatus::Ok)
        return 0;
    document = std::make_unique<QTextDocument>();
    if (!DocumentText::load(*document, read.content.payload, DocumentText::Mode::Rich, codePage).ok)
        return 0;
    return document->blockCount();
}

// The main window the editor benchmarks open documents in; made once, shown, with its settings
// in a folder of its own.
struct Editor
{
    PasswordPrompts prompts;
    std::unique_ptr<TFmViewText> view;

    Editor()
    {
        view = std::make_unique<TFmViewText>(QStringList(), &prompts);
        view->show();
        QCoreApplication::processEvents();
    }
    // A main window destroyed while an editor window still has the focus gets a focus change
    // in the middle of its destruction; the program closes its windows first, and so do we.
    ~Editor() { closeAll(); }

    // The editor window holding the document, or null.
    TFmEditWindow *open(const QString &path)
    {
        view->workflows().OpenFile(path);
        for (TFmEditWindow *window : view->editWindows())
            if (window->NameFile == path)
                return window;
        return nullptr;
    }

    void closeAll()
    {
        for (TFmEditWindow *window : view->editWindows()) {
            window->RzRichEdit1->setModified(false);
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Made on first use; destroyed in main while the application object still exists.
std::unique_ptr<Editor> &editorInstance()
{
    static std::unique_ptr<Editor> instance;
    return instance;
}

Editor &editor()
{
    if (!editorInstance())
        editorInstance() = std::make_unique<Editor>();
    return *editorInstance();
}

void BM_ReferenceOpen(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<QTextDocument> document;
        const int blocks = openReference(containerPath(), document);
        if (blocks == 0) {
            state.SkipWithError("reference open failed");
            break;
        }
        benchmark::DoNotOptimize(blocks);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * containerSize());
}

// shown: also until the window has been laid out and painted (the pending events processed),
// which is what the user waits for; otherwise until OpenFile returns.
void editorOpen(benchmark::State &state, bool shown)
{
    Editor &e = editor();
    for (auto _ : state) {
        TFmEditWindow *window = e.open(containerPath());
        if (shown)
            QCoreApplication::processEvents();
        state.PauseTiming();
        const bool ok = window && window->isMaximized() && !window->RzRichEdit1->document()->isEmpty() &&
                        e.prompts.unexpected == 0;
        e.closeAll();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the editor did not open the document");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * containerSize());
}

void BM_EditorOpen(benchmark::State &state)
{
    editorOpen(state, false);
}
void BM_EditorOpenShown(benchmark::State &state)
{
    editorOpen(state, true);
}

BENCHMARK(BM_ReferenceOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EditorOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EditorOpenShown)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// VmHWM of this process in KiB, or -1.
long peakKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The child's side of the memory measure: open once, print the peak, exit.
int runPeak(const QString &which, const QString &path)
{
    if (which == QLatin1String("reference")) {
        std::unique_ptr<QTextDocument> document;
        if (openReference(path, document) == 0)
            return 1;
    } else {
        Editor &e = editor();
        if (!e.open(path))
            return 1;
        QCoreApplication::processEvents();
    }
    std::printf("%ld\n", peakKib());
    return 0;
}

// The peak in MiB of a child that opens the document once, or a negative number.
double childPeakMib(const char *which)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak=") + QLatin1String(which), containerPath()});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "the %s child failed: %s\n", which, child.readAllStandardError().constData());
        return -1;
    }
    return child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (median || (run.run_type == Run::RT_Iteration && !m_medians)))
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
            m_medians = m_medians || median;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        auto ratio = [&](const char *what, const char *numerator, const char *denominator) {
            const auto n = m_times.find(numerator);
            const auto d = m_times.find(denominator);
            if (n != m_times.end() && d != m_times.end() && d->second > 0)
                std::printf("%s: %.2f (%s %.1f ms / %s %.1f ms)\n", what, n->second / d->second, numerator,
                            n->second, denominator, d->second);
        };
        ratio("editor open vs reference (target <= 1.5)", "BM_EditorOpen", "BM_ReferenceOpen");
        ratio("editor open and shown vs reference", "BM_EditorOpenShown", "BM_ReferenceOpen");
    }

private:
    std::map<std::string, double> m_times;
    bool m_medians = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The main window reads and writes its settings; keep them away from the user's.
    QTemporaryDir dir;
    SettingsStore::setLocationOverride(dir.filePath(QStringLiteral("quorvel.ini")));

    if (argc == 3 && QByteArray(argv[1]).startsWith("--peak=")) {
        const int status = runPeak(QString::fromLatin1(argv[1] + 7), QString::fromLocal8Bit(argv[2]));
        editorInstance().reset();
        return status;
    }

    containerPath() = dir.filePath(QStringLiteral("large.rtfcrp"));
    if (!writeContainer(containerPath())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(containerPath()));
        return 1;
    }
    containerSize() = QFile(containerPath()).size();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    const double reference = childPeakMib("reference");
    const double editorPeak = childPeakMib("editor");
    std::printf(
        "container %.1f MB; peak memory (VmHWM of a child opening once): reference %.0f MiB, editor %.0f "
        "MiB, ratio %.2f\n",
        double(containerSize()) / 1e6, reference, editorPeak, reference > 0 ? editorPeak / reference : 0.0);
    editorInstance().reset();
    benchmark::Shutdown();
    return 0;
}
