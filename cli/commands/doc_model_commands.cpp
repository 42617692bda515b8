// doc-open and doc-convert: documents through the editor's own loading and saving rules.

#include "cli/cli_common.h"
#include "cli/cli_json.h"
#include "cli/commands.h"
#include "crypto/secure_wipe.h"
#include "document/doc_container.h"
#include "document/document_text.h"
#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTextDocument>

#include <cstdio>

namespace {

// A document as an editor window would hold it after opening.
struct OpenedDocument
{
    bool container = false;
    TType_doc type = TType_doc::None;
    int version = 0;
    DocStyleState style;
    QByteArray passphrase; // of a container, for writing one back
    TextEncoding encoding = TextEncoding::CodePage;
    QTextDocument text;

    OpenedDocument() = default;
    OpenedDocument(const OpenedDocument &) = delete;
    OpenedDocument &operator=(const OpenedDocument &) = delete;
    ~OpenedDocument() { secureWipe(passphrase.data(), size_t(passphrase.size())); }
};

// The styles of a new editor window, which a document without a style block keeps.
TFontBookmark emptyStyles()
{
    TAttribFont empty;
    empty.Name = "empty";
    return {empty, empty, empty};
}

QByteArray readAll(QFile &file)
{
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw CliError(ExitIoError,
                       QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    return data;
}

// The opening rules of the editor: a container, whatever its name, holds rich text unless its
// style block says otherwise and is loaded in rich-text mode; a plain file's extension gives its
// type, and only ".txt" loads in plain-text mode.
void openDocument(const CommandLine &cl, const QString &path, OpenedDocument &doc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CliError(ExitIoError, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    // One code page serves the password, the style names and the text, as the editor's setting
    // does; --codepage stands in for that setting.
    const int codePage = cl.codePage();
    CodePage::setAnsi(codePage);
    const DocContainerProbe probe = probeDocContainer(file);
    QByteArray payload;
    DocumentText::Mode mode = DocumentText::Mode::Rich;
    doc.style.FntBookMark = emptyStyles();
    if (probe.status == DocReadStatus::NotContainer) {
        doc.type = DocumentText::typeOfPlainFile(path);
        if (doc.type == TType_doc::Crp || doc.type == TType_doc::CrpTxT)
            throw CliError(ExitNotContainer, QStringLiteral("%1 is not encrypted by this program").arg(path));
        doc.style.Type_Doc = doc.type;
        mode = DocumentText::openingMode(doc.type);
        if (!file.seek(0))
            throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        payload = readAll(file);
    } else {
        if (probe.status != DocReadStatus::Ok)
            throw CliError(exitCodeFor(probe.status), messageFor(probe.status, path));
        doc.container = true;
        doc.passphrase = cl.passphrase(PasswordUse::Decrypt);
        DocReadResult read = readDocContainer(file, doc.passphrase, codePage);
        if (read.status != DocReadStatus::Ok)
            throw CliError(exitCodeFor(read.status), messageFor(read.status, path));
        doc.version = read.content.version;
        if (read.content.version >= DocContainer::FirstVersionWithStyleBlock)
            doc.style = read.content.style;
        doc.type = doc.style.Type_Doc;
        payload = std::move(read.content.payload);
    }
    DocumentText::setEditorDefaults(doc.text);
    const DocumentText::LoadResult loaded = DocumentText::load(doc.text, payload, mode, codePage);
    secureWipe(payload.data(), size_t(payload.size()));
    if (!loaded.ok)
        throw CliError(ExitDamaged, QStringLiteral("%1: damaged RTF: %2").arg(path, loaded.error));
    doc.encoding = loaded.encoding;
}

QString alignmentName(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (alignment & Qt::AlignJustify)
        return QStringLiteral("justify");
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QJsonObject runObject(const QString &text, const ReportedCharFormat &f)
{
    QJsonObject run;
    run[QStringLiteral("text")] = text;
    run[QStringLiteral("font")] = f.fontName;
    run[QStringLiteral("size")] = f.size;
    run[QStringLiteral("bold")] = (f.style & FontStyle::Bold) != 0;
    run[QStringLiteral("italic")] = (f.style & FontStyle::Italic) != 0;
    run[QStringLiteral("underline")] = (f.style & FontStyle::Underline) != 0;
    run[QStringLiteral("strikeOut")] = (f.style & FontStyle::StrikeOut) != 0;
    run[QStringLiteral("color")] = double(f.color);
    run[QStringLiteral("backColor")] = double(f.backColor);
    run[QStringLiteral("charset")] = f.charset;
    return run;
}

// Runs as the editor reports them; neighbours that report alike are one run.
QJsonArray paragraphsJson(const QTextDocument &document)
{
    QJsonArray paragraphs;
    for (const DocumentText::Paragraph &p : DocumentText::paragraphs(document, DocumentText::EditorCharset)) {
        QJsonArray runs;
        QString text;
        ReportedCharFormat format;
        for (const DocumentText::TextRun &run : p.runs) {
            const ReportedCharFormat reported = reportCharFormat(run.attributes);
            if (!text.isEmpty() && reported != format) {
                runs.append(runObject(text, format));
                text.clear();
            }
            text += run.text;
            format = reported;
        }
        if (!text.isEmpty())
            runs.append(runObject(text, format));
        paragraphs.append(QJsonObject{{QStringLiteral("align"), alignmentName(p.alignment)},
                                      {QStringLiteral("runs"), runs}});
    }
    return paragraphs;
}

bool isContainerType(TType_doc type)
{
    return type == TType_doc::Crp || type == TType_doc::CrpTxT;
}

bool isRichType(TType_doc type)
{
    return type == TType_doc::Crp || type == TType_doc::Rtf;
}

} // namespace

int runDocOpen(const QStringList &args)
{
    CommandLine cl(
        args,
        QStringLiteral("Opens FILE (an encrypted document or a plain file) as the editor does and "
                       "prints its text: plain text with one line per paragraph, RTF as the editor "
                       "saves it, or JSON with the document's type, styles and formatted paragraphs. "
                       "--codepage also gives the code page of plain text and RTF."),
        QStringLiteral("FILE"));
    cl.parser().addOption({QStringLiteral("format"), QStringLiteral("text (default), rtf or json."),
                           QStringLiteral("format"), QStringLiteral("text")});
    cl.addPasswordOptions();
    if (!cl.parse(1, 1))
        return ExitSuccess;
    const QString format = cl.value(QStringLiteral("format"));
    if (format != QLatin1String("text") && format != QLatin1String("rtf") && format != QLatin1String("json"))
        throw CliError(ExitUsage, QStringLiteral("--format must be text, rtf or json"));

    OpenedDocument doc;
    openDocument(cl, cl.positional(0), doc);
    const int codePage = cl.codePage();
    if (format == QLatin1String("text")) {
        writeStdout((DocumentText::plainText(doc.text) + u'\n').toUtf8());
    } else if (format == QLatin1String("rtf")) {
        writeStdout(DocumentText::save(
            doc.text, {DocumentText::Mode::Rich, doc.encoding, codePage, DocumentText::EditorCharset}));
    } else {
        QJsonObject info;
        info[QStringLiteral("kind")] =
            doc.container ? QStringLiteral("document-container") : QStringLiteral("plain");
        info[QStringLiteral("type")] = CliJson::typeValue(doc.type);
        info[QStringLiteral("version")] = doc.version;
        info[QStringLiteral("showMap")] = doc.style.ShowMapDoc;
        info[QStringLiteral("styles")] = CliJson::styles(doc.style.FntBookMark, codePage);
        info[QStringLiteral("paragraphs")] = paragraphsJson(doc.text);
        printJson(info);
    }
    return ExitSuccess;
}

int runDocConvert(const QStringList &args)
{
    CommandLine cl(
        args,
        QStringLiteral("Opens IN as the editor does and saves it to OUT as the editor saves a document "
                       "of the given type: Crp (encrypted rich text), CrpTxT (encrypted plain text), "
                       "Rtf or TxT. An encrypted IN keeps its password, map styles and map flag. "
                       "--codepage also gives the code page of plain text and RTF."),
        QStringLiteral("IN"));
    cl.parser().addOptions({
        {{QStringLiteral("o"), QStringLiteral("output")},
         QStringLiteral("The file to write (\"-\" is standard output; a character device or pipe is "
                        "written into)."),
         QStringLiteral("out")},
        {QStringLiteral("type"), QStringLiteral("Crp, CrpTxT, Rtf or TxT."), QStringLiteral("type")},
    });
    cl.addForceOption();
    cl.addPasswordOptions(true);
    if (!cl.parse(1, 1))
        return ExitSuccess;
    if (!cl.isSet(QStringLiteral("output")) || !cl.isSet(QStringLiteral("type")))
        throw CliError(ExitUsage, QStringLiteral("doc-convert needs -o OUT and --type"));
    const auto type = CliJson::typeFromName(cl.value(QStringLiteral("type")));
    if (!type)
        throw CliError(ExitUsage, QStringLiteral("--type must be Crp, CrpTxT, Rtf or TxT"));
    const OutputTarget output = cl.checkedOutput(cl.value(QStringLiteral("output")));

    OpenedDocument doc;
    openDocument(cl, cl.positional(0), doc);
    const int codePage = cl.codePage();
    QByteArray payload = DocumentText::save(
        doc.text, {isRichType(*type) ? DocumentText::Mode::Rich : DocumentText::Mode::Plain, doc.encoding,
                   codePage, DocumentText::EditorCharset});
    if (!isRichType(*type) &&
        !TextList::encodesLosslessly(DocumentText::plainText(doc.text), doc.encoding, codePage))
        std::fprintf(stderr,
                     "quorvel-cli: warning: code page %d lacks some characters of the text; "
                     "they are written as \"?\"\n",
                     codePage);
    if (!isContainerType(*type)) {
        writeOutput(output, payload);
        secureWipe(payload.data(), size_t(payload.size()));
        return ExitSuccess;
    }

    DocWriteRequest request;
    request.codePage = codePage;
    request.style = doc.style;
    request.style.Type_Doc = *type;
    request.payload = payload;
    request.passphrase = doc.container ? doc.passphrase : cl.passphrase(PasswordUse::Encrypt);
    const auto wipeAll = [&] {
        secureWipe(request.passphrase.data(), size_t(request.passphrase.size()));
        secureWipe(payload.data(), size_t(payload.size()));
    };
    try {
        writeDocOutput(output, request);
    } catch (...) {
        wipeAll();
        throw;
    }
    wipeAll();
    return ExitSuccess;
}
