/*
 * Converts between the document's three font styles and JSON, and between document types and their
 * names, for the commands that print or accept them. styles writes one object per TAttribFont.
 * stylesFromJson reads them back through styleFromObject and intField and refuses a wrong shape or
 * type with a usage error (2). Both directions share one flag table, so keys and bits always
 * agree, and font names pass through the code page each way.
 */
#include "cli/cli_json.h"

#include "cli/cli_common.h"
#include "platform/codepage.h"

#include <QJsonObject>

#include <array>

namespace {

struct StyleFlag
{
    const char *key;
    std::uint8_t bit;
};
// One key-to-bit table is used for output and input, so a flag printed is a flag accepted.
constexpr std::array<StyleFlag, 4> StyleFlags{{{"bold", FontStyle::Bold},
                                               {"italic", FontStyle::Italic},
                                               {"underline", FontStyle::Underline},
                                               {"strikeOut", FontStyle::StrikeOut}}};

QJsonObject styleObject(const TAttribFont &font, int codePage)
{
    QJsonObject o;
    o[QStringLiteral("name")] = CodePage::toUnicode(font.Name, codePage);
    o[QStringLiteral("size")] = font.Size;
    o[QStringLiteral("color")] = font.Color;
    o[QStringLiteral("backColor")] = font.BackColor;
    o[QStringLiteral("charset")] = font.Charset;
    for (const StyleFlag &flag : StyleFlags)
        o[QLatin1String(flag.key)] = (font.FS & flag.bit) != 0;
    return o;
}

std::int32_t intField(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // An absent or null field is 0, so a style may leave fields out.
    if (v.isUndefined() || v.isNull())
        return 0;
    const double d = v.toDouble(0.5);
    // The range first: converting an out-of-range double to an integer is undefined.
    if (!v.isDouble() || !(d >= -2147483648.0 && d <= 4294967295.0) || d != double(std::int64_t(d)))
        throw CliError(ExitUsage,
                       QStringLiteral("style field \"%1\" must be a 32-bit integer").arg(QLatin1String(key)));
    // Colours may be written unsigned; they are stored as 32-bit two's-complement values.
    return std::int32_t(std::uint32_t(std::int64_t(d)));
}

TAttribFont styleFromObject(const QJsonValue &value, int codePage)
{
    if (!value.isObject())
        throw CliError(ExitUsage, QStringLiteral("each style must be a JSON object"));
    const QJsonObject o = value.toObject();
    const QString name = o.value(QStringLiteral("name")).toString();
    // The container separates the three names by ";": one inside a name would shift the others.
    if (name.contains(QLatin1Char(';')))
        throw CliError(ExitUsage, QStringLiteral("a style name must not contain \";\""));
    TAttribFont font;
    // The name is converted to the code page first and cut to TAttribFont::MaxNameLength
    // afterwards; an absent name becomes empty.
    font.Name = CodePage::fromUnicode(name, codePage).left(TAttribFont::MaxNameLength);
    font.Size = intField(o, "size");
    font.Color = intField(o, "color");
    font.BackColor = intField(o, "backColor");
    font.Charset = intField(o, "charset");
    for (const StyleFlag &flag : StyleFlags) {
        const QJsonValue v = o.value(QLatin1String(flag.key));
        // "yes" or 1 read as false would drop the flag without a word.
        if (!v.isUndefined() && !v.isNull() && !v.isBool())
            throw CliError(
                ExitUsage,
                QStringLiteral("style field \"%1\" must be true or false").arg(QLatin1String(flag.key)));
        // An absent or null flag leaves FS as the default TAttribFont has it.
        if (v.toBool())
            font.FS |= flag.bit;
    }
    return font;
}

} // namespace

namespace CliJson {

QJsonValue typeValue(TType_doc type)
{
    switch (type) {
    case TType_doc::Crp:
        return QStringLiteral("Crp");
    case TType_doc::CrpTxT:
        return QStringLiteral("CrpTxT");
    case TType_doc::Rtf:
        return QStringLiteral("Rtf");
    case TType_doc::TxT:
        return QStringLiteral("TxT");
    case TType_doc::New:
    case TType_doc::None:
        break;
    }
    return QJsonValue::Null;
}

std::optional<TType_doc> typeFromName(const QString &name)
{
    // Reuses typeValue, so names match exactly as printed and are case-sensitive; New and None
    // have no name and are never returned.
    for (TType_doc type : {TType_doc::Crp, TType_doc::CrpTxT, TType_doc::Rtf, TType_doc::TxT})
        if (typeValue(type).toString() == name)
            return type;
    return std::nullopt;
}

QJsonArray styles(const TFontBookmark &bookmark, int codePage)
{
    // The order matches the targets of stylesFromJson, so printed output can be read back
    // unchanged.
    return {styleObject(bookmark.GrupFont, codePage), styleObject(bookmark.PodGrupFont, codePage),
            styleObject(bookmark.GrItemFont, codePage)};
}

TFontBookmark stylesFromJson(const QJsonValue &value, int codePage)
{
    // Size is checked before indexing, so targets is never overrun.
    if (!value.isArray() || value.toArray().size() > 3)
        throw CliError(ExitUsage, QStringLiteral("styles must be a JSON array of at most three objects"));
    const QJsonArray array = value.toArray();
    TFontBookmark bookmark;
    TAttribFont *targets[] = {&bookmark.GrupFont, &bookmark.PodGrupFont, &bookmark.GrItemFont};
    // Fewer than three objects fill the leading styles and leave the rest as a default
    // TFontBookmark has them; an empty array yields defaults only.
    for (qsizetype i = 0; i < array.size(); ++i)
        *targets[i] = styleFromObject(array.at(i), codePage);
    return bookmark;
}

} // namespace CliJson
