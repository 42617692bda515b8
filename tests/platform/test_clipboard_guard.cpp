#include "platform/clipboard_guard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(QClipboard::Mode)

namespace {

const QString Hint = QStringLiteral("x-kde-passwordManagerHint");

// Countdowns the test runs by hand; each remembers the last callback even when stopped, so a
// test can make a late one fire anyway.
struct Clock
{
    struct Hand : ClipboardGuard::Countdown
    {
        std::chrono::milliseconds delay{};
        std::function<void()> expired;
        bool running = false;
        int starts = 0;
        void start(std::chrono::milliseconds d, std::function<void()> e) override
        {
            ++starts;
            delay = d;
            expired = std::move(e);
            running = true;
        }
        void stop() override { running = false; }
    };
    QList<Hand *> hands;

    ClipboardGuard::CountdownFactory factory()
    {
        return [this] {
            auto hand = std::make_unique<Hand>();
            hands.append(hand.get());
            return hand;
        };
    }
    QList<Hand *> running() const
    {
        QList<Hand *> list;
        for (Hand *hand : hands)
            if (hand->running)
                list.append(hand);
        return list;
    }
    // Runs out every countdown that was ever started, running or not.
    void fireAll()
    {
        for (Hand *hand : hands)
            if (hand->expired) {
                hand->running = false;
                hand->expired();
            }
    }
};

// The selection of a text edit, as the edit's own copy gives it.
class SelectionSource : public QTextEdit
{
public:
    QMimeData *exportSelection() const { return createMimeDataFromSelection(); }
};

QClipboard *clipboard()
{
    return QApplication::clipboard();
}

QMimeData *secretText(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    return ClipboardGuard::markSecret(data);
}

bool holdsSecret(QClipboard::Mode mode)
{
    return ClipboardGuard::isSecret(clipboard()->mimeData(mode));
}

} // namespace

class TestClipboardGuard : public QObject
{
    Q_OBJECT

private slots:
    void init() { clipboard()->clear(); }

