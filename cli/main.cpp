/*
 * Entry point of the command-line tool. It builds the Qt application, rejects any argument that is
 * not valid UTF-8, and answers help and version itself. Otherwise it looks up the first argument
 * in the command table and runs that command. Inside the dispatch, a CliError becomes its message
 * on standard error and its own exit code, and any other std::exception becomes ExitIoError.
 */
#include "cli/age_options.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "platform/codepage.h"
#include "platform/process_protection.h"
#include "platform/settings_store.h"
#include "platform/terminal.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringDecoder>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace {

// The order here is the order the usage lists the commands in. A fourth field of true marks a
// command that lays out text, which makeApplication gives a GUI application.
constexpr CliCommand Commands[] = {
    {"info", "Tell what kind of file FILE is (no password needed)", runInfo},
    {"doc-decrypt", "Write the text stored in an encrypted document", runDocDecrypt},
    {"doc-encrypt", "Store a text in a new encrypted document", runDocEncrypt},
    {"file-encrypt", "Encrypt any file into a file container (.crpfls)", runFileEncrypt},
    {"file-decrypt", "Restore the file stored in a file container", runFileDecrypt},
    {"file-info", "Print the name, note and date stored in a file container", runFileInfo},
    {"doc-open", "Print a document as the editor opens it (text, RTF or JSON)", runDocOpen},
    {"doc-convert", "Convert a document between Crp, CrpTxT, Rtf and TxT", runDocConvert},
    {"doc-map", "Print the document map (outline) of a document", runDocMap},
    {"doc-print", "Print a document to a PDF file as the editor prints it", runDocPrint, true},
    {"gen-password", "Generate random passwords as the editor's generator does", runGenPassword},
    {"age-keygen", "Generate an age X25519 identity and print its public key", runAgeKeygen},
};

void printUsage(std::FILE *to)
{
    std::fputs("Usage: quorvel-cli COMMAND [OPTIONS] ARGS\n"
               "Works on Quorvel's encrypted documents and files.\n\nCommands:\n",
               to);
    // %-14s pads each name to 14 columns, so "file-encrypt" (12 characters) gets two spaces before
    // its summary.
    for (const CliCommand &command : Commands)
        std::fprintf(to, "  %-14s %s\n", command.name, command.summary);
    std::fputs("\nOptions:\n"
               "  -h, --help     Show this help.\n"
               "  -V, --version  Print \"quorvel-cli\" and the version.\n"
               "\n'quorvel-cli COMMAND --help' describes a command.\n"
               "Exit codes: 0 success, 2 usage, 3 wrong password, 4 not a container, 5 damaged,\n"
               "6 newer or other version, 7 input/output error, 130 stopped by Ctrl+C.\n",
               to);
}

// Messages carry names from outside (stored names, paths): escaped, they cannot drive the
// terminal or end early.
void printError(const QString &message)
{
    std::fprintf(stderr, "quorvel-cli: %s\n", Terminal::escapeControls(message).toLocal8Bit().constData());
}

// An argument that is not valid UTF-8 cannot survive the conversion to text: the file it names
// would be looked for under another name. Returns its index, or 0.
int argumentNotUtf8(int argc, char *argv[])
{
    // argv[0], the program itself, is not checked. A fresh stateless decoder per argument keeps an
    // error in one argument from carrying into the next.
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(QByteArrayView(argv[i]));
        if (decoder.hasError())
            return i;
    }
    return 0;
}

// Laying text out takes fonts, which only the GUI side of Qt has. No window is ever shown, so
// unless the user chose a platform the offscreen one serves, also without a display. A command's
// help needs no fonts: the manual page and completion read it where no platform may load.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[])
{
    // Only the word right after the command counts as help, so "doc-print --help" gets a plain
    // QCoreApplication.
    const bool help = argc > 2 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0);
    for (const CliCommand &command : Commands) {
        if (argc < 2 || std::strcmp(argv[1], command.name) != 0 || !command.laysOutText || help)
            continue;
        // A platform the user set in QT_QPA_PLATFORM is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    ProcessProtection::makeNonDumpable();
    // The application must exist before QCoreApplication::arguments() below can be read.
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-cli"));
    // mid(1) drops the program name, so args.first() is the command word.
    const QStringList args = QCoreApplication::arguments().mid(1);
    // The raw argv is checked because the conversion behind arguments() has already replaced the
    // bad bytes. The index returned is at least 1, so 0 means every argument decoded.
    if (const int bad = argumentNotUtf8(argc, argv)) {
        printError(QStringLiteral("argument %1 (\"%2\") is not valid UTF-8; a name must be UTF-8 to be "
                                  "used, so rename the file")
                       .arg(bad)
                       .arg(QString::fromUtf8(argv[bad])));
        return ExitUsage;
    }
    // No arguments at all is a usage error, so the usage goes to stderr with code 2. An explicit
    // --help writes it to stdout with code 0.
    if (args.isEmpty()) {
        printUsage(stderr);
        return ExitUsage;
    }
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printUsage(stdout);
        return ExitSuccess;
    }
    if (args.first() == QLatin1String("--version") || args.first() == QLatin1String("-V")) {
        std::fputs("quorvel-cli " QUORVEL_VERSION "\n", stdout);
        return ExitSuccess;
    }
    for (const CliCommand &command : Commands) {
        if (args.first() != QLatin1String(command.name))
            continue;
        try {
            // This sits inside the try, so anything it throws is reported like a command's own
            // error.
            CodePage::setAnsi(SettingsStore::readAnsiCodePage());
            // Every command passes through runAgeVariant first; a returned value means it handled
            // the request, and the table's run function is skipped.
            if (const std::optional<int> code = runAgeVariant(args))
                return *code;
            return command.run(args);
        } catch (const CliError &e) {
            printError(e.message());
            return e.exitCode();
        } catch (const std::exception &e) {
            printError(QString::fromStdString(e.what()));
            return ExitIoError;
        }
    }
    // Reached only when no entry in Commands matches the first argument.
    printError(QStringLiteral("unknown command \"%1\"; see --help").arg(args.first()));
    return ExitUsage;
}
