#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

class QTextDocument;

// Reads RTF as Windows rich-edit controls, Word, LibreOffice and pandoc write it into a
// QTextDocument.
//
// What the document gets:
//  - paragraphs as blocks; \line as U+2028 inside a block; \page and \sect end a paragraph;
//  - alignment, indents (\li \ri \fi), space before/after and line spacing in the block
//    format, lengths in pixels at 96 dpi (see rtf_units.h);
//  - per run: font family, point size (\fs halves kept), bold, italic, underline style,
//    strike-out, super/subscript, text colour (none = automatic), background
//    (\highlight, \cb, \chcbpat; none = no background) and the font's \fcharset as
//    RichTextFormat::CharsetProperty;
//  - bullets and numbers as the literal text the producer wrote for them ({\pntext} and
//    {\listtext}), which is what a rich-edit control shows;
//  - table rows flattened to one paragraph each, cell texts separated by tabs;
//  - every picture as an image resource holding its bytes as read, never decoded here (a
//    picture decodes to far more memory than its bytes: see picture_display.h); PNG and JPEG
//    get their display size, other kinds keep their \pict control words to be written back
//    (RichTextFormat::PictureHeaderProperty);
//  - hidden text (\v) is left out.
// Damage (a truncated file, groups nested deeper than 1024, an overlong control word or
// number, \bin data past the end) is an error; nothing of a damaged file is kept.
struct RtfReadOptions
{
    int defaultCodePage = 0; // for \'hh when neither the font nor \ansicpg names one; 0: CodePage::ansi()
};

struct RtfReadResult
{
    bool ok = false;
    QString error; // one-line English reason when !ok
};

// Replaces the document's content with the RTF. On failure the document is left empty
// (cleared) and ok=false. The undo history is cleared either way.
RtfReadResult readRtf(QByteArrayView rtf, QTextDocument &document, const RtfReadOptions &options = {});

// True when the data starts with "{\rtf" after optional whitespace.
bool looksLikeRtf(QByteArrayView data);
