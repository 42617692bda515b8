#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QStringView>

#include <utility>

// JSON written to standard output as it goes: a document of millions of paragraphs must not be
// held a second time as a JSON tree (that took 7 GB for 3 M paragraphs).
class JsonStream
{
public:
    void raw(QByteArrayView bytes)
    {
        m_buffer.append(bytes);
        if (m_buffer.size() >= FlushBytes)
            flush();
    }
    // Controls, C1 controls and bidirectional overrides as \u escapes, so the text reads the
    // same on any terminal and stays valid JSON.
    void string(QStringView text);
    void number(qint64 value);
    void boolean(bool value) { m_buffer.append(value ? "true" : "false"); }
    // A small value through Qt's own writer.
    void value(const QJsonValue &value);
    QByteArray take() { return std::exchange(m_buffer, QByteArray()); }
    void flush();

private:
    static constexpr qsizetype FlushBytes = 1 << 20;
    QByteArray m_buffer;
};
