#pragma once

#include "richtext/rtf_format_cache.h"

#include <QString>
#include <QTextCursor>

class QTextDocument;
class QTextImageFormat;

// Writes the reader's output into a QTextDocument through one cursor at its end.
//
// Text is gathered into a run while the character format stays the same and inserted with
// one call. Structure is applied lazily: a paragraph end only marks a break, which becomes a
// new block when more content follows, so the final \par of a file, the rich-edit control's
// end-of-document mark, adds no empty paragraph. A paragraph's format is the one in force at
// its end, as in RTF.
//
// Tables are flattened: the cells of a row become one paragraph, their texts separated by
// tabs; a paragraph break inside a cell becomes a line separator.
class RtfDocumentBuilder
{
public:
    RtfDocumentBuilder(QTextDocument &document, const RtfFormatCache &formats);
    ~RtfDocumentBuilder();
    RtfDocumentBuilder(const RtfDocumentBuilder &) = delete;
    RtfDocumentBuilder &operator=(const RtfDocumentBuilder &) = delete;

    // The character format of text appended from now on.
    void setCharFormat(int id)
    {
        if (id != m_runFormat) {
            flushRun();
            m_runFormat = id;
        }
    }
    // The paragraph format in force; applied to a paragraph when it ends.
    void setBlockFormat(int id) { m_blockFormat = id; }

    // Append text here, in the current character format.
    QString &run() { return m_run; }

    void endParagraph();
    void endCellParagraph();
    void endCell();
    void endRow();
    void insertImage(const QTextImageFormat &format);
    void finish();

private:
    void flushRun();
    void emitPending();
    void applyBlockFormat();

    QTextCursor m_cursor;
    const RtfFormatCache &m_formats;
    QString m_run;
    int m_runFormat = -1;
    int m_blockFormat = RtfFormatCache::DefaultBlockFormatId;
    int m_appliedBlockFormat = -1; // none: the block the cursor starts in has a format of its own
    bool m_pendingBlock = false;
    bool m_pendingLineBreak = false;
    int m_pendingTabs = 0;
};
