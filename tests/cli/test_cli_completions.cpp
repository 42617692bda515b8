// The zsh and fish completions name exactly the commands and options the program's own --help
// names, so neither can fall behind the other.
#include "support/cli_runner.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace {

using OptionSets = QMap<QString, QSet<QString>>; // command ("" for the program) -> its options

// The path is joined at compile time from the QUORVEL_SOURCE_DIR macro, so the test reads the
// completion files in the source tree.
QString completionPath(const QString &name)
{
    return QStringLiteral(QUORVEL_SOURCE_DIR "/packaging/completion/") + name;
}

QString readText(const QString &path)
{
    // A file that cannot be opened stops the whole test run via qFatal, rather than failing one
    // row.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// Collects command names from the "Commands:" section of a --help, up to its first blank line. A
// name counts only on a line indented by exactly two spaces, starting with a lowercase letter and
// followed by whitespace. For example, "  doc-encrypt   Encrypt" gives doc-encrypt. Lines before
// the header never count, because on is still false.
QStringList helpCommands(const QString &help)
{
    QStringList commands;
    bool on = false;
    for (const QString &line : help.split(u'\n')) {
        if (line.startsWith(QStringLiteral("Commands:"))) {
            on = true;
            continue;
        }
        if (on && line.trimmed().isEmpty())
            break;
        static const QRegularExpression command(QStringLiteral("^  ([a-z][a-z0-9-]*)\\s"));
        if (const auto match = command.match(line); on && match.hasMatch())
            commands.append(match.captured(1));
    }
    return commands;
}

// The names on the option lines of a --help: "  -o, --output <out>  Text" gives -o and --output.
QSet<QString> helpOptions(const QString &help)
{
    QSet<QString> options;
    // Every line of the help is scanned, not just an options section. Any line starting with two
    // spaces and a dash contributes, and the name stops at the first space or comma, so value
    // placeholders such as <out> are left out. A name listed twice is stored once.
    static const QRegularExpression names(QStringLiteral("^  (-[^ ,]*(?:, -[^ ,]*)*)"));
    for (const QString &line : help.split(u'\n'))
        if (const auto match = names.match(line); match.hasMatch())
            for (const QString &name : match.captured(1).split(QStringLiteral(", ")))
                options.insert(name);
    return options;
}

// The lookbehind keeps the dash inside a word such as "file-name" from being read as an option
// "-name". The letter after the dashes rules out a bare "--" and numbers such as "-1".
const QRegularExpression OptionName(QStringLiteral("(?<![\\w-])(--?[A-Za-z][\\w-]*)"));

// fish: every "complete" line is of one condition; -s and -l name options, -a under the
// top-level condition names a command.
void readFish(const QString &text, QStringList &commands, OptionSets &options)
{
    // A line is kept only if it has a -n condition. "not __fish_seen_subcommand_from ..." means no
    // subcommand is typed yet, so it belongs to the program. Otherwise the whole listed text after
    // the function name becomes the command key.
    static const QRegularExpression condition(
        QStringLiteral("-n \"(not )?__fish_seen_subcommand_from ([^\"]+)\""));
    static const QRegularExpression shortName(QStringLiteral(" -s (\\w)"));
    static const QRegularExpression longName(QStringLiteral(" -l ([\\w-]+)"));
    static const QRegularExpression argument(QStringLiteral(" -a ([a-z][\\w-]*)"));
    for (const QString &line : text.split(u'\n')) {
        const auto where = condition.match(line);
        if (!where.hasMatch())
            continue;
        // For example, -n "__fish_seen_subcommand_from info" -l json adds --json under "info". The
        // same line with "not " adds it under "", the program itself.
        const QString command = where.captured(1).isEmpty() ? where.captured(2) : QString();
        // Only under the program's condition does -a name a command, so -a values on subcommand
        // lines are not mistaken for commands.
        if (command.isEmpty())
            if (const auto name = argument.match(line); name.hasMatch())
                commands.append(name.captured(1));
        for (auto it = shortName.globalMatch(line); it.hasNext();)
            options[command].insert(QStringLiteral("-") + it.next().captured(1));
        for (auto it = longName.globalMatch(line); it.hasNext();)
            options[command].insert(QStringLiteral("--") + it.next().captured(1));
    }
}

// zsh: the commands array of 'name:description', then one case branch per command whose specs
// name options before their [description].
void readZsh(const QString &text, QStringList &commands, OptionSets &options)
{
    // Entries of the commands=( ... ) array look like 'name:description'. A line such as "
    // (info)" opens the case branch for info.
    static const QRegularExpression commandEntry(QStringLiteral("^\\s+'([a-z][\\w-]*):"));
    static const QRegularExpression branch(QStringLiteral("^\\s+\\(([a-z][\\w-]*)\\)$"));
    bool inCommands = false;
    bool topLevel = false;
    QString command;
    for (const QString &line : text.split(u'\n')) {
        if (line.trimmed() == QStringLiteral("commands=(")) {
            inCommands = true;
            continue;
        }
        if (inCommands) {
            if (line.trimmed() == QStringLiteral(")"))
                inCommands = false;
            else if (const auto match = commandEntry.match(line); match.hasMatch())
                commands.append(match.captured(1));
            continue;
        }
        if (const auto match = branch.match(line); match.hasMatch()) {
            command = match.captured(1);
            continue;
        }
        // ";;" ends the branch, so later lines count for the program only if they hold a top-level
        // "_arguments '" call.
        if (line.trimmed() == QStringLiteral(";;"))
            command.clear();
        // topLevel is worked out afresh for each line, so nothing carries over between lines.
        topLevel = line.contains(QStringLiteral("_arguments '"));
        if (command.isEmpty() && !topLevel)
            continue;
        // Only what stands outside the [descriptions] and before an option's value part names options.
        QString specs;
        // Bracket depth is counted so that nested brackets inside a description are dropped too.
        // For '(-o --output)'{-o,--output}'[Output file]:file:_files' the kept text is '(-o
        // --output)'{-o,--output}':file:_files'.
        int depth = 0;
        for (const QChar c : line) {
            if (c == u'[')
                ++depth;
            else if (c == u']')
                --depth;
            else if (depth == 0)
                specs += c;
        }
        for (auto it = OptionName.globalMatch(specs); it.hasNext();) {
            const QString name = it.next().captured(1);
            // A candidate is kept only if somewhere in the kept text it follows a quote, star,
            // parenthesis, brace, comma or space. This rejects names that only appear glued to
            // other text, such as inside a value part.
            if (specs.contains(QStringLiteral("'") + name) || specs.contains(QStringLiteral("*") + name) ||
                specs.contains(QStringLiteral("(") + name) || specs.contains(QStringLiteral("{") + name) ||
                specs.contains(QStringLiteral(",") + name) || specs.contains(QStringLiteral(" ") + name))
                options[command].insert(name);
        }
    }
}

} // namespace

