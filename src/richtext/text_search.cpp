/*
 * Finds a needle in a QTextDocument one paragraph at a time, so a match never spans a paragraph
 * break. findText returns a cursor selecting the match, or a null cursor when there is none.
 * selectionMatches and replaceAll run it forward, with the caller's case and whole-word options.
 */
#include "richtext/text_search.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

bool isWordChar(QChar c)
{
    // Combining marks count, so a base letter and its mark stay in one word.
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

bool isWholeWord(const QString &text, qsizetype start, qsizetype length)
{
    const qsizetype end = start + length;
    // Example: "cat" fails in "cats", where 's' follows, and passes in "a cat.", where it sits
    // between a space and '.'.
    return (start == 0 || !isWordChar(text.at(start - 1))) &&
           (end >= text.size() || !isWordChar(text.at(end)));
}

// The first acceptable match in `text` starting at or after `from`, or -1.
qsizetype matchForward(const QString &text, const QString &needle, qsizetype from,
                       const SearchOptions &options)
{
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Each retry starts one past the last hit, so "aa" in "aaa" is tried at 0, then at 1.
    for (qsizetype at = text.indexOf(needle, from, cs); at >= 0; at = text.indexOf(needle, at + 1, cs)) {
        if (!options.wholeWord || isWholeWord(text, at, needle.size()))
            return at;
    }
    return -1;
}

// The last acceptable match in `text` that ends at or before `limit`, or -1.
qsizetype matchBackward(const QString &text, const QString &needle, qsizetype limit,
                        const SearchOptions &options)
{
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // lastIndexOf counts a negative start from the end of the text, so every start is checked.
    qsizetype from = limit - needle.size();
    while (from >= 0) {
        const qsizetype at = text.lastIndexOf(needle, from, cs);
        if (at < 0)
            return -1;
        if (!options.wholeWord || isWholeWord(text, at, needle.size()))
            return at;
        from = at - 1;
    }
    return -1;
}

// QTextCursor has no constructor for a const document; the cursor only selects, as QTextDocument::find does.
QTextCursor selectMatch(const QTextDocument &document, const QTextBlock &block, qsizetype at,
                        qsizetype length)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(block.position() + int(at));
    cursor.setPosition(block.position() + int(at + length), QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace

QTextCursor findText(const QTextDocument &document, const QString &needle, const QTextCursor &from,
                     SearchOptions options)
{
    if (needle.isEmpty())
        return {};
    const int last = document.characterCount() - 1; // the final paragraph mark is not text
    if (!options.backward) {
        // Starting at the selection's end means searching again from a found match moves past it;
        // no cursor means the document's start.
        const int position = from.isNull() ? 0 : std::min(from.selectionEnd(), last);
        QTextBlock block = document.findBlock(position);
        qsizetype offset = position - block.position();
        for (; block.isValid(); block = block.next(), offset = 0) {
            const qsizetype at = matchForward(block.text(), needle, offset, options);
            if (at >= 0)
                return selectMatch(document, block, at, needle.size());
        }
        return {};
    }
    // The match must end by the selection's start, so repeating the search from a found match
    // reaches the one before it; no cursor means the end of the text.
    const int position = from.isNull() ? last : std::min(from.selectionStart(), last);
    QTextBlock block = document.findBlock(position);
    qsizetype limit = position - block.position();
    for (; block.isValid(); block = block.previous()) {
        const QString text = block.text();
        const qsizetype at = matchBackward(text, needle, std::min(limit, text.size()), options);
        if (at >= 0)
            return selectMatch(document, block, at, needle.size());
        limit = block.previous().length(); // clamped to the previous block's text above
    }
    return {};
}

bool selectionMatches(const QTextDocument &document, const QString &needle, const QTextCursor &selection,
                      SearchOptions options)
{
    // An empty needle, a null cursor or a bare caret never matches.
    if (needle.isEmpty() || selection.isNull() || !selection.hasSelection())
        return false;
    QTextCursor start(const_cast<QTextDocument *>(&document));
    start.setPosition(selection.selectionStart());
    options.backward = false;
    // Only a match covering exactly the selection counts, so with whole words a selection inside a
    // longer word fails.
    const QTextCursor match = findText(document, needle, start, options);
    return !match.isNull() && match.selectionStart() == selection.selectionStart() &&
           match.selectionEnd() == selection.selectionEnd();
}

int replaceAll(QTextDocument &document, const QString &needle, const QString &replacement,
               SearchOptions options)
{
    // Each search resumes after the inserted text, so that text is never searched again: needle
    // "a" and replacement "aa" in "a" give one replacement.
    options.backward = false;
    int count = 0;
    QTextCursor edit(&document);
    QTextCursor at;
    while (true) {
        QTextCursor match = findText(document, needle, at, options);
        if (match.isNull())
            break;
        // The edit block opens only at the first match, so a call that replaces nothing opens
        // none.
        if (count == 0)
            edit.beginEditBlock(); // undo groups every edit of the document until endEditBlock
        match.insertText(replacement);
        at = match; // after the inserted text
        ++count;
    }
    if (count > 0)
        edit.endEditBlock();
    return count;
}
