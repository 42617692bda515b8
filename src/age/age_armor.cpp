/*
 * Moves age file bytes between a device and the caller, either unchanged or through the ASCII
 * armour. AgeInput keeps decoded bytes in m_buffer from m_position on. read and readLine both take
 * from there first, and fill refills it (in armour, one Base64 line per call via fillArmor), so
 * calls of the two can be mixed without losing order. Errors stick: fail keeps only the first, and
 * after it every fill returns false. AgeOutput writes the begin line before the first bytes and
 * holds back bytes short of a whole 48-byte line in m_pending. Only finish emits those and the end
 * line.
 */
#include "age/age_armor.h"

#include "age/age_base64.h"

#include <QIODevice>

#include <cstring>

namespace {

// Size of each raw read into m_buffer when binary bytes go through fill.
constexpr qint64 RawReadSize = 64 * 1024;
// Raw bytes per full armour line: 64 columns / 4 * 3 = 48.
constexpr int BytesPerLine = AgeArmor::ColumnsPerLine / 4 * 3;

// Reads one line of at most max bytes from the device. Returns false at the end of the data
// before any byte; terminated tells whether the line had its "\n" (which is not kept).
bool deviceLine(QIODevice &device, qint64 max, QByteArray &line, bool &terminated)
{
    line.clear();
    terminated = false;
    char c = 0;
    // Stops after max bytes with terminated still false, so an overlong line comes back cut rather
    // than read to its end.
    while (line.size() < max) {
        if (!device.getChar(&c))
            return !line.isEmpty();
        if (c == '\n') {
            terminated = true;
            return true;
        }
        line.append(c);
    }
    return true;
}

QByteArrayView withoutCr(const QByteArray &line)
{
    // Drops one trailing CR so that CR LF and LF line ends compare the same.
    return line.endsWith('\r') ? QByteArrayView(line).chopped(1) : QByteArrayView(line);
}

} // namespace

AgeInput::AgeInput(QIODevice &device, bool armored) : m_device(device), m_armored(armored) {}

bool AgeInput::fail(Error error, const QString &detail)
{
    // Keeps only the first error and its detail. It always returns false so callers can write
    // return fail(...).
    if (m_error == Error::None) {
        m_error = error;
        m_detail = detail;
    }
    return false;
}

bool AgeInput::fill()
{
    if (m_error != Error::None || m_ended)
        return false;
    // Drops the bytes already consumed, so the buffer holds only unread data before it grows.
    if (m_position > 0) {
        m_buffer.remove(0, m_position);
        m_position = 0;
    }
    if (m_armored)
        return fillArmor();
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + RawReadSize);
    const qint64 got = m_device.read(m_buffer.data() + had, RawReadSize);
    // Shrinks back to what was really read; on a negative result none of the added room is kept.
    m_buffer.resize(had + qMax<qint64>(got, 0));
    if (got < 0)
        return fail(Error::Read, m_device.errorString());
    if (got == 0)
        m_ended = true;
    return got > 0;
}

bool AgeInput::fillArmor()
{
    using namespace AgeArmor;
    QByteArray line;
    bool terminated = false;
    if (!m_started) {
        // Whitespace may come first; then the begin line exactly.
        char c = 0;
        // peek leaves the first non-space byte on the device for deviceLine.
        while (m_device.peek(&c, 1) == 1 && AgeArmor::isSpace(c))
            m_device.getChar(&c);
        // 64 bytes is room for the 34-character begin line and a CR.
        if (!deviceLine(m_device, 64, line, terminated) || !terminated || withoutCr(line) != BeginLine)
            return fail(
                Error::Armor,
                QStringLiteral("the armour does not begin with \"%1\"").arg(QLatin1String(BeginLine)));
        m_started = true;
    }
    // One line: either Base64 or the end line.
    if (!deviceLine(m_device, ColumnsPerLine + 2, line, terminated))
        return fail(Error::Armor, QStringLiteral("the armour has no end line"));
    // The line was read with room for 66 bytes: 64 columns, a CR and one more, so a line past 64
    // columns shows up. The end line is checked before terminated because the last line may lack
    // its line end.
    const QByteArrayView text = withoutCr(line);
    if (text == EndLine) {
        // Only whitespace may follow.
        char chunk[4096];
        qint64 got = 0;
        while ((got = m_device.read(chunk, sizeof chunk)) > 0)
            for (qint64 i = 0; i < got; ++i)
                if (!AgeArmor::isSpace(chunk[i]))
                    return fail(Error::Armor, QStringLiteral("data follows the armour's end line"));
        if (got < 0)
            return fail(Error::Read, m_device.errorString());
        // From here on fill returns false without touching the device.
        m_ended = true;
        return false;
    }
    if (!terminated)
        return fail(Error::Armor, QStringLiteral("the armour is cut short"));
    // Once a short or padded line has been taken, only the end line may come.
    if (m_sawFinalLine)
        return fail(Error::Armor, QStringLiteral("a short armour line is not the last"));
    if (text.isEmpty() || text.size() > ColumnsPerLine)
        return fail(Error::Armor, QStringLiteral("an armour line is empty or longer than 64 columns"));
    std::optional<QByteArray> bytes;
    // A full line without '=' is 48 bytes with no padding. Anything else is the final line and
    // must carry its padding; for example, 16 leftover bytes give 24 characters ending in "==".
    if (text.size() == ColumnsPerLine && !text.endsWith('=')) {
        bytes = AgeBase64::decodeUnpadded(text);
    } else {
        m_sawFinalLine = true;
        bytes = AgeBase64::decodePadded(text);
    }
    if (!bytes)
        return fail(Error::Armor, QStringLiteral("an armour line is not canonical padded Base64"));
    m_buffer.append(*bytes);
    return true;
}

