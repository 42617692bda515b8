/*
 * Produces the same bytes as DocumentText::save, a slice at a time. In rich mode all the work goes
 * to an IncrementalRtfWriter. In plain mode a stored block cursor walks the paragraphs and appends
 * their text. finish then encodes the collected text once every block is done.
 */
#include "document/incremental_save.h"

#include "richtext/rtf_writer.h"
#include "richtext/text_list.h"

#include <QDeadlineTimer>
#include <QTextBlock>
#include <QTextDocument>

IncrementalSave::IncrementalSave(const QTextDocument &document, const DocumentText::SaveOptions &options)
    : m_options(options)
{
    if (options.mode == DocumentText::Mode::Rich) {
        m_rtf = std::make_unique<IncrementalRtfWriter>(document,
                                                       RtfWriteOptions{options.codePage, options.defaultCharset});
    } else {
        m_text.reserve(document.characterCount());
        m_block = std::make_unique<QTextBlock>(document.begin());
    }
}

IncrementalSave::~IncrementalSave() = default;

bool IncrementalSave::saveUntil(const QDeadlineTimer &deadline)
{
    if (m_done)
        return true;
    if (m_rtf) {
        m_done = m_rtf->writeUntil(deadline);
        return m_done;
    }
    // A reference to the stored block, so advancing it moves the saved cursor; the next call
    // resumes at the first unsaved paragraph.
    QTextBlock &block = *m_block;
    while (block.isValid()) {
        DocumentText::appendPlainText(m_text, block);
        block = block.next();
        if (deadline.hasExpired())
            break;
    }
    m_done = !block.isValid();
    return m_done;
}

QByteArray IncrementalSave::finish() const
{
    Q_ASSERT(m_done);
    if (m_rtf)
        return m_rtf->finish();
    return TextList::encode(m_text, m_options.encoding, m_options.codePage);
}
