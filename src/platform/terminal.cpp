#include "platform/terminal.h"

#include <QByteArray>

#ifdef Q_OS_WIN
#include <conio.h>
#include <io.h>
#else
#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>
#endif

#ifndef Q_OS_WIN
namespace {

// The terminal settings to put back if Ctrl+C (or a kill) ends the program at the prompt;
// otherwise the shell would be left without echo.
termios g_savedTerminal{};

extern "C" void restoreTerminalAndDie(int signal)
{
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installs the restoring handler for SIGINT, SIGTERM and SIGHUP while it lives.
class TerminalGuard
{
public:
    explicit TerminalGuard(const termios &saved)
    {
        g_savedTerminal = saved;
        struct sigaction action
        {};
        action.sa_handler = restoreTerminalAndDie;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i)
            sigaction(Signals[i], &action, &m_previous[i]);
    }
    ~TerminalGuard()
    {
        for (int i = 0; i < 3; ++i)
            sigaction(Signals[i], &m_previous[i], nullptr);
    }
    TerminalGuard(const TerminalGuard &) = delete;
    TerminalGuard &operator=(const TerminalGuard &) = delete;

private:
    static constexpr int Signals[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_previous[3]{};
};

} // namespace
#endif

namespace Terminal {

bool isTerminal(std::FILE *stream)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

bool readHiddenLine(const QString &prompt, QString &line)
{
    if (!isTerminal(stdin))
        return false;
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    QByteArray bytes;
#ifdef Q_OS_WIN
    for (int c = _getwch(); c != L'\r' && c != L'\n'; c = _getwch()) {
        if (c == 3 || c == WEOF)
            return false;
        bytes += QString(QChar(c)).toUtf8();
    }
#else
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return false;
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    bool ok = false;
    {
        const TerminalGuard guard(saved);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        ok = readLineFromFd(STDIN_FILENO, bytes);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    if (!ok)
        return false;
#endif
    line = QString::fromUtf8(bytes);
    bytes.fill('\0');
    return true;
}

bool readLineFromFd(int fd, QByteArray &line)
{
    line.clear();
#ifdef Q_OS_WIN
    char c;
    int n;
    while ((n = _read(fd, &c, 1)) == 1 && c != '\n')
        line += c;
    if (n < 0)
        return false;
#else
    char c;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0 || c == '\n')
            break;
        line += c;
    }
#endif
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

} // namespace Terminal