class TestCliCompletions : public QObject
{
    Q_OBJECT

private slots:
    // The program's own --help is the reference. Its commands and their options are read once and
    // stored, with "" as the key for the program's own options. Requiring at least ten commands
    // catches a help parser that silently finds nothing. Every command must list --help.
    void initTestCase()
    {
        CliRunner cli;
        const CliRunner::Result top = cli.run({QStringLiteral("--help")});
        QCOMPARE(top.exitCode, 0);
        m_commands = helpCommands(QString::fromUtf8(top.out));
        QVERIFY(m_commands.size() >= 10);
        m_options[QString()] = helpOptions(QString::fromUtf8(top.out));
        for (const QString &command : std::as_const(m_commands)) {
            const CliRunner::Result help = cli.run({command, QStringLiteral("--help")});
            QCOMPARE(help.exitCode, 0);
            m_options[command] = helpOptions(QString::fromUtf8(help.out));
            QVERIFY2(m_options[command].contains(QStringLiteral("--help")), qPrintable(command));
        }
    }

    void completionsFollowTheHelp_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::newRow("zsh") << QStringLiteral("zsh");
        QTest::newRow("fish") << QStringLiteral("fish");
    }
    void completionsFollowTheHelp()
    {
        QFETCH(QString, shell);
        const QString text = readText(completionPath(QStringLiteral("quorvel-cli.") + shell));
        QStringList commands;
        OptionSets options;
        if (shell == QStringLiteral("zsh"))
            readZsh(text, commands, options);
        else
            readFish(text, commands, options);
        // Commands are compared as lists, so the completion must name them in the same order as
        // the help.
        QCOMPARE(commands, m_commands);
        // QMap keys come back sorted, so this checks that both sides hold the same set of
        // commands, with "" present on both.
        QCOMPARE(options.keys(), m_options.keys());
        for (auto it = m_options.cbegin(); it != m_options.cend(); ++it) {
            // A command the completion never mentions gets an empty set from value(). Sorting both
            // lists makes the comparison ignore set order and gives a readable failure message.
            QStringList have = options.value(it.key()).values();
            QStringList want = it.value().values();
            have.sort();
            want.sort();
            QVERIFY2(have == want,
                     qPrintable(QStringLiteral("%1: completion %2, help %3")
                                    .arg(it.key().isEmpty() ? QStringLiteral("quorvel-cli") : it.key(),
                                         have.join(u' '), want.join(u' '))));
        }
    }

    // The shell itself reads the file without a complaint, where it is installed.
    void theShellParsesIt_data() { completionsFollowTheHelp_data(); }
    void theShellParsesIt()
    {
        QFETCH(QString, shell);
        // Both zsh and fish take -n to parse a script without running it. Any output on standard
        // error fails the check even when the exit code is 0.
        const QString program = QStandardPaths::findExecutable(shell);
        if (program.isEmpty())
            QSKIP("the shell is not installed");
        QProcess process;
        process.start(program,
                      {QStringLiteral("-n"), completionPath(QStringLiteral("quorvel-cli.") + shell)});
        // waitForFinished uses its default timeout, so a hanging shell fails here.
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QCOMPARE(process.exitCode(), 0);
    }

private:
    QStringList m_commands;
    OptionSets m_options;
};

QTEST_MAIN(TestCliCompletions)
#include "test_cli_completions.moc"
