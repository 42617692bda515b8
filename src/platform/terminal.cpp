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

LineRead readHiddenLine(const QString &prompt, QByteArray &line, qsizetype maxBytes)
{
    line.clear();
    if (!isTerminal(stdin))
        return LineRead::Failed;
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
#ifdef Q_OS_WIN
    for (int c = _getwch(); c != L'\r' && c != L'\n'; c = _getwch()) {
        if (c == 3 || c == WEOF)
            return LineRead::Failed;
        line += QString(QChar(c)).toUtf8();
        if (line.size() > maxBytes)
            return LineRead::TooLong;
    }
    return LineRead::Ok;
#else
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return LineRead::Failed;
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    const TerminalGuard guard(saved);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    const LineRead read = readLineFromFd(STDIN_FILENO, line, maxBytes);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    return read;
#endif
}

LineRead readLineFromFd(int fd, QByteArray &line, qsizetype maxBytes)
{
    line.clear();
    // One byte at a time: whatever follows the line stays unread for its owner.
    char c;
    for (;;) {
#ifdef Q_OS_WIN
        const int n = _read(fd, &c, 1);
#else
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
#endif
        if (n < 0)
            return LineRead::Failed;
        if (n == 0 || c == '\n')
            break;
        // The line may end in CR LF; a CR does not count against the limit.
        if (line.size() > maxBytes || (line.size() == maxBytes && c != '\r'))
            return LineRead::TooLong;
        line += c;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line.size() > maxBytes ? LineRead::TooLong : LineRead::Ok;
}

QString escapeControls(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

} // namespace Terminal
