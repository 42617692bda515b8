/*
 * Reads an age header from an AgeInput line by line and rebuilds, as it goes, the exact text the
 * header MAC covers. The version line is checked first, then "-> " stanza lines, each followed by
 * Base64 body lines, until a "---" line ends the header. Every line is charged against
 * MaxHeaderBytes through one shared counter. Failures come back as an AgeHeaderRead carrying an
 * error kind and a detail. ageHeaderMacInput writes the same layout from parsed stanzas.
 */
#include "age/age_header.h"

#include "age/age_armor.h"
#include "age/age_base64.h"

namespace {

using namespace AgeHeaderFormat;

// Bytes above 127 fail whether char is signed (negative, below 33) or not (above 126). A double
// space in a stanza line therefore yields an empty argument, which is refused.
bool isArgument(QByteArrayView arg)
{
    if (arg.isEmpty())
        return false;
    for (char c : arg)
        if (c < 33 || c > 126)
            return false;
    return true;
}

AgeHeaderRead failure(AgeHeaderError error, const QString &detail)
{
    AgeHeaderRead read;
    read.error = error;
    read.detail = detail;
    return read;
}

} // namespace

AgeHeaderRead readAgeHeader(AgeInput &in)
{
    AgeHeaderRead read;
    QByteArray line;
    bool tooLong = false;
    // Bytes of the header still allowed, newlines included. It is passed to readLine as its bound,
    // clamped at zero once spent.
    qsizetype left = MaxHeaderBytes;
    // The next line, counted against the header's bound.
    auto next = [&]() {
        if (!in.readLine(line, qMax<qsizetype>(left, 0), tooLong))
            return false;
        // The +1 counts the newline that readLine leaves out of line.
        left -= line.size() + 1;
        return true;
    };
    auto ended = [&]() {
        if (in.error() != AgeInput::Error::None)
            return failure(AgeHeaderError::Input, in.errorDetail());
        if (tooLong)
            return failure(AgeHeaderError::Malformed,
                           QStringLiteral("the header is longer than %1 bytes").arg(MaxHeaderBytes));
        return failure(AgeHeaderError::Malformed, QStringLiteral("the header is cut short"));
    };

    // sizeof counts the terminating NUL, so this is 21. The bound of 37 lets a longer version line
    // be read whole and reported.
    const qsizetype versionLength = qsizetype(sizeof VersionLine) - 1;
    if (!in.readLine(line, versionLength + 16, tooLong)) {
        // For example, a file holding only "age-enc" is a prefix of VersionPrefix, so it is
        // reported as cut short rather than as not age.
        if (in.error() != AgeInput::Error::None)
            return failure(AgeHeaderError::Input, in.errorDetail());
        // A short file may still be the start of an age header.
        return line.startsWith(VersionPrefix) || QByteArray(VersionPrefix).startsWith(line)
                   ? ended()
                   : failure(AgeHeaderError::NotAge, QStringLiteral("not an age file"));
    }
    left -= line.size() + 1;
    // The CR check comes before the version message, so "age-encryption.org/v1\r" is reported as a
    // CR LF header, not as an unknown version.
    if (line != VersionLine) {
        if (!line.startsWith(VersionPrefix))
            return failure(AgeHeaderError::NotAge, QStringLiteral("not an age file"));
        if (line.contains('\r'))
            return failure(AgeHeaderError::Malformed, QStringLiteral("the header's lines end in CR LF"));
        return failure(AgeHeaderError::UnsupportedVersion,
                       QStringLiteral("age version \"%1\" is not supported (only v1)")
                           .arg(QString::fromLatin1(line.mid(sizeof VersionPrefix - 1, 32))));
    }
    QByteArray text = line + '\n';

    for (;;) {
        if (!next())
            return ended();
        if (line.startsWith("---")) {
            // "--- " and the MAC: 32 bytes, 43 canonical characters.
            const std::optional<QByteArray> mac =
                line.startsWith("--- ") ? AgeBase64::decodeUnpadded(QByteArrayView(line).sliced(4))
                                        : std::nullopt;
            if (!mac || mac->size() != 32)
                return failure(AgeHeaderError::Malformed,
                               QStringLiteral("the header's MAC line is malformed"));
            // macInput stops at "---", without the space or the MAC that follows it.
            read.header.macInput = text + "---";
            read.header.mac = *mac;
            return read;
        }
        if (!line.startsWith("-> "))
            return failure(AgeHeaderError::Malformed,
                           QStringLiteral("a header line is neither a stanza nor the MAC"));
        if (read.header.stanzas.size() == MaxStanzas)
            return failure(AgeHeaderError::Malformed,
                           QStringLiteral("the header has more than %1 recipient stanzas").arg(MaxStanzas));
        AgeStanza stanza;
        stanza.args = line.sliced(3).split(' ');
        for (const QByteArray &arg : stanza.args)
            if (!isArgument(arg))
                return failure(AgeHeaderError::Malformed,
                               QStringLiteral("a stanza argument is empty or not ASCII"));
        text += line + '\n';
        // Body lines run until one shorter than 64 columns, which may be empty.
        QByteArray body;
        // A 32-byte body (43 characters) takes one line. A 48-byte body fills exactly 64 columns
        // and then needs an empty line to end it.
        for (;;) {
            if (!next())
                return ended();
            if (line.size() > BodyColumns)
                return failure(AgeHeaderError::Malformed, QStringLiteral("a stanza body line is too long"));
            body += line;
            text += line + '\n';
            if (line.size() < BodyColumns)
                break;
        }
        std::optional<QByteArray> decoded = AgeBase64::decodeUnpadded(body);
        if (!decoded)
            return failure(AgeHeaderError::Malformed,
                           QStringLiteral("a stanza body is not canonical Base64"));
        stanza.body = *decoded;
        read.header.stanzas.append(stanza);
    }
}

QByteArray ageHeaderMacInput(const QList<AgeStanza> &stanzas)
{
    QByteArray text = QByteArray(VersionLine) + '\n';
    for (const AgeStanza &stanza : stanzas) {
        text += "-> " + stanza.args.join(' ') + '\n';
        // The loop's i <= size always emits a final short line. Sizes 43, 64 and 0 give lines of
        // 43, then 64 plus an empty line, then a single empty line.
        const QByteArray body = AgeBase64::encodeUnpadded(stanza.body);
        // Full lines, then always a short one (empty when the body fills its last line).
        for (qsizetype i = 0; i <= body.size(); i += BodyColumns)
            text += body.mid(i, BodyColumns) + '\n';
    }
    return text + "---";
}
