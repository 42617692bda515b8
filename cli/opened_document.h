#pragma once

#include "crypto/secure_wipe.h"
#include "document/doc_types.h"
#include "richtext/text_list.h"

#include <QByteArray>
#include <QString>
#include <QTextDocument>

class CommandLine;

enum class DocumentSource
{
    Plain,
    Container, // the program's encrypted document
    Age,
};

// A document as an editor window would hold it after opening.
struct OpenedDocument
{
    DocumentSource source = DocumentSource::Plain;
    TType_doc type = TType_doc::None;
    int version = 0;
    DocStyleState style;
    // For writing an encrypted document back: the password it was opened with, as the
    // code page's bytes (an age passphrase only when the code page has all its characters).
    QByteArray passphrase;
    bool hasPassphrase = false;
    TextEncoding encoding = TextEncoding::CodePage;
    QTextDocument text;

    OpenedDocument() = default;
    OpenedDocument(const OpenedDocument &) = delete;
    OpenedDocument &operator=(const OpenedDocument &) = delete;
    ~OpenedDocument() { secureWipe(passphrase.data(), size_t(passphrase.size())); }
};

// What the help of a command that opens a document says of reading one from a stream.
inline QString documentStreamNote()
{
    return QStringLiteral(" A document may also be \"-\" (standard input), /dev/stdin or a FIFO: it is read "
                          "whole before it is opened.");
}

// The opening rules of the editor: a container, whatever its name, holds rich text unless its
// style block says otherwise and is loaded in rich-text mode; an age file, told by its header
// whatever its name, is loaded as a container without a style block; a plain file's extension
// gives its type, and only ".txt" loads in plain-text mode. The password is asked only for an
// encrypted file.
void openDocument(const CommandLine &cl, const QString &path, OpenedDocument &doc);
