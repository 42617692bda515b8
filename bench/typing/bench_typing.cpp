// One key's cost in the editor window against a bare QTextEdit in a bare QMainWindow holding the
// same document: from the key event to idle with the viewport repainted. Caret at the start,
// middle and end of a 100- and a 50 000-paragraph document; a character, Enter, Backspace and
// PageDown. Prints the median and 99th percentile per key and the ratio ours / bare.
#include "../richtext/richtext_corpus.h"

#include "dialogs/input_password.h"
#include "document/doc_container.h"
#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/codepage.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "shell/document_workflows.h"
#include "shell/viewtext.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Encrypts the containers in sample() and is typed into the password dialog by PasswordPrompts, so
// the two must stay the same.
const QString Password = QStringLiteral("bench");
// One heading before every 50 paragraphs, so the 50 000-paragraph document has 1000 headings.
constexpr int HeadingEvery = 50;
// Both the editor window and the bare window get this size, so both lay out the same visible area.
constexpr int WindowWidth = 1024;
constexpr int WindowHeight = 700;

// Answers the password dialog; any other question is a fault of the run, counted and dismissed.
class PasswordPrompts : public Prompts
{
public:
    // Any count above zero after opening a document makes Target::open return nullptr.
    int unexpected = 0;

    // The comma operator counts the question, then returns Dismissed.
    int message(const MessageRequest &) override { return ++unexpected, Dismissed; }
    // Only TFmInputPassword is answered: the password is filled in, OK is clicked and the dialog's
    // own result is returned; any other dialog is counted and rejected.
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
    // Blocks until the work finishes and always reports that it finished.
    bool waitForWork(const QString &, const QFuture<void> &work) override
    {
        QFuture<void> waited = work;
        waited.waitForFinished();
        return true;
    }
};

// One folder for the whole process, holding the containers and the settings file; the
// QTemporaryDir removes it when it is destroyed at exit.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

struct Sample
{
    QString container; // the RTF as the editor's encrypted container
    QString html;      // the same content for the bare widget
};

// Builds each size once and caches it; later calls with the same paragraph count return the cached
// Sample and do not rewrite the file.
const Sample &sample(int paragraphs)
{
    static std::map<int, Sample> samples;
    auto it = samples.find(paragraphs);
    if (it != samples.end())
        return it->second;
    // RTF and HTML come from one call, so the editor and the bare widget hold the same content.
    const RichTextCorpus corpus = makeRichTextCorpus(paragraphs, true, true, HeadingEvery);
    Sample s;
    s.container = folder().filePath(QStringLiteral("typing%1.rtfcrp").arg(paragraphs));
    s.html = QString::fromUtf8(corpus.html);
    QFile file(s.container);
    if (file.open(QIODevice::WriteOnly)) {
        DocWriteRequest request;
        // The passphrase bytes and the container's code page both use the ANSI code page.
        request.passphrase = CodePage::passphraseBytes(Password, CodePage::ansi());
        request.style.Type_Doc = TType_doc::Crp;
        request.payload = corpus.rtf;
        request.codePage = CodePage::ansi();
        // If the file cannot be opened, nothing is written, yet the Sample is still cached and
        // returned below.
        writeDocContainer(file, request);
    }
    // References into std::map stay valid when other sizes are inserted later, so callers may keep
    // the returned reference.
    return samples.emplace(paragraphs, s).first->second;
}

// Lays the whole document out and lets every pending event run, so a measure starts settled.
void settle(QTextEdit *edit)
{
    QTextDocument *document = edit->document();
    // Asking for the last block's rectangle makes the layout lay out every block up to it.
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    // Several rounds, so events posted while handling earlier events also run.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Paints the viewport synchronously, so no paint is left pending for the measurement.
    edit->viewport()->repaint();
}

enum class Kind
{
    Ours,
    // The program's window with the map panel shown; it shares the document and window with Ours.
    OursMap,
    Bare
};

// The window under test: the program's main window with one document, or the bare pair.
class Target
{
public:
    // Keeps the current window when the paragraph count and the ours/bare choice are unchanged, so
    // Ours and OursMap of one size reuse one window and only toggle the map panel; returns nullptr
    // if the document did not open or the map panel could not be set.
    QTextEdit *open(Kind kind, int paragraphs)
    {
        const bool ours = kind != Kind::Bare;
        // m_paragraphs is 0 after close, so the first call, and any call after a failed open,
        // builds a window.
        if (m_paragraphs != paragraphs || m_ours != ours) {
            close();
            const Sample &s = sample(paragraphs);
            if (ours) {
                m_view = std::make_unique<TFmViewText>(QStringList(), &m_prompts);
                m_view->resize(WindowWidth, WindowHeight);
                m_view->show();
                QCoreApplication::processEvents();
                m_view->workflows().OpenFile(s.container);
                // The editor window is recognised by its file name equalling the container's path.
                for (TFmEditWindow *window : m_view->editWindows())
                    if (window->NameFile == s.container)
                        m_window = window;
                // Any unexpected prompt while opening counts as a failed open.
                if (!m_window || m_prompts.unexpected)
                    return nullptr;
                m_edit = m_window->RzRichEdit1;
            } else {
                m_bare = std::make_unique<QMainWindow>();
                auto *edit = new QTextEdit(m_bare.get());
                edit->setHtml(s.html);
                m_bare->setCentralWidget(edit);
                m_bare->resize(WindowWidth, WindowHeight);
                m_bare->show();
                m_edit = edit;
            }
            m_paragraphs = paragraphs;
            m_ours = ours;
            m_edit->setFocus();
        }
        // Called once when the panel's visibility differs from the one wanted; the check below
        // returns nullptr if the call did not bring it there.
        if (ours && m_window->isMapPanelVisible() != (kind == Kind::OursMap))
            m_view->ActCreateMapDocExecute();
        if (ours && m_window->isMapPanelVisible() != (kind == Kind::OursMap))
            return nullptr;
        settle(m_edit);
        return m_edit;
    }

