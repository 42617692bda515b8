#pragma once

#include "crypto/secure_wipe.h"
#include "document/doc_types.h"
#include "richtext/text_list.h"

#include <QByteArray>
#include <QString>
#include <QTextDocument>

class CommandLine;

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

// The opening rules of the editor: a container, whatever its name, holds rich text unless its
// style block says otherwise and is loaded in rich-text mode; a plain file's extension gives its
// type, and only ".txt" loads in plain-text mode. The password is asked only for a container.
void openDocument(const CommandLine &cl, const QString &path, OpenedDocument &doc);
