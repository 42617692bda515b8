/*
 * Serializes a RecoveryRecord as a fixed magic line followed by a QDataStream, in Qt 6.0 format,
 * of a format number and every field in one fixed order. Decoding reads the same order back. It
 * accepts the result only when the stream is intact, fully consumed, and the enum bytes are in
 * range. The two functions must change together: a field added to one needs the same place in the
 * other and a new FormatVersion.
 */
#include "recovery/recovery_record.h"

#include "crypto/secure_wipe.h"

#include <QBuffer>
#include <QDataStream>

namespace {

// A record starts with this line and its format's number; anything else is not one of ours.
constexpr char Magic[] = "Quorvel recovery\n";
constexpr quint32 FormatVersion = 1;

void writeFont(QDataStream &out, const TAttribFont &font)
{
    // Every number is written at a fixed width, so the layout does not depend on the widths of
    // TAttribFont's own member types.
    out << font.Name << qint32(font.Color) << qint32(font.Charset) << qint32(font.Size) << quint8(font.FS)
        << qint32(font.BackColor);
}

void readFont(QDataStream &in, TAttribFont &font)
{
    // The locals match writeFont's widths and start at zero, so a failed stream leaves zeros
    // rather than garbage.
    qint32 color = 0, charset = 0, size = 0, backColor = 0;
    quint8 style = 0;
    in >> font.Name >> color >> charset >> size >> style >> backColor;
    font.Color = color;
    font.Charset = charset;
    font.Size = size;
    font.FS = style;
    font.BackColor = backColor;
}

bool validType(quint8 type)
{
    // Any byte from 0 up to the value of TType_doc::None passes.
    return type <= quint8(TType_doc::None);
}

bool validEncoding(quint8 encoding)
{
    return encoding <= quint8(TextEncoding::Utf16BeBom);
}

} // namespace

void RecoveryRecord::wipe()
{
    if (!password.isEmpty())
        secureWipe(password.data(), size_t(password.size()) * sizeof(QChar));
    if (!content.isEmpty())
        secureWipe(content.data(), size_t(content.size()));
    password.clear();
    content.clear();
}

QByteArray encodeRecoveryRecord(const RecoveryRecord &record)
{
    QByteArray bytes;
    bytes.reserve(record.content.size() + 1024);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The magic goes out as raw bytes with no length prefix. The "- 1" drops the terminating NUL.
    buffer.write(Magic, sizeof Magic - 1);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_6_0);
    // This order is the file format. decodeRecoveryRecord reads the fields back in exactly this
    // sequence.
    out << FormatVersion << record.fileName << record.title << quint8(record.type) << quint16(record.version);
    writeFont(out, record.style.FntBookMark.GrupFont);
    writeFont(out, record.style.FntBookMark.PodGrupFont);
    writeFont(out, record.style.FntBookMark.GrItemFont);
    out << record.style.ShowMapDoc << quint8(record.style.Type_Doc) << record.plainText
        << quint8(record.encoding) << record.ageDocument << qint32(record.untitledNumber) << record.password
        << record.savedAt << record.content;
    return bytes;
}

std::optional<RecoveryRecord> decodeRecoveryRecord(QByteArrayView bytes)
{
    const QByteArrayView magic(Magic, sizeof Magic - 1);
    if (!bytes.startsWith(magic))
        return std::nullopt;
    // The stream reads from the bytes in place: the content is not copied twice.
    const QByteArray view = QByteArray::fromRawData(bytes.data() + magic.size(), bytes.size() - magic.size());
    // view does not own its bytes, so the stream must not outlive the caller's data. It lives only
    // inside this function.
    QDataStream in(view);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 format = 0;
    in >> format;
    // Any other number, a newer one included, is refused rather than read by guesswork.
    if (format != FormatVersion)
        return std::nullopt;

    RecoveryRecord record;
    quint8 type = 0, styleType = 0, encoding = 0;
    quint16 version = 0;
    qint32 untitled = 0;
    in >> record.fileName >> record.title >> type >> version;
    readFont(in, record.style.FntBookMark.GrupFont);
    readFont(in, record.style.FntBookMark.PodGrupFont);
    readFont(in, record.style.FntBookMark.GrItemFont);
    in >> record.style.ShowMapDoc >> styleType >> record.plainText >> encoding >> record.ageDocument >> untitled >>
        record.password >> record.savedAt >> record.content;
    // A short or damaged record leaves the stream failed; bytes after a whole record are damage too.
    if (in.status() != QDataStream::Ok || !in.atEnd() || !validType(type) || !validType(styleType) ||
        !validEncoding(encoding)) {
        // The partly read password and content are wiped before the record is dropped.
        record.wipe();
        return std::nullopt;
    }
    // The enum values are converted only after they have been checked to be in range.
    record.type = TType_doc(type);
    record.version = version;
    record.style.Type_Doc = TType_doc(styleType);
    record.encoding = TextEncoding(encoding);
    record.untitledNumber = untitled;
    return record;
}
