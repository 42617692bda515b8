#pragma once

#include <QByteArray>

class QTextDocument;

struct RtfWriteOptions
{
    // \ansicpg, and the code page of text whose font has a charset of unknown number;
    // 0: CodePage::ansi(). Text in a font of the default charset is in CodePage::ansi().
    int codePage = 0;
    // The charset of text whose format names none; -1: the one that belongs to the code page.
    int defaultCharset = -1;
};

// The document as RTF in the shape a Windows rich-edit control writes and reads: \ansicpg, a
// font table with charsets, a colour table, \highlight backgrounds, \'hh for characters of a
// run's code page and \uN? for the rest, one \par per paragraph. The same document always gives
// the same bytes: fonts and colours are numbered in order of first use, nothing depends on time.
[[nodiscard]] QByteArray writeRtf(const QTextDocument &document, const RtfWriteOptions &options = {});
