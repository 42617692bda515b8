#pragma once

#include "document/doc_container.h"
#include "filecrypt/output_file.h"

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
    ExitInterrupted = 130, // 128 + SIGINT, as shells report a command that Ctrl+C ended
};

// Ends a command with a one-line message on stderr and the given exit code. The message is kept
// as text: a NUL from a stored name must not cut it short.
class CliError : public std::runtime_error
{
public:
    CliError(int exitCode, const QString &message)
        : std::runtime_error("quorvel-cli error"), m_exitCode(exitCode), m_message(message)
    {}
    int exitCode() const { return m_exitCode; }
    const QString &message() const { return m_message; }

private:
    int m_exitCode;
    QString m_message;
};

// The longest password line read from any source; longer input is refused.
inline constexpr qsizetype MaxPasswordBytes = 64 * 1024;

enum class PasswordUse
{
    Decrypt, // the key rule as it is, so every existing file opens
    Encrypt, // asked twice at a prompt; empty and unrepresentable passwords refused
};

// The options and arguments of one command, with --help and the password options.
class CommandLine
{
public:
    // args[0] is the command's name; an empty positionalSyntax is a command without arguments.
    CommandLine(const QStringList &args, const QString &description, const QString &positionalSyntax);

    QCommandLineParser &parser() { return m_parser; }
    // encrypting: also --allow-empty-password.
    void addPasswordOptions(bool encrypting = false);
    // --force: replace an existing output file.
    void addForceOption();
    // The one rule for outputs: standard output ("-"), a character device or a pipe is written
    // into; a directory or a special file is an error; anything else that exists (a derived
    // name's link included) is refused without --force (exit code 7). Told before any password
    // is asked where possible, so nobody types it in vain.
    OutputTarget checkedOutput(const QString &path, bool derived = false) const;

    // Parses; returns false when --help was asked (the help text is already printed).
    [[nodiscard]] bool parse(int minPositional, int maxPositional);

    QString positional(int index) const { return m_parser.positionalArguments().value(index); }
    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList values(const QString &name) const { return m_parser.values(name); }

    // --codepage, else the settings' code page.
    int codePage() const;
    // The password as its code-page bytes, from --password-file, --password-fd or a no-echo
    // prompt on the terminal. A line that is valid UTF-8 is text, keyed in the code page;
    // any other line already is the code page's bytes (a password file saved in it).
    QByteArray passphrase(PasswordUse use) const;
    // The same line for age, which keys passphrases as UTF-8 whatever the code page.
    QByteArray agePassphrase(PasswordUse use) const;

private:
    // The password line from its source, with the refusals every format shares; source names it.
    QByteArray passwordLine(PasswordUse use, QString &source) const;

    QStringList m_args;
    QCommandLineParser m_parser;
};

// Reads a whole file; IoError when it cannot be read.
QByteArray readWholeFile(const QString &path);
// Writes a whole output as OutputFile does: a failure leaves no half-written file.
void writeOutput(const OutputTarget &target, QByteArrayView data);
// Writes an encrypted document to the output.
void writeDocOutput(const OutputTarget &target, const DocWriteRequest &request);
// On a terminal, control characters (but tab, line feed and CR LF) and bidirectional
// overrides in UTF-8 are shown escaped, so no stored escape sequence drives the terminal;
// files and pipes get the bytes as they are.
void writeStdout(QByteArrayView data);
void printJson(const QJsonObject &object);

// The exit code and message for a failed document container read.
int exitCodeFor(DocReadStatus status);
QString messageFor(DocReadStatus status, const QString &path);
