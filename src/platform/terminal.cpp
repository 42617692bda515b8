#include "platform/terminal.h"

#include <QByteArray>

#ifdef Q_OS_WIN
#include <conio.h>
#include <io.h>
#else
#include <cerrno>
#include <termios.h>
#include <unistd.h>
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
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    const bool ok = readLineFromFd(STDIN_FILENO, bytes);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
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
