#pragma once

#include <QClipboard>
#include <QObject>
#include <QPointer>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

class QMimeData;

// Keeps text taken from an encrypted document out of clipboard histories and, after a while, out
// of the clipboard: such data carries the hints clipboard managers honour to record nothing of
// it, and the guard clears it from the clipboard and the X selection when its time is up, when
// asked (a lock) and at exit. Only data the guard's kind put there and that is still there is
// ever cleared: whatever another program or another copy put in its place is left alone.
class ClipboardGuard : public QObject
{
    Q_OBJECT

public:
    // What counts down to one clearing; tests give one they run by hand.
    class Countdown
    {
    public:
        virtual ~Countdown() = default;
        // Starts again from the full delay when already running.
        virtual void start(std::chrono::milliseconds delay, std::function<void()> expired) = 0;
        virtual void stop() = 0;
    };
    using CountdownFactory = std::function<std::unique_ptr<Countdown>()>;

    // clearAfter: how long marked data may stay; zero keeps it until clearNow() or exit.
    // makeCountdown: none for a real timer.
    explicit ClipboardGuard(std::chrono::milliseconds clearAfter, CountdownFactory makeCountdown = {},
                            QObject *parent = nullptr);
    ~ClipboardGuard() override;

    std::chrono::milliseconds clearAfter() const { return m_clearAfter; }

    // The data with the hints added, in its place (it becomes a part of what is returned): the
    // formats it offers and their contents stay as they are, and nothing is produced before a
    // reader asks for it.
    static QMimeData *markSecret(QMimeData *data);
    static bool isSecret(const QMimeData *data);

    // Clears the clipboard and the X selection where they still hold marked data; true when
    // the clipboard itself was cleared.
    bool clearNow();

signals:
    // The clipboard (not only the X selection) was cleared of marked data, by the countdown or
    // by clearNow().
    void clipboardCleared();

private:
    static constexpr std::array<QClipboard::Mode, 2> Modes = {QClipboard::Clipboard, QClipboard::Selection};
    struct Held
    {
        QPointer<const QMimeData> data;
        std::unique_ptr<Countdown> countdown;
    };

    void clipboardChanged(QClipboard::Mode mode);
    // True when the mode held marked data and was cleared.
    bool clearMode(QClipboard::Mode mode);
    Held &held(QClipboard::Mode mode) { return m_held[mode == QClipboard::Clipboard ? 0 : 1]; }

    std::chrono::milliseconds m_clearAfter;
    std::array<Held, Modes.size()> m_held;
};
