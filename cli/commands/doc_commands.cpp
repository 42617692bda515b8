// info, doc-decrypt and doc-encrypt: the document container without the rich-text model.

#include "cli/age_support.h"
#include "cli/cli_common.h"
#include "cli/cli_json.h"
#include "cli/commands.h"
#include "crypto/secure_wipe.h"
#include "document/doc_container.h"
#include "filecrypt/file_container_tag.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cctype>
#include <cstring>
#include <optional>

namespace {

// Reads the version from the two decimal digits at bytes 7 and 8 of the tag: '3' and '1' give 31.
// A tag shorter than 9 bytes, or a non-digit at either place, gives JSON null instead of a number.
QJsonValue versionOf(const QByteArray &tag)
{
    if (tag.size() < 9 || !std::isdigit(uchar(tag[7])) || !std::isdigit(uchar(tag[8])))
        return QJsonValue::Null;
    return (tag[7] - '0') * 10 + (tag[8] - '0');
}

// Throws an I/O error naming the file when it cannot be opened. It returns the same file, so the
// call can sit inside an expression, as in runInfo.
QFile &openForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw CliError(ExitIoError,
                       QStringLiteral("cannot open %1: %2").arg(file.fileName(), file.errorString()));
    return file;
}

// --type wins, and an unknown name is a usage error. Otherwise the suffix is compared in lower
// case: OUT.TxtCrp gives CrpTxT, .rtfcrp gives Crp, and any other suffix gives TType_doc::New.
TType_doc typeForOutput(const CommandLine &cl, const QString &output)
{
    if (cl.isSet(QStringLiteral("type"))) {
        const auto type = CliJson::typeFromName(cl.value(QStringLiteral("type")));
        if (!type)
            throw CliError(ExitUsage, QStringLiteral("--type must be Crp, CrpTxT, Rtf or TxT"));
        return *type;
    }
    // Without --type the extension tells, as the editor names its containers.
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix == QLatin1String("txtcrp"))
        return TType_doc::CrpTxT;
    if (suffix == QLatin1String("rtfcrp"))
        return TType_doc::Crp;
    return TType_doc::New;
}

// Returns 0 when the option is absent, which means the current structure. Otherwise the value must
// be exactly two characters that parse as an integer from 10 up to DocContainer::LastOlderVersion:
// "7" and "07" are refused, and "12" gives 12.
int olderVersionOption(const CommandLine &cl)
{
    if (!cl.isSet(QStringLiteral("older-structure")))
        return 0;
    const QString text = cl.value(QStringLiteral("older-structure"));
    bool ok = false;
    const int version = text.toInt(&ok);
    if (!ok || text.size() != 2 || version < 10 || version > DocContainer::LastOlderVersion)
        throw CliError(ExitUsage,
                       QStringLiteral("--older-structure takes a two-digit version from 10 to 31"));
    return version;
}

// An unset --styles gives a default-constructed TFontBookmark. The file may hold a JSON array or
// an object, and either is passed on with the code page. A parse error becomes a usage error that
// quotes Qt's message.
TFontBookmark stylesOption(const CommandLine &cl, int codePage)
{
    if (!cl.isSet(QStringLiteral("styles")))
        return {};
    QJsonParseError error{};
    const QJsonDocument json =
        QJsonDocument::fromJson(readWholeFile(cl.value(QStringLiteral("styles"))), &error);
    if (error.error != QJsonParseError::NoError)
        throw CliError(ExitUsage, QStringLiteral("styles file: %1").arg(error.errorString()));
    return CliJson::stylesFromJson(json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object()),
                                   codePage);
}

} // namespace