    // Each edit's modified flag is cleared before its window closes, discarding the state the
    // timed edits left behind.
    void close()
    {
        if (m_view) {
            for (TFmEditWindow *window : m_view->editWindows()) {
                window->RzRichEdit1->setModified(false);
                window->close();
            }
            // Carries out pending deleteLater deletions now, before the main window itself is
            // destroyed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        m_view.reset();
        m_bare.reset();
        m_window = nullptr;
        m_edit = nullptr;
        m_paragraphs = 0;
    }

private:
    PasswordPrompts m_prompts;
    std::unique_ptr<TFmViewText> m_view;
    std::unique_ptr<QMainWindow> m_bare;
    TFmEditWindow *m_window = nullptr;
    QTextEdit *m_edit = nullptr;
    int m_paragraphs = 0;
    bool m_ours = false;
};

// One instance shared by every benchmark, so consecutive cases on the same document reuse its
// window.
Target &target()
{
    static Target instance;
    return instance;
}

enum class Place
{
    Start,
    Middle,
    End
};
enum class Key
{
    Character,
    Enter,
    Backspace,
    PageDown
};

// For Backspace the caret goes one character past the start or the block start, so there is a
// character to delete; End is characterCount() - 1, the position after the last character, since
// the count includes the final paragraph separator.
int caretPosition(QTextDocument *document, Place place, Key key)
{
    const int backspace = key == Key::Backspace ? 1 : 0;
    switch (place) {
    case Place::Start:
        return backspace;
    case Place::Middle:
        // The start of the block halfway through, e.g. block 51 of a 102-block document.
        return document->findBlockByNumber(document->blockCount() / 2).position() + backspace;
    case Place::End:
        break;
    }
    return document->characterCount() - 1;
}

void press(QTextEdit *edit, Key key)
{
    // PageDown is the default and sends an empty text.
    int code = Qt::Key_PageDown;
    QString text;
    switch (key) {
    case Key::Character:
        code = 0x0436; // Cyrillic zhe: keys of letters carry their Unicode value
        text = QStringLiteral("ж");
        break;
    case Key::Enter:
        code = Qt::Key_Return;
        text = QStringLiteral("\r");
        break;
    case Key::Backspace:
        code = Qt::Key_Backspace;
        text = QStringLiteral("\b");
        break;
    case Key::PageDown:
        break;
    }
    // Both events are delivered synchronously with sendEvent, bypassing the event queue.
    QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &down);
    QKeyEvent up(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &up);
}

// What one sample times; a function of its own so a profiler can collect just this
// (valgrind --tool=callgrind --toggle-collect='*keyToIdle*').
[[gnu::noinline]] void keyToIdle(QTextEdit *edit, Key key)
{
    press(edit, key);
    // Runs what the key posted, then forces the viewport paint, so the time includes layout and
    // painting.
    QCoreApplication::processEvents();
    edit->viewport()->repaint();
}

struct Figures
{
    double median = 0;
    double p99 = 0;
};
std::map<std::string, Figures> &results()
{
    static std::map<std::string, Figures> all;
    return all;
}

// Takes the vector by value and sorts it; the index is q × (n - 1) rounded, so with 200 samples
// the median is element 100 and p99 is element 197. The vector must not be empty: n - 1 would
// wrap.
Figures figuresOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) {
        return ms[std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.99)};
}

// Each iteration: the caret placed, the key timed to idle with the viewport repainted, the
// edit undone, all but the key outside the time.
void typing(benchmark::State &state, Kind kind, int paragraphs, Place place, Key key, const std::string &name)
{
    QTextEdit *edit = target().open(kind, paragraphs);
    if (!edit) {
        state.SkipWithError("the document did not open");
        return;
    }
    QTextDocument *document = edit->document();
    std::vector<double> samples;
    QTextCursor cursor(document);
    cursor.setPosition(caretPosition(document, place, key));
    edit->setTextCursor(cursor);
    settle(edit);
    for (auto _ : state) {
        // PageDown does not reset the caret: it keeps paging down and goes back to the start only
        // when at the end, so each sample moves a real page.
        if (key != Key::PageDown) {
            QTextCursor c(document);
            c.setPosition(caretPosition(document, place, key));
            edit->setTextCursor(c);
            settle(edit);
        } else if (edit->textCursor().atEnd()) {
            edit->moveCursor(QTextCursor::Start);
            settle(edit);
        }
        QElapsedTimer timer;
        timer.start();
        keyToIdle(edit, key);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // UseManualTime makes Google Benchmark report only this time, in seconds, leaving caret
        // placement and undo out.
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
        // Undo restores the text, so every iteration acts on the same document; PageDown makes no
        // edit.
        if (key != Key::PageDown && document->isUndoAvailable())
            document->undo();
    }
    // No samples when the benchmark ran no iteration.
    if (samples.empty())
        return;
    const Figures f = figuresOf(samples);
    state.counters["median_ms"] = f.median;
    state.counters["p99_ms"] = f.p99;
    // Stored under the full name, "kind/case", which printTable looks up.
    results()[name] = f;
}

