#include "platform/interrupt_signal.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

// The partial files, as names ready for unlink(): a signal handler may neither allocate nor
// convert text. A slot is Free, Filling (its name being written or dropped) or Armed.
enum SlotState : int
{
    Free,
    Filling,
    Armed,
};
constexpr int PartialSlots = 8;
constexpr std::size_t MaxNameBytes = 4096;
struct Slot
{
    std::atomic<int> state{Free};
    char name[MaxNameBytes];
};
std::array<Slot, PartialSlots> g_partials;
static_assert(std::atomic<int>::is_always_lock_free, "the slots are read from a signal handler");

void removeName(const char *name)
{
#ifdef Q_OS_WIN
    DeleteFileA(name); // the console handler runs on a thread of its own, no signal context
#else
    ::unlink(name); // async-signal-safe
#endif
}

void removePartials()
{
    for (Slot &slot : g_partials)
        if (slot.state.load() == Armed)
            removeName(slot.name);
}

#ifdef Q_OS_WIN
BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (g_requested.exchange(true)) {
        removePartials();
        return FALSE; // the second one ends the process
    }
    return TRUE;
}
#else
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(Signals)];

void onSignal(int signal)
{
    if (!g_requested.exchange(true))
        return;
    // The second signal: the orderly stop did not come in time. What is half written goes, and
    // the process ends as the signal ends it (raised again once this handler returns).
    removePartials();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

} // namespace

namespace InterruptSignal {

Guard::Guard()
{
    g_requested.store(false);
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    struct sigaction action = {};
    action.sa_handler = onSignal;
    // One at a time; and no SA_RESTART, so a read waiting for input returns with EINTR.
    sigemptyset(&action.sa_mask);
    for (int signal : Signals)
        sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], &action, &g_previous[i]);
#endif
}

Guard::~Guard()
{
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
#else
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], &g_previous[i], nullptr);
#endif
}

bool requested()
{
    return g_requested.load();
}

PartialFile::PartialFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || std::size_t(name.size()) >= MaxNameBytes)
        return;
    for (int i = 0; i < PartialSlots; ++i) {
        int expected = Free;
        if (!g_partials[i].state.compare_exchange_strong(expected, Filling))
            continue;
        std::memcpy(g_partials[i].name, name.constData(), std::size_t(name.size()) + 1);
        g_partials[i].state.store(Armed);
        m_slot = i;
        return;
    }
}

PartialFile::~PartialFile()
{
    if (m_slot < 0)
        return;
    g_partials[m_slot].state.store(Filling);
    g_partials[m_slot].state.store(Free);
}

InterruptibleInput::InterruptibleInput(QFile &file) : m_file(file)
{
    open(QIODevice::ReadOnly);
}

bool InterruptibleInput::isSequential() const
{
    return m_file.isSequential();
}

qint64 InterruptibleInput::size() const
{
    return m_file.size();
}

bool InterruptibleInput::seek(qint64 pos)
{
    return QIODevice::seek(pos) && m_file.seek(pos);
}

qint64 InterruptibleInput::readData(char *data, qint64 maxSize)
{
    const auto interrupted = [this] {
        setErrorString(QStringLiteral("interrupted"));
        return qint64(-1);
    };
    if (requested())
        return interrupted();
#ifndef Q_OS_WIN
    // Qt retries a read that a signal broke off; a pipe may then wait for ever. Read the
    // descriptor itself, so the signal ends the wait.
    if (m_file.isSequential() && m_file.handle() >= 0) {
        for (;;) {
            const ssize_t got = ::read(m_file.handle(), data, std::size_t(maxSize));
            if (got >= 0)
                return got;
            if (errno != EINTR) {
                setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
                return -1;
            }
            if (requested())
                return interrupted();
        }
    }
#endif
    const qint64 got = m_file.read(data, maxSize);
    if (got < 0)
        setErrorString(m_file.errorString());
    return got;
}

} // namespace InterruptSignal
