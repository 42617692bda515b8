#include "cli/opened_document.h"

#include "age/age_file.h"
#include "cli/age_support.h"
#include "cli/cli_common.h"
#include "crypto/secure_wipe.h"
#include "document/doc_container.h"
#include "document/document_text.h"
#include "platform/codepage.h"

#include <QBuffer>
#include <QFile>
#include <QScopeGuard>

namespace {

// The styles of a new editor window, which a document without a style block keeps.
TFontBookmark emptyStyles()
{
    TAttribFont empty;
    empty.Name = "empty";
    return {empty, empty, empty};
}

QByteArray readAll(QIODevice &in, const QString &path)
{
    QByteArray data = in.readAll();
    if (const auto *file = qobject_cast<QFileDevice *>(&in); file && file->error() != QFileDevice::NoError)
        throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(path, file->errorString()));
    return data;
}

// The age passphrase kept for writing a container back, when the code page can key it.
void keepAgePassphrase(QByteArray &utf8, int codePage, OpenedDocument &doc)
{
    QString password = QString::fromUtf8(utf8);
    QByteArray bytes = CodePage::passphraseBytes(password, codePage);
    if (CodePage::toUnicode(bytes, codePage) == password) {
        doc.passphrase = std::move(bytes);
        doc.hasPassphrase = true;
    } else {
        secureWipe(bytes.data(), size_t(bytes.size()));
    }
    password.fill(QLatin1Char('\0'));
    secureWipe(utf8.data(), size_t(utf8.size()));
}

} // namespace

void openDocument(const CommandLine &cl, const QString &path, OpenedDocument &doc)
{
    QFile source(path);
    const bool opened = path == QLatin1String("-")
                            ? source.open(0, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
                            : source.open(QIODevice::ReadOnly);
    if (!opened)
        throw CliError(ExitIoError, QStringLiteral("cannot open %1: %2").arg(path, source.errorString()));
    // A pipe, a FIFO or standard input is read whole first (a document is held whole anyway):
    // the probes below look ahead and go back.
    QByteArray streamed;
    QBuffer buffer(&streamed);
    QIODevice *device = &source;
    if (source.isSequential()) {
        streamed = readAll(source, path);
        buffer.open(QIODevice::ReadOnly);
        device = &buffer;
    }
    const auto wipeStreamed =
        qScopeGuard([&streamed] { secureWipe(streamed.data(), size_t(streamed.size())); });
    QIODevice &file = *device;
    // One code page serves the password, the style names and the text, as the editor's setting
    // does; --codepage stands in for that setting.
    const int codePage = cl.codePage();
    CodePage::setAnsi(codePage);
    // Before the container's probe, which reads on.
    const bool age = probeAge(file).isAge;
    const DocContainerProbe probe = probeDocContainer(file);
    QByteArray payload;
    DocumentText::Mode mode = DocumentText::Mode::Rich;
    doc.style.FntBookMark = emptyStyles();
    if (age) {
        // As the editor opens one: rich text (the payload is RTF or plain text), no styles.
        doc.source = DocumentSource::Age;
        doc.type = TType_doc::Crp;
        doc.style.Type_Doc = doc.type;
        AgeDecryptKeys keys;
        payload = readAgeDocument(cl, file, path, keys);
        if (keys.passphrase)
            keepAgePassphrase(*keys.passphrase, codePage, doc);
    } else if (probe.status == DocReadStatus::NotContainer) {
        doc.type = DocumentText::typeOfPlainFile(path);
        if (doc.type == TType_doc::Crp || doc.type == TType_doc::CrpTxT)
            throw CliError(ExitNotContainer, QStringLiteral("%1 is not encrypted by this program").arg(path));
        doc.style.Type_Doc = doc.type;
        mode = DocumentText::openingMode(doc.type);
        if (!file.seek(0))
            throw CliError(ExitIoError, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        payload = readAll(file, path);
    } else {
        if (probe.status != DocReadStatus::Ok)
            throw CliError(exitCodeFor(probe.status), messageFor(probe.status, path));
        doc.source = DocumentSource::Container;
        doc.passphrase = cl.passphrase(PasswordUse::Decrypt);
        doc.hasPassphrase = true;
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
