// doc-open and doc-convert: documents through the editor's own loading and saving rules.

#include "cli/cli_common.h"
#include "cli/cli_json.h"
#include "cli/commands.h"
#include "cli/json_stream.h"
#include "cli/opened_document.h"
#include "crypto/secure_wipe.h"
#include "document/doc_container.h"
#include "document/document_text.h"

#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The bits are tested in this order, so when several are set the first match wins. A format with
// none of them, including plain AlignLeft, reports "left".
const char *alignmentName(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return "center";
    if (alignment & Qt::AlignJustify)
        return "justify";
    if (alignment & Qt::AlignRight)
        return "right";
    return "left";
}

// Everything of a run after its text, as JSON; equal reports give equal bytes.
QByteArray runAttributes(const ReportedCharFormat &f)
{
    JsonStream out;
    out.raw(", \"font\": ");
    out.string(f.fontName);
    out.raw(", \"size\": ");
    out.number(f.size);
    // Each flag is its bit in f.style, written as true or false.
    const std::pair<const char *, std::uint8_t> flags[] = {{", \"bold\": ", FontStyle::Bold},
                                                           {", \"italic\": ", FontStyle::Italic},
                                                           {", \"underline\": ", FontStyle::Underline},
                                                           {", \"strikeOut\": ", FontStyle::StrikeOut}};
    for (const auto &[key, bit] : flags) {
        out.raw(key);
        out.boolean((f.style & bit) != 0);
    }
    out.raw(", \"color\": ");
    out.number(f.color);
    out.raw(", \"backColor\": ");
    out.number(f.backColor);
    out.raw(", \"charset\": ");
    out.number(f.charset);
    out.raw("}");
    return out.take();
}

// Runs as the editor reports them; neighbours that report alike are one run. What a format
// reports, and its paragraph alignment, are worked out once per format, not per paragraph.
void writeParagraphs(JsonStream &out, const QTextDocument &document)
{
    const QFont defaultFont = document.defaultFont();
    std::vector<QByteArray> attributes;   // by character format index; empty until first met
    std::vector<const char *> alignments; // by block format index
    // An index, not a reference: the table grows as formats are met.
    const auto attributesOf = [&](const QTextFragment &fragment) {
        const auto index = size_t(fragment.charFormatIndex());
        // The table grows to reach the index; new slots start empty and are filled on first use.
        if (index >= attributes.size())
            attributes.resize(index + 1);
        // An empty array marks a format not yet worked out. runAttributes never returns an empty
        // array, because it always writes its keys.
        if (attributes[index].isEmpty())
            attributes[index] = runAttributes(reportCharFormat(
                resolveCharAttributes(fragment.charFormat(), defaultFont, DocumentText::EditorCharset)));
        return index;
    };
    const auto alignmentOf = [&](const QTextBlock &block) {
        const auto index = size_t(block.blockFormatIndex());
        if (index >= alignments.size())
            alignments.resize(index + 1);
        // A null pointer marks a block format whose alignment is not yet worked out.
        if (!alignments[index])
            alignments[index] = alignmentName(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
        return alignments[index];
    };
    out.raw("    \"paragraphs\": [");
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        out.raw(block == document.begin() ? "\n        {\"align\": \"" : ",\n        {\"align\": \"");
        out.raw(alignmentOf(block));
        out.raw("\", \"runs\": [");
        const QString text = block.text();
        const int blockStart = block.position();
        qsizetype runStart = 0;
        qsizetype runEnd = 0;
        std::optional<size_t> runFormat;
        bool first = true;
        // Writes the text from runStart to runEnd with the attributes of the last format seen; an
        // empty span writes nothing. first keeps the commas right within a paragraph.
        const auto endRun = [&] {
            if (runEnd == runStart)
                return;
            out.raw(first ? "{\"text\": " : ", {\"text\": ");
            first = false;
            out.string(QStringView(text).sliced(runStart, runEnd - runStart));
            out.raw(attributes[*runFormat]);
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const size_t format = attributesOf(fragment);
            // A run ends only when the format index changes and the reported bytes differ as well.
            // For example, "ab" and "cd" under two bold formats that report alike come out as one
            // run, "abcd".
            if (runFormat && format != *runFormat && attributes[format] != attributes[*runFormat]) {
                endRun();
                runStart = runEnd;
            }
            runFormat = format;
            // Kept relative to the block's start, so it indexes the block's own text.
            runEnd = fragment.position() - blockStart + fragment.length();
        }
        endRun();
        out.raw("]}");
    }
    // When begin is invalid, no paragraph was written, so the bracket closes on the same line.
    out.raw(document.begin().isValid() ? "\n    ]" : "]");
}

