#pragma once

#include <QByteArray>

// One generated document in two encodings with the same content: RTF as a rich-edit control
// or Word writes it (font table with charsets, colour table, Cyrillic as \'hh), and HTML for
// QTextDocument::setHtml. Deterministic, so runs are comparable.
struct RichTextCorpus
{
    QByteArray rtf;
    QByteArray html;
};

// paragraphs = 50000 gives about 10 MB of RTF. headingEvery > 0 puts a 16 pt bold heading before
// every that many paragraphs; the other paragraphs stay as they are without headings.
RichTextCorpus makeRichTextCorpus(int paragraphs, bool withRtf = true, bool withHtml = true,
                                  int headingEvery = 0);
