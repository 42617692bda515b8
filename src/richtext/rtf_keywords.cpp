/*
 * Maps an RTF control word name to its RtfKeyword through one hash table built on first use.
 * Keywords pairs each recognised spelling with its keyword, and several spellings often share one:
 * the underline variants collapse onto a few styles, \column acts as \page, and \highlight and
 * \chcbpat act as \cb. SkippedDestinations lists group-opening words whose whole group the parser
 * throws away. Matching is exact and case-sensitive, and a name in neither list comes back as
 * Unknown.
 */
#include "richtext/rtf_keywords.h"

#include <string_view>
#include <unordered_map>

namespace {

using K = RtfKeyword;

// Names are string_views over string literals, so the table can keep them as keys without copying
// and they stay valid for the whole run.
struct Entry
{
    std::string_view name;
    RtfKeyword keyword;
};

// Destinations skipped whole: document metadata, style and list definitions (their effect
// is repeated as direct formatting in the text), page furniture, notes, field codes,
// alternative renderings and binary blobs. Most of them come marked \* anyway.
constexpr std::string_view SkippedDestinations[] = {
    "aftnsep",     "aftnsepc",     "annotation",
    "atnauthor",   "atndate",      "atnicn",
    "atnid",       "atnparent",    "atnref",
    "atntime",     "atrfend",      "atrfstart",
    "bkmkend",     "bkmkstart",    "colorschememapping",
    "comment",     "datastore",    "defchp",
    "defpap",      "do",           "docvar",
    "fldinst",     "footer",       "footerf",
    "footerl",     "footerr",      "footnote",
    "ftncn",       "ftnsep",       "ftnsepc",
    "generator",   "header",       "headerf",
    "headerl",     "headerr",      "htmltag",
    "info",        "latentstyles", "listoverridetable",
    "listpicture", "listtable",    "mhtmltag",
    "mmathPr",     "nonshppict",   "objclass",
    "objdata",     "pgdsctbl",     "pn",
    "pnseclvl",    "pntxta",       "pntxtb",
    "private",     "revtbl",       "rsidtbl",
    "rxe",         "shpinst",      "shprslt",
    "sp",          "stylesheet",   "tc",
    "template",    "themedata",    "txe",
    "userprops",   "xe",           "xmlnstbl",
    "filetbl",
};

constexpr Entry Keywords[] = {
    {"rtf", K::Rtf},
    {"ansi", K::Ansi},
    {"mac", K::Mac},
    {"pc", K::Pc},
    {"pca", K::Pca},
    {"ansicpg", K::AnsiCodePage},
    {"deff", K::DefaultFont},

    {"fonttbl", K::FontTable},
    {"colortbl", K::ColorTable},
    {"pict", K::Picture},
    {"shppict", K::ShapePicture},
    {"upr", K::UnicodeAlternatives},
    {"ud", K::UnicodeVersion},

    {"f", K::Font},
    {"fcharset", K::FontCharset},
    {"cpg", K::FontCodePage},
    {"red", K::Red},
    {"green", K::Green},
    {"blue", K::Blue},

    {"plain", K::Plain},
    {"b", K::Bold},
    {"i", K::Italic},
    {"ul", K::Underline},
    {"uldb", K::Underline},
    {"ulth", K::Underline},
    {"ulw", K::Underline},
    {"uld", K::UnderlineDotted},
    {"ulthd", K::UnderlineDotted},
    {"uldash", K::UnderlineDash},
    {"ulldash", K::UnderlineDash},
    {"ulthdash", K::UnderlineDash},
    {"ulthldash", K::UnderlineDash},
    {"uldashd", K::UnderlineDashDot},
    {"ulthdashd", K::UnderlineDashDot},
    {"uldashdd", K::UnderlineDashDotDot},
    {"ulthdashdd", K::UnderlineDashDotDot},
    {"ulwave", K::UnderlineWave},
    {"ulhwave", K::UnderlineWave},
    {"ululdbwave", K::UnderlineWave},
    {"ulnone", K::UnderlineNone},
    {"strike", K::Strike},
    {"striked", K::Strike},
    {"fs", K::FontSize},
    {"cf", K::Foreground},
    {"cb", K::Background},
    {"highlight", K::Background},
    {"chcbpat", K::Background},
    {"super", K::Superscript},
    {"sub", K::Subscript},
    {"nosupersub", K::NoSuperSub},
    {"v", K::Hidden},
    {"uc", K::UnicodeSkip},

    {"pard", K::ParagraphDefault},
    {"ql", K::AlignLeft},
    {"qc", K::AlignCenter},
    {"qr", K::AlignRight},
    {"qj", K::AlignJustify},
    {"qd", K::AlignJustify},
    {"li", K::LeftIndent},
    {"lin", K::LeftIndent},
    {"ri", K::RightIndent},
    {"rin", K::RightIndent},
    {"fi", K::FirstLineIndent},
    {"sb", K::SpaceBefore},
    {"sa", K::SpaceAfter},
    {"sl", K::LineSpacing},
    {"slmult", K::LineMultiple},
    {"intbl", K::InTable},
    {"itap", K::TableLevel},
    {"rtlpar", K::RightToLeftParagraph},
    {"ltrpar", K::LeftToRightParagraph},

    {"par", K::Par},
    {"line", K::Line},
    {"tab", K::Tab},
    {"page", K::Page},
    {"sect", K::Section},
    {"column", K::Page},
    {"cell", K::Cell},
    {"nestcell", K::NestedCell},
    {"row", K::Row},
    {"nestrow", K::NestedRow},
    {"u", K::Unicode},
    {"emdash", K::EmDash},
    {"endash", K::EnDash},
    {"bullet", K::Bullet},
    {"lquote", K::LeftQuote},
    {"rquote", K::RightQuote},
    {"ldblquote", K::LeftDoubleQuote},
    {"rdblquote", K::RightDoubleQuote},
    {"emspace", K::EmSpace},
    {"enspace", K::EnSpace},
    {"qmspace", K::QuarterEmSpace},
    {"zwj", K::ZeroWidthJoiner},
    {"zwnj", K::ZeroWidthNonJoiner},
    {"ltrmark", K::LeftToRightMark},
    {"rtlmark", K::RightToLeftMark},

    {"pngblip", K::PngBlip},
    {"jpegblip", K::JpegBlip},
    {"emfblip", K::OtherPictureKind},
    {"wmetafile", K::OtherPictureKind},
    {"macpict", K::OtherPictureKind},
    {"pmmetafile", K::OtherPictureKind},
    {"dibitmap", K::OtherPictureKind},
    {"wbitmap", K::OtherPictureKind},
    {"picw", K::PictureWidth},
    {"pich", K::PictureHeight},
    {"picwgoal", K::PictureGoalWidth},
    {"pichgoal", K::PictureGoalHeight},
    {"picscalex", K::PictureScaleX},
    {"picscaley", K::PictureScaleY},
};

// Keywords go in first, and emplace never overwrites an existing key, so a name listed in both
// arrays keeps its Keywords meaning. Reserving the combined count up front sizes the buckets once.
std::unordered_map<std::string_view, RtfKeyword> makeTable()
{
    std::unordered_map<std::string_view, RtfKeyword> table;
    table.reserve(std::size(Keywords) + std::size(SkippedDestinations));
    for (const Entry &entry : Keywords)
        table.emplace(entry.name, entry.keyword);
    for (std::string_view name : SkippedDestinations)
        table.emplace(name, K::SkippedDestination);
    return table;
}

} // namespace

// The static table is built on the first call, and C++ makes that initialisation thread-safe. The
// view is rebuilt over the QByteArrayView's own bytes, so the lookup copies nothing. For example,
// "b" gives Bold, "info" gives SkippedDestination and "B" gives Unknown.
RtfKeyword rtfKeyword(QByteArrayView name)
{
    static const std::unordered_map<std::string_view, RtfKeyword> table = makeTable();
    const auto it = table.find(std::string_view(name.data(), size_t(name.size())));
    return it == table.end() ? K::Unknown : it->second;
}