// Plain leaves the switch and reaches the shared return, which also covers any value not listed.
QString kindName(DocumentSource source)
{
    switch (source) {
    case DocumentSource::Container:
        return QStringLiteral("document-container");
    case DocumentSource::Age:
        return QStringLiteral("age");
    case DocumentSource::Plain:
        break;
    }
    return QStringLiteral("plain");
}

// Crp and CrpTxT are written through writeDocOutput as encrypted containers; Rtf and TxT are
// written as bare payloads.
bool isContainerType(TType_doc type)
{
    return type == TType_doc::Crp || type == TType_doc::CrpTxT;
}

// Crp and Rtf are saved in Rich mode; the other two are saved as plain text.
bool isRichType(TType_doc type)
{
    return type == TType_doc::Crp || type == TType_doc::Rtf;
}

} // namespace

// All three formats load the document through openDocument, and only JSON adds the metadata. The
// text form appends one final newline; the RTF form is saved with the document's own encoding and
// the code page given.
int runDocOpen(const QStringList &args)
{
    CommandLine cl(
        args,
        QStringLiteral(
            "Opens FILE (an encrypted document, an age file or a plain file) as the editor does and "
            "prints its text: plain text with one line per paragraph, RTF as the editor "
            "saves it, or JSON with the document's type, styles and formatted paragraphs. "
            "--codepage also gives the code page of plain text and RTF.") +
            documentStreamNote(),
        QStringLiteral("FILE"));
    cl.parser().addOption({QStringLiteral("format"), QStringLiteral("text (default), rtf or json."),
                           QStringLiteral("format"), QStringLiteral("text")});
    cl.addPasswordOptions();
    if (!cl.parse(1, 1))
        return ExitSuccess;
    const QString format = cl.value(QStringLiteral("format"));
    // --format defaults to text. Any other value is refused before the file is opened, so no
    // password is asked for.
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
        // The JSON is written piece by piece through JsonStream, with the fixed indentation that
        // writeParagraphs also uses.
        JsonStream out;
        out.raw("{\n    \"kind\": ");
        out.value(kindName(doc.source));
        out.raw(",\n    \"type\": ");
        out.value(CliJson::typeValue(doc.type));
        out.raw(",\n    \"version\": ");
        out.value(doc.version);
        out.raw(",\n    \"showMap\": ");
        out.value(doc.style.ShowMapDoc);
        out.raw(",\n    \"styles\": ");
        out.value(CliJson::styles(doc.style.FntBookMark, codePage));
        out.raw(",\n");
        writeParagraphs(out, doc.text);
        out.raw("\n}\n");
        out.flush();
    }
    return ExitSuccess;
}

// -o and a valid --type are checked, and the output resolved, before the input is opened. The
// payload is saved once for the target type; the container types then wrap it with the input's
// passphrase or a newly asked one.
int runDocConvert(const QStringList &args)
{
    CommandLine cl(
        args,
        QStringLiteral(
            "Opens IN as the editor does and saves it to OUT as the editor saves a document "
            "of the given type: Crp (encrypted rich text), CrpTxT (encrypted plain text), "
            "Rtf or TxT. An encrypted IN keeps its password, map styles and map flag (an age IN its "
            "passphrase, when the code page has its characters). "
            "--codepage also gives the code page of plain text and RTF.") +
            documentStreamNote(),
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
    // Only plain targets are checked for a lossless encoding. A lossy one only prints a warning,
    // and the conversion goes on.
    if (!isRichType(*type) &&
        !TextList::encodesLosslessly(DocumentText::plainText(doc.text), doc.encoding, codePage))
        std::fprintf(stderr,
                     "quorvel-cli: warning: code page %d lacks some characters of the text; "
                     "they are written as \"?\"\n",
                     codePage);
    if (!isContainerType(*type)) {
        writeOutput(output, payload);
        // The plaintext payload is wiped after a bare write too.
        secureWipe(payload.data(), size_t(payload.size()));
        return ExitSuccess;
    }

    DocWriteRequest request;
    request.codePage = codePage;
    request.style = doc.style;
    request.style.Type_Doc = *type;
    request.payload = payload;
    // An input that carried a passphrase reuses it; otherwise one is asked for the new container.
    request.passphrase = doc.hasPassphrase ? doc.passphrase : cl.passphrase(PasswordUse::Encrypt);
    // Wipes both the passphrase and the saved payload, and runs on the throwing path as well as
    // the normal one.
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