// Never asks for a password. An age file is described from its header by ageInfo; anything else is
// described from its first TagLength bytes, and a shorter file simply gives a shorter tag.
int runInfo(const QStringList &args)
{
    CommandLine cl(args,
                   QStringLiteral("Prints JSON {kind, tag, version} for FILE without asking for a password; "
                                  "for an age file also {armored, recipients, workFactor} from its header."),
                   QStringLiteral("FILE"));
    cl.parser().addOption({QStringLiteral("json"), QStringLiteral("Print JSON (what info always prints).")});
    if (!cl.parse(1, 1))
        return ExitSuccess;
    QFile file(cl.positional(0));
    // For an age file, ageInfo reports everything and the command ends here.
    if (probeAge(openForReading(file)).isAge) {
        printJson(ageInfo(file, file.fileName()));
        return ExitSuccess;
    }
    const QByteArray tag = file.read(DocContainer::TagLength);
    if (file.error() != QFileDevice::NoError)
        throw CliError(ExitIoError,
                       QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));

    QJsonObject info;
    auto startsWith = [&tag](const char *magic) { return tag.startsWith(QByteArrayView(magic)); };
    // Document and file containers differ only in kind, and both report their tag as Latin-1 text
    // together with its version. Anything else is plain, with an empty tag and a null version.
    if (startsWith(DocContainer::Magic) || startsWith(FileContainer::Magic)) {
        info[QStringLiteral("kind")] = startsWith(DocContainer::Magic) ? QStringLiteral("document-container")
                                                                       : QStringLiteral("file-container");
        info[QStringLiteral("tag")] = QString::fromLatin1(tag);
        info[QStringLiteral("version")] = versionOf(tag);
    } else {
        info[QStringLiteral("kind")] = QStringLiteral("plain");
        info[QStringLiteral("tag")] = QString();
        info[QStringLiteral("version")] = QJsonValue::Null;
    }
    printJson(info);
    return ExitSuccess;
}

// With -o the payload goes to that target. Without -o it goes to standard output, unless --json is
// set; in that case only the JSON is printed and the payload is not written anywhere.
int runDocDecrypt(const QStringList &args)
{
    CommandLine cl(args,
                   QStringLiteral("Writes the text stored in an encrypted document, byte for byte as stored "
                                  "(RTF or plain text), to OUT or standard output."),
                   QStringLiteral("FILE"));
    cl.parser().addOption({{QStringLiteral("o"), QStringLiteral("output")},
                           QStringLiteral("Write the text to <out> instead of standard output (\"-\" is "
                                          "standard output; a character device or pipe is written into)."),
                           QStringLiteral("out")});
    cl.parser().addOption({QStringLiteral("json"),
                           QStringLiteral("Print the document's version, type, map flag and styles as JSON "
                                          "(the text goes only to --output then).")});
    cl.addForceOption();
    cl.addPasswordOptions();
    if (!cl.parse(1, 1))
        return ExitSuccess;

    std::optional<OutputTarget> output;
    if (cl.isSet(QStringLiteral("output"))) {
        output = cl.checkedOutput(cl.value(QStringLiteral("output")));
        // --json together with "-o -" would mix the JSON and the payload on standard output.
        if (cl.isSet(QStringLiteral("json")) && output->path == QLatin1String("-"))
            throw CliError(ExitUsage, QStringLiteral("--json prints to standard output; give -o a file"));
    }

    const QString path = cl.positional(0);
    QFile file(path);
    openForReading(file);
    // Tell a file that is no container, or a damaged one, before asking for a password.
    const DocContainerProbe probe = probeDocContainer(file);
    if (probe.status != DocReadStatus::Ok)
        throw CliError(exitCodeFor(probe.status), messageFor(probe.status, path));

    // The same code page is used to read the container and to render its styles in the JSON.
    const int codePage = cl.codePage();
    QByteArray passphrase = cl.passphrase(PasswordUse::Decrypt);
    const DocReadResult result = readDocContainer(file, passphrase, codePage);
    // The passphrase is wiped as soon as reading returns, before its status is checked, so a
    // failed read does not leave it in memory.
    secureWipe(passphrase.data(), size_t(passphrase.size()));
    if (result.status != DocReadStatus::Ok)
        throw CliError(exitCodeFor(result.status), messageFor(result.status, path));

    const DocContainerContent &content = result.content;
    if (output)
        writeOutput(*output, content.payload);
    else if (!cl.isSet(QStringLiteral("json")))
        writeStdout(content.payload);

    if (cl.isSet(QStringLiteral("json"))) {
        QJsonObject info;
        info[QStringLiteral("version")] = content.version;
        info[QStringLiteral("type")] = CliJson::typeValue(content.style.Type_Doc);
        info[QStringLiteral("showMap")] = content.style.ShowMapDoc;
        info[QStringLiteral("styles")] = CliJson::styles(content.style.FntBookMark, codePage);
        info[QStringLiteral("payloadBytes")] = double(content.payload.size());
        printJson(info);
    }
    return ExitSuccess;
}