qint64 AgeInput::read(char *data, qint64 max)
{
    // Loops until max bytes are copied or fill has nothing more. An error recorded at any point
    // makes the whole call return -1, even if bytes were copied.
    qint64 done = 0;
    while (done < max) {
        // Binary bytes need no decoding: once the buffer is drained, the device fills the
        // caller's memory itself, saving a copy of every payload byte.
        if (m_position == m_buffer.size() && !m_armored && m_error == Error::None && !m_ended) {
            const qint64 got = m_device.read(data + done, max - done);
            if (got < 0) {
                fail(Error::Read, m_device.errorString());
                return -1;
            }
            // With no bytes yet, a device that can wait is waited on. One that cannot ends the
            // input, and the next pass breaks out through fill.
            if (got == 0 && !m_device.waitForReadyRead(-1))
                m_ended = true;
            done += got;
            continue;
        }
        if (m_position == m_buffer.size() && !fill())
            break;
        const qint64 take = qMin<qint64>(max - done, m_buffer.size() - m_position);
        std::memcpy(data + done, m_buffer.constData() + m_position, size_t(take));
        m_position += take;
        done += take;
    }
    return m_error == Error::None ? done : -1;
}

bool AgeInput::readLine(QByteArray &line, qsizetype maxLength, bool &tooLong)
{
    // Scans the buffer for '\n', filling as needed; a line of exactly maxLength bytes is accepted.
    // On tooLong, chunks already appended stay consumed, while the chunk that overflowed stays in
    // the buffer. At the end of the data without a '\n', it returns false with the partial bytes
    // left in line.
    line.clear();
    tooLong = false;
    for (;;) {
        if (m_position == m_buffer.size() && !fill())
            return false;
        const qsizetype available = m_buffer.size() - m_position;
        const qsizetype at = QByteArrayView(m_buffer).sliced(m_position).indexOf('\n');
        const qsizetype take = at < 0 ? available : at;
        if (line.size() + take > maxLength) {
            tooLong = true;
            return false;
        }
        line.append(m_buffer.constData() + m_position, take);
        m_position += take;
        if (at >= 0) {
            ++m_position;
            return true;
        }
    }
}

AgeOutput::AgeOutput(QIODevice &device, bool armored) : m_device(device), m_armored(armored) {}

bool AgeOutput::put(QByteArrayView data)
{
    // The begin line is written once, before the first data, so an armoured output that only gets
    // finish still has both lines.
    if (m_armored && !m_begun) {
        m_begun = true;
        const QByteArray begin = QByteArray(AgeArmor::BeginLine) + '\n';
        if (m_device.write(begin) != begin.size())
            return false;
    }
    return m_device.write(data.data(), data.size()) == data.size();
}

bool AgeOutput::write(QByteArrayView data)
{
    if (!m_armored)
        return put(data);
    m_pending.append(data);
    // Only whole 48-byte lines are encoded; for example, 100 pending bytes give two 64-column
    // lines and leave 4 pending.
    const qsizetype whole = m_pending.size() / BytesPerLine * BytesPerLine;
    if (whole == 0)
        return true;
    QByteArray text;
    text.reserve(whole / BytesPerLine * (AgeArmor::ColumnsPerLine + 1));
    for (qsizetype i = 0; i < whole; i += BytesPerLine)
        text.append(AgeBase64::encodePadded(QByteArrayView(m_pending).sliced(i, BytesPerLine))).append('\n');
    m_pending.remove(0, whole);
    return put(text);
}

bool AgeOutput::finish()
{
    // The leftover (under 48 bytes) becomes one short padded line. When the data was an exact
    // multiple of 48, the end line follows the last full line directly.
    if (!m_armored)
        return true;
    QByteArray text;
    if (!m_pending.isEmpty())
        text.append(AgeBase64::encodePadded(m_pending)).append('\n');
    m_pending.clear();
    text.append(AgeArmor::EndLine).append('\n');
    return put(text);
}