const char *kindName(Kind k)
{
    return k == Kind::Ours ? "ours" : k == Kind::OursMap ? "ours+map" : "bare";
}
const char *placeName(Place p)
{
    return p == Place::Start ? "start" : p == Place::Middle ? "middle" : "end";
}
const char *keyName(Key k)
{
    return k == Key::Character   ? "character"
           : k == Key::Enter     ? "Enter"
           : k == Key::Backspace ? "Backspace"
                                 : "PageDown";
}

// Filled only for Kind::Ours, so each case appears once in the table, in registration order.
std::vector<std::string> &caseOrder()
{
    static std::vector<std::string> order;
    return order;
}

std::string caseName(int paragraphs, Place place, Key key)
{
    // PageDown is always measured from the start, so its case is named "top", e.g.
    // "100/top/PageDown"; others look like "50000/middle/Enter".
    return std::to_string(paragraphs) + "/" + (key == Key::PageDown ? "top" : placeName(place)) + "/" +
           keyName(key);
}

void registerAll()
{
    // A positive QUORVEL_TYPING_ITERATIONS overrides the count; otherwise 30 for the 50
    // 000-paragraph document and 200 for the 100-paragraph one.
    for (const int paragraphs : {100, 50000}) {
        // QUORVEL_TYPING_ITERATIONS: fewer samples, for a run under a profiler.
        const int iterations = qEnvironmentVariableIntValue("QUORVEL_TYPING_ITERATIONS") > 0
                                   ? qEnvironmentVariableIntValue("QUORVEL_TYPING_ITERATIONS")
                               : paragraphs > 1000 ? 30
                                                   : 200;
        for (const Kind kind : {Kind::Ours, Kind::OursMap, Kind::Bare}) {
            const auto add = [&](Place place, Key key) {
                const std::string c = caseName(paragraphs, place, key);
                const std::string name = std::string(kindName(kind)) + "/" + c;
                if (kind == Kind::Ours)
                    caseOrder().push_back(c);
                // The lambda captures by value, so each benchmark keeps its own kind, size, place,
                // key and name; PageDown gets twice the iterations.
                benchmark::RegisterBenchmark(
                    name.c_str(), [=](benchmark::State &s) { typing(s, kind, paragraphs, place, key, name); })
                    ->Iterations(key == Key::PageDown ? iterations * 2 : iterations)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            };
            for (const Place place : {Place::Start, Place::Middle, Place::End})
                for (const Key key : {Key::Character, Key::Enter, Key::Backspace})
                    add(place, key);
            // PageDown only from the start, since its caret is not placed per iteration.
            add(Place::Start, Key::PageDown);
        }
    }
}

void printTable()
{
    std::printf("\n%-28s %9s %9s %9s %9s %9s %9s %7s %7s\n", "case", "ours med", "ours p99", "map med",
                "map p99", "bare med", "bare p99", "ratio", "map/bare");
    // A kind without a result, e.g. filtered out or skipped, reads as all zeros.
    for (const std::string &c : caseOrder()) {
        const auto find = [&c](const char *kind) {
            const auto it = results().find(std::string(kind) + "/" + c);
            return it == results().end() ? Figures{} : it->second;
        };
        const Figures ours = find("ours"), map = find("ours+map"), bare = find("bare");
        // Cases where neither ours nor bare produced a median are left out; a ratio is printed as
        // 0 when bare has none.
        if (ours.median == 0 && bare.median == 0)
            continue;
        std::printf("%-28s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %7.2f %7.2f\n", c.c_str(), ours.median,
                    ours.p99, map.median, map.p99, bare.median, bare.p99,
                    bare.median > 0 ? ours.median / bare.median : 0.0,
                    bare.median > 0 ? map.median / bare.median : 0.0);
    }
    std::printf(
        "times in ms from the key event to idle with the viewport repainted; ratio = median ours / bare\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The main window reads and writes its settings; keep them away from the user's.
    SettingsStore::setLocationOverride(folder().filePath(QStringLiteral("quorvel.ini")));
    // Registered before benchmark::Initialize parses the benchmark options.
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    // Destroys the static Target's windows while QApplication still exists; otherwise they would
    // be destroyed after it, at static destruction.
    target().close();
    benchmark::Shutdown();
    return 0;
}