    // The hint comes on top of the formats the data offers, before and after anything is read,
    // and every format reads as it does unmarked.
    void markingKeepsEveryFormat_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("plainText");
        QTest::newRow("rich") << QStringLiteral("<p><b>Жирный</b> и <i>курсив</i></p><p>вторая строка</p>")
                              << false;
        QTest::newRow("plain") << QStringLiteral("простой текст\nстрока 2") << true;
    }
    void markingKeepsEveryFormat()
    {
        QFETCH(QString, content);
        QFETCH(bool, plainText);
        SelectionSource edit;
        edit.setAcceptRichText(!plainText);
        if (plainText)
            edit.setPlainText(content);
        else
            edit.setHtml(content);
        edit.selectAll();

        const std::unique_ptr<QMimeData> plain(edit.exportSelection());
        const std::unique_ptr<QMimeData> marked(ClipboardGuard::markSecret(edit.exportSelection()));
        QVERIFY(ClipboardGuard::isSecret(marked.get()));
        QVERIFY(!ClipboardGuard::isSecret(plain.get()));
        // Asked before any format was read: a rich copy renders its formats only on demand.
        QCOMPARE(marked->formats(), plain->formats() << Hint);
        QVERIFY(marked->hasFormat(Hint));
        QCOMPARE(marked->data(Hint), QByteArray("secret"));
        QCOMPARE(marked->text(), plain->text());
        QCOMPARE(marked->html(), plain->html());
        QCOMPARE(marked->hasHtml(), plain->hasHtml());
        for (const QString &format : plain->formats())
            if (format != QStringLiteral("application/vnd.oasis.opendocument.text")) // dated inside
                QCOMPARE(marked->data(format), plain->data(format));
        QVERIFY(!marked->data(QStringLiteral("application/vnd.oasis.opendocument.text")).isEmpty());
        QVERIFY(marked->data(QStringLiteral("image/png")).isEmpty());
        QCOMPARE(ClipboardGuard::markSecret(marked.get()), marked.get());
    }

    // Once the time is up: cleared, and the clipboard (not the X selection alone) said so.
    void clearedWhenTheTimeIsUp_data()
    {
        QTest::addColumn<QClipboard::Mode>("mode");
        QTest::newRow("clipboard") << QClipboard::Clipboard;
        QTest::newRow("selection") << QClipboard::Selection;
    }
    void clearedWhenTheTimeIsUp()
    {
        QFETCH(QClipboard::Mode, mode);
        if (mode == QClipboard::Selection && !clipboard()->supportsSelection())
            QSKIP("This platform has no X selection.");
        Clock clock;
        ClipboardGuard guard(30s, clock.factory());
        QSignalSpy cleared(&guard, &ClipboardGuard::clipboardCleared);

        clipboard()->setMimeData(secretText(QStringLiteral("секрет")), mode);
        QCOMPARE(clock.running().size(), 1);
        QCOMPARE(clock.running().first()->delay, 30000ms);
        QVERIFY(holdsSecret(mode));
        clock.fireAll();
        QVERIFY(!holdsSecret(mode));
        QVERIFY(clipboard()->text(mode).isEmpty());
        QCOMPARE(cleared.size(), mode == QClipboard::Clipboard ? 1 : 0);
    }

    // Whatever took the marked data's place stays, even when a countdown fires late or the
    // change went unheard (another program's, where the desktop does not tell).
    void leavesWhatReplacedIt_data()
    {
        QTest::addColumn<bool>("heard");
        QTest::newRow("heard") << true;
        QTest::newRow("unheard") << false;
    }
    void leavesWhatReplacedIt()
    {
        QFETCH(bool, heard);
        Clock clock;
        auto guard = std::make_unique<ClipboardGuard>(30s, clock.factory());
        QSignalSpy cleared(guard.get(), &ClipboardGuard::clipboardCleared);
        clipboard()->setMimeData(secretText(QStringLiteral("секрет")));
        {
            const QSignalBlocker deaf(heard ? nullptr : clipboard());
            clipboard()->setText(QStringLiteral("чужой"));
        }
        QCOMPARE(clock.running().size(), heard ? 0 : 1);
        clock.fireAll();
        QCOMPARE(clipboard()->text(), QStringLiteral("чужой"));
        QVERIFY(!guard->clearNow());
        guard.reset();
        QCOMPARE(clipboard()->text(), QStringLiteral("чужой"));
        QCOMPARE(cleared.size(), 0);
    }

    // A new marked copy gets the whole interval again.
    void aNewCopyStartsTheCountdownAgain()
    {
        Clock clock;
        ClipboardGuard guard(30s, clock.factory());
        clipboard()->setMimeData(secretText(QStringLiteral("первый")));
        clipboard()->setMimeData(secretText(QStringLiteral("второй")));
        QCOMPARE(clock.running().size(), 1);
        QCOMPARE(clock.running().first()->starts, 2);
        clock.fireAll();
        QVERIFY(clipboard()->text().isEmpty());
    }

    void unmarkedDataIsLeftAlone()
    {
        Clock clock;
        auto guard = std::make_unique<ClipboardGuard>(30s, clock.factory());
        clipboard()->setText(QStringLiteral("обычный"));
        QVERIFY(clock.running().isEmpty());
        QVERIFY(!guard->clearNow());
        guard.reset();
        QCOMPARE(clipboard()->text(), QStringLiteral("обычный"));
    }

    // Zero: no countdown, but a lock (clearNow) and the exit still clear.
    void zeroKeepsItUntilAskedOrExit_data()
    {
        QTest::addColumn<bool>("byExit");
        QTest::newRow("clearNow") << false;
        QTest::newRow("exit") << true;
    }
    void zeroKeepsItUntilAskedOrExit()
    {
        QFETCH(bool, byExit);
        Clock clock;
        auto guard = std::make_unique<ClipboardGuard>(0ms, clock.factory());
        QSignalSpy cleared(guard.get(), &ClipboardGuard::clipboardCleared);
        clipboard()->setMimeData(secretText(QStringLiteral("секрет")));
        QVERIFY(clock.running().isEmpty());
        clock.fireAll();
        QVERIFY(holdsSecret(QClipboard::Clipboard));
        if (byExit) {
            guard.reset();
        } else {
            QVERIFY(guard->clearNow());
            QCOMPARE(cleared.size(), 1);
        }
        QVERIFY(!holdsSecret(QClipboard::Clipboard));
        QVERIFY(clipboard()->text().isEmpty());
    }

    // The guard's own timer, with a short interval.
    void realTimerClears()
    {
        ClipboardGuard guard(50ms);
        QSignalSpy cleared(&guard, &ClipboardGuard::clipboardCleared);
        clipboard()->setMimeData(secretText(QStringLiteral("секрет")));
        QTRY_VERIFY(!holdsSecret(QClipboard::Clipboard));
        QCOMPARE(cleared.size(), 1);

        clipboard()->setMimeData(secretText(QStringLiteral("секрет")));
        clipboard()->setText(QStringLiteral("чужой"));
        QTest::qWait(200);
        QCOMPARE(clipboard()->text(), QStringLiteral("чужой"));
        QCOMPARE(cleared.size(), 1);
    }
};

QTEST_MAIN(TestClipboardGuard)
#include "test_clipboard_guard.moc"
