#pragma once

#include <QString>
#include <QTextCursor>

class QTextDocument;

// The options of the find and replace dialogs.
struct SearchOptions
{
    bool backward = false;
    bool wholeWord = false;
    bool matchCase = false;
};

// The next occurrence of `needle` after the end of `from`'s selection (before its start when
// searching backward), selected; a null cursor when there is none. A null `from` starts at the
// beginning (backward: the end) of the document. There is no wrap-around, and a match never spans
// two paragraphs. A whole word is a match whose neighbours are not letters, digits or "_".
[[nodiscard]] QTextCursor findText(const QTextDocument &document, const QString &needle,
                                   const QTextCursor &from, SearchOptions options);

// Whether `selection` covers exactly one occurrence of `needle` under `options`.
[[nodiscard]] bool selectionMatches(const QTextDocument &document, const QString &needle,
                                    const QTextCursor &selection, SearchOptions options);

// Replaces every occurrence from the start of the document forwards (the direction option is
// ignored) as one undo step; text just inserted is not searched again. Returns the number of
// replacements.
int replaceAll(QTextDocument &document, const QString &needle, const QString &replacement,
               SearchOptions options);
