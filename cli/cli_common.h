#pragma once

#include "document/doc_container.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

// Exit codes every command keeps to.
enum ExitCode : int
{
    ExitSuccess = 0,
    ExitUsage = 2,
    ExitWrongPassword = 3,
    ExitNotContainer = 4,
    ExitDamaged = 5,
    ExitOtherVersion = 6,
    ExitIoError = 7,
};

// Ends a command with a one-line message on stderr and the given exit code.
class CliError : public std::runtime_error
{
public:
    CliError(int exitCode, const QString &message)
        : std::runtime_error(message.toStdString()), m_exitCode(exitCode)
    {}
    int exitCode() const { return m_exitCode; }

private:
    int m_exitCode;
};

// The options and arguments of one command, with --help and the password options.
class CommandLine
{
public:
    // args[0] is the command's name.
    CommandLine(const QStringList &args, const QString &description, const QString &positionalSyntax);

    QCommandLineParser &parser() { return m_parser; }
    void addPasswordOptions();
    // --force: replace an existing output file.
    void addForceOption();
    // Refuses an existing output without --force (exit code 7); told before any password is
    // asked where possible, so nobody types it in vain.
    void refuseExistingOutput(const QString &path) const;

    // Parses; returns false when --help was asked (the help text is already printed).
    [[nodiscard]] bool parse(int minPositional, int maxPositional);

    QString positional(int index) const { return m_parser.positionalArguments().value(index); }
    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }

    // --codepage, else the settings' code page.
    int codePage() const;
    // The password as its code-page bytes, from --password-file, --password-fd or a no-echo
    // prompt on the terminal (asked twice when `confirm`).
    QByteArray passphrase(bool confirm) const;

private:
    QStringList m_args;
    QCommandLineParser m_parser;
};

// Reads a whole file; IoError when it cannot be read.
QByteArray readWholeFile(const QString &path);
// Writes through a temporary file and a rename: a failure leaves no half-written output.
void writeFileAtomically(const QString &path, QByteArrayView data);
void writeStdout(QByteArrayView data);
void printJson(const QJsonObject &object);

// The exit code and message for a failed document container read.
int exitCodeFor(DocReadStatus status);
QString messageFor(DocReadStatus status, const QString &path);
