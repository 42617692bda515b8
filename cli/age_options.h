#pragma once

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

// age files in the format commands. The commands keep their own parsers; these add the age
// options to them (so --help tells them), and runAgeVariant takes over a command whose input is
// an age file or that was asked for "--format age".
void addAgeOptions(QCommandLineParser &parser, const QString &command);
// The exit code when the command was an age one and ran; nullopt to run the command as usual.
std::optional<int> runAgeVariant(const QStringList &args);
