#include "richtext/rtf_document_builder.h"

#include <QTextDocument>
#include <QTextImageFormat>

RtfDocumentBuilder::RtfDocumentBuilder(QTextDocument &document, const RtfFormatCache &formats)
    : m_cursor(&document), m_formats(formats)
{
    m_cursor.movePosition(QTextCursor::End);
    // One edit block: views and layouts hear of the change once, at the end.
    m_cursor.beginEditBlock();
    m_run.reserve(256);
}

RtfDocumentBuilder::~RtfDocumentBuilder()
{
    m_cursor.endEditBlock();
}

void RtfDocumentBuilder::flushRun()
{
    if (m_run.isEmpty())
        return;
    emitPending();
    m_cursor.insertText(m_run, m_formats.charFormat(m_runFormat));
    m_run.clear();
}

void RtfDocumentBuilder::emitPending()
{
    if (m_pendingBlock) {
        m_pendingBlock = false;
        m_cursor.insertBlock(m_formats.blockFormat(m_blockFormat),
                             m_runFormat >= 0 ? m_formats.charFormat(m_runFormat) : QTextCharFormat());
        m_appliedBlockFormat = m_blockFormat;
    }
    if (m_pendingTabs == 0 && !m_pendingLineBreak)
        return;
    QString separators(m_pendingTabs, u'\t');
    if (m_pendingLineBreak)
        separators.append(QChar(QChar::LineSeparator));
    m_pendingTabs = 0;
    m_pendingLineBreak = false;
    m_cursor.insertText(separators, m_runFormat >= 0 ? m_formats.charFormat(m_runFormat) : QTextCharFormat());
}

void RtfDocumentBuilder::applyBlockFormat()
{
    if (m_blockFormat == m_appliedBlockFormat)
        return;
    m_cursor.setBlockFormat(m_formats.blockFormat(m_blockFormat));
    m_appliedBlockFormat = m_blockFormat;
}

void RtfDocumentBuilder::endParagraph()
{
    flushRun();
    // Separators at the end of a row or cell have nothing after them.
    m_pendingTabs = 0;
    m_pendingLineBreak = false;
    if (m_pendingBlock) {
        // The previous paragraph break is followed by this one: an empty paragraph.
        m_pendingBlock = false;
        m_cursor.insertBlock(m_formats.blockFormat(m_blockFormat),
                             m_runFormat >= 0 ? m_formats.charFormat(m_runFormat) : QTextCharFormat());
        m_appliedBlockFormat = m_blockFormat;
    }
    applyBlockFormat();
    m_pendingBlock = true;
}

void RtfDocumentBuilder::endCellParagraph()
{
    flushRun();
    m_pendingLineBreak = true;
}

void RtfDocumentBuilder::endCell()
{
    flushRun();
    m_pendingLineBreak = false;
    ++m_pendingTabs;
}

void RtfDocumentBuilder::endRow()
{
    flushRun();
    // The last cell's separator has no cell after it; the others stay even when the cells
    // after them are empty, so the columns keep their places.
    m_pendingLineBreak = false;
    if (m_pendingTabs > 0 && --m_pendingTabs > 0)
        emitPending();
    endParagraph();
}

void RtfDocumentBuilder::insertImage(const QTextImageFormat &format)
{
    flushRun();
    emitPending();
    m_cursor.insertImage(format);
}

void RtfDocumentBuilder::finish()
{
    flushRun();
    if (!m_pendingBlock)
        applyBlockFormat();
    m_pendingBlock = false;
    m_pendingTabs = 0;
    m_pendingLineBreak = false;
}
