#pragma once

#include <QByteArray>

#include <memory>

class QDeadlineTimer;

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

// The same bytes written a few paragraphs at a time, for a caller on the event loop's thread
// that must not hold it for a whole large document. The document must not change between calls:
// a caller that sees it change starts again with a new writer.
class IncrementalRtfWriter
{
public:
    explicit IncrementalRtfWriter(const QTextDocument &document, const RtfWriteOptions &options = {});
    ~IncrementalRtfWriter();
    IncrementalRtfWriter(const IncrementalRtfWriter &) = delete;
    IncrementalRtfWriter &operator=(const IncrementalRtfWriter &) = delete;

    // Writes paragraphs until the deadline has passed, at least one; true once all are written.
    bool writeUntil(const QDeadlineTimer &deadline);
    // What writeRtf gives, once writeUntil has returned true.
    [[nodiscard]] QByteArray finish() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
