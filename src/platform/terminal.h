#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdio>

// Console helpers for the command-line tool.
namespace Terminal {

bool isTerminal(std::FILE *stream);

enum class LineRead
{
    Ok,
    TooLong, // no line feed within the limit; nothing more is read
    Failed,  // no terminal, or the read failed
};

// Asks on the controlling terminal with echo off and gives the line's bytes as typed.
LineRead readHiddenLine(const QString &prompt, QByteArray &line, qsizetype maxBytes);

// Reads one line from a file descriptor: up to the first line feed (or the end), with the line
// ending removed, and never more than maxBytes before it: an endless source (/dev/zero) must
// not hold the program.
LineRead readLineFromFd(int fd, QByteArray &line, qsizetype maxBytes);

// Text from outside (file names, stored names) made safe to show on a terminal: control
// characters (C0, DEL, C1) as \xHH and bidirectional overrides and isolates as \uHHHH, so no
// escape sequence reaches the terminal, a NUL cannot cut a message short and no name can
// pretend to read in another order. Backslashes are left alone.
QString escapeControls(QStringView text);

} // namespace Terminal
