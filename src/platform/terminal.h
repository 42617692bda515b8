#pragma once

#include <QString>

#include <cstdio>

// Console helpers for the command-line tool.
namespace Terminal {

bool isTerminal(std::FILE *stream);

// Asks on the controlling terminal with echo off. Returns false when there is no terminal or
// the read failed.
bool readHiddenLine(const QString &prompt, QString &line);

// Reads one line from a file descriptor: up to the first line feed (or the end), with the line
// ending removed. Returns false when the descriptor cannot be read.
bool readLineFromFd(int fd, QByteArray &line);

} // namespace Terminal
