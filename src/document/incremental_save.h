#pragma once

#include "document/document_text.h"

#include <QByteArray>
#include <QString>

#include <memory>

class IncrementalRtfWriter;
class QDeadlineTimer;
class QTextBlock;

// DocumentText::save a few paragraphs at a time, so that a large document can be taken from the
// editor without holding the event loop for it. The document must not change between calls; a
// caller that sees it change drops this one and starts again.
class IncrementalSave
{
public:
    IncrementalSave(const QTextDocument &document, const DocumentText::SaveOptions &options);
    ~IncrementalSave();
    IncrementalSave(const IncrementalSave &) = delete;
    IncrementalSave &operator=(const IncrementalSave &) = delete;

    // Goes on until the deadline has passed, at least one paragraph; true once all are done.
    bool saveUntil(const QDeadlineTimer &deadline);
    // What DocumentText::save gives, once saveUntil has returned true.
    [[nodiscard]] QByteArray finish() const;

private:
    DocumentText::SaveOptions m_options;
    std::unique_ptr<IncrementalRtfWriter> m_rtf; // rich text
    QString m_text;                              // plain text, collected up to m_block
    std::unique_ptr<QTextBlock> m_block;
    bool m_done = false;
};
