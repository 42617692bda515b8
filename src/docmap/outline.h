#pragma once

#include "document/doc_types.h"

#include <QList>
#include <QString>

class QTextDocument;

// One word of a line: its text and the 1-based index of its first character.
struct TArrWord
{
    QString Str;
    std::int32_t pos = 0;
};
using TArrayWord = QList<TArrWord>;

// Splits a line at spaces (U+0020 only: a tab belongs to its word). Returns the number of
// words; an empty line leaves Words as it was, a line of spaces empties it.
std::uint16_t SplitStrToWords(const QString &S, TArrayWord &Words);

// The document map: the lines whose first word is in one of the three map styles, each with
// the styled words that lead it.
namespace Outline {

struct Entry
{
    QString kind;    // "Group", "PodGroup" or "ItemGroup"
    QString caption; // the leading styled words, 28 characters at most
    int line = 0;    // 0-based paragraph
    int parent = -1; // index of the parent entry, -1 at the top
};

inline constexpr int CaptionMax = 28;
inline constexpr int CaptionCut = 25;

// Captions longer than 28 characters keep 25 and end in "..".
QString caption(const QStringList &words);

// The outline of the document, entries in document order. A word is judged by the format of its
// first character, as the rich-edit control reports a selection of mixed formats. Text whose
// format names no charset has defaultCharset. The document is only read.
QList<Entry> build(const QTextDocument &document, const TFontBookmark &styles, int codePage,
                   int defaultCharset);

} // namespace Outline