// -o is required, because there is no default container name. The older-structure conflicts are
// checked before the output is resolved, and everything is checked before the payload is read or a
// passphrase is asked for.
int runDocEncrypt(const QStringList &args)
{
    CommandLine cl(args, QStringLiteral("Writes an encrypted document around the bytes of PAYLOAD."),
                   QStringLiteral("PAYLOAD"));
    cl.parser().addOptions({
        {{QStringLiteral("o"), QStringLiteral("output")},
         QStringLiteral("The container to write (\"-\" is standard output; a character device or pipe "
                        "is written into)."),
         QStringLiteral("out")},
        {QStringLiteral("type"),
         QStringLiteral("Document type flag: Crp, CrpTxT, Rtf or TxT (default: from the extension of <out>). "
                        "Not with --older-structure."),
         QStringLiteral("type")},
        {QStringLiteral("show-map"),
         QStringLiteral("Build the document map when the document is opened. Not with --older-structure.")},
        {QStringLiteral("styles"),
         QStringLiteral("The three map styles as JSON (as doc-decrypt --json prints them). Not with "
                        "--older-structure."),
         QStringLiteral("file")},
        {QStringLiteral("older-structure"),
         QStringLiteral("Write the older structure with version <nn> (10 to 31): no style block, so no "
                        "type, map flag or styles."),
         QStringLiteral("nn")},
    });
    cl.addForceOption();
    cl.addPasswordOptions(true);
    if (!cl.parse(1, 1))
        return ExitSuccess;
    if (!cl.isSet(QStringLiteral("output")))
        throw CliError(ExitUsage, QStringLiteral("doc-encrypt needs -o OUT"));

    DocWriteRequest request;
    request.olderVersion = olderVersionOption(cl);
    if (request.olderVersion != 0) {
        // The older structure has no style block: these would be lost without a word.
        for (const char *option : {"type", "show-map", "styles"}) {
            if (cl.isSet(QLatin1String(option)))
                throw CliError(ExitUsage, QStringLiteral("--%1 cannot be stored in the older structure "
                                                         "(--older-structure has no style block)")
                                              .arg(QLatin1String(option)));
        }
    }
    const OutputTarget output = cl.checkedOutput(cl.value(QStringLiteral("output")));
    const int codePage = cl.codePage();
    request.codePage = codePage;
    request.style.Type_Doc = typeForOutput(cl, output.path);
    request.style.ShowMapDoc = cl.isSet(QStringLiteral("show-map"));
    request.style.FntBookMark = stylesOption(cl, codePage);
    // The payload is read whole and stored byte for byte. This happens before the prompt, so a
    // missing payload file fails without asking for a passphrase.
    const QByteArray payload = readWholeFile(cl.positional(0));
    request.payload = payload;
    request.passphrase = cl.passphrase(PasswordUse::Encrypt);
    // The passphrase is wiped on both the throwing and the normal path, and the rethrow lets the
    // caller see the original error.
    try {
        writeDocOutput(output, request);
    } catch (...) {
        secureWipe(request.passphrase.data(), size_t(request.passphrase.size()));
        throw;
    }
    secureWipe(request.passphrase.data(), size_t(request.passphrase.size()));
    return ExitSuccess;
}
