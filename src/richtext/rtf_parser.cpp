#include "richtext/rtf_parser.h"

#include "platform/codepage.h"

#include <QTextCharFormat>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Token = RtfTokenizer::Token;
using Type = RtfTokenizer::Type;

// Word's limit for page-sized lengths (22 inches); larger values are damage, and clamping
// them keeps layout sane.
constexpr int MaxTwips = 31680;

// E.g. \li40000 stores 31680 and \fi-40000 stores -31680.
int clampTwips(int value)
{
    return std::clamp(value, -MaxTwips, MaxTwips);
}

// A bare \b or \b1 turns the flag on; only an explicit zero, as in \b0, turns it off.
bool flagOn(const Token &token)
{
    return !token.hasParameter || token.parameter != 0;
}

// After \* only these destinations are read; any other starred word makes processToken drop its
// whole group.
bool isReadDestination(RtfKeyword keyword)
{
    switch (keyword) {
    case RtfKeyword::FontTable:
    case RtfKeyword::ColorTable:
    case RtfKeyword::Picture:
    case RtfKeyword::ShapePicture:
    case RtfKeyword::UnicodeAlternatives:
    case RtfKeyword::UnicodeVersion:
        return true;
    default:
        return false;
    }
}

} // namespace

// A default code page of zero or less falls back to CodePage::ansi(). \ansicpg, \mac, \pc or \pca
// in the data take precedence through documentCodePage.
RtfParser::RtfParser(QByteArrayView rtf, QTextDocument &document, int defaultCodePage)
    : m_tokenizer(rtf), m_document(document), m_formats(m_fonts, m_colors), m_builder(document, m_formats),
      m_defaultCodePage(defaultCodePage > 0 ? defaultCodePage : CodePage::ansi())
{
    // Room for 64 nested groups is reserved up front, so ordinary documents never reallocate the
    // stack.
    m_stack.reserve(64);
}

// Returns an empty string on success and an error message otherwise, and the builder is finished
// only on success. The first state pushed belongs to the document's outer group, and the loop ends
// when closeGroup pops it.
QString RtfParser::parse()
{
    Token token = m_tokenizer.next();
    if (token.type != Type::GroupStart)
        return u"not RTF data"_s;
    m_stack.push_back(GroupState{});
    token = m_tokenizer.next();
    if (token.type != Type::ControlWord || token.data != "rtf")
        return u"not RTF data"_s;
    while (!m_finished) {
        if (!processToken(m_tokenizer.next()))
            return m_error;
    }
    // Producers end a document with its closing brace and at most line ends or NUL padding;
    // anything else there is text a stray brace cut off, which must not vanish unreported.
    for (const char c : m_tokenizer.rest()) {
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t' && c != '\0')
            return u"data after the end of the RTF document"_s;
    }
    m_builder.finish();
    return {};
}

bool RtfParser::processToken(const Token &token)
{
    switch (token.type) {
    case Type::End:
        m_error = u"unexpected end of RTF data"_s;
        return false;
    case Type::Error:
        m_error = m_tokenizer.errorString();
        return false;
    case Type::GroupStart:
        m_unicodeSkipLeft = 0;
        m_ignorableNext = false;
        return openGroup();
    case Type::GroupEnd:
        m_unicodeSkipLeft = 0;
        m_ignorableNext = false;
        closeGroup();
        return true;
    default:
        break;
    }

    QByteArrayView text = token.data;
    if (m_unicodeSkipLeft > 0) {
        // The fallback after \uN: bytes, \'hh, a control word or \bin data each count one.
        if (token.type != Type::Text || m_unicodeSkipLeft >= text.size()) {
            m_unicodeSkipLeft -= token.type == Type::Text ? int(text.size()) : 1;
            return true;
        }
        text = text.sliced(m_unicodeSkipLeft);
        m_unicodeSkipLeft = 0;
    }

    const Destination destination = state().destination;
    if (destination == Destination::UnicodeAlternative) {
        if (token.type == Type::ControlSymbol && token.symbol == '*')
            return true;
        if (token.type == Type::ControlWord && rtfKeyword(token.data) == RtfKeyword::UnicodeVersion) {
            state().destination = state().outerDestination;
            return true;
        }
        return skipCurrentGroup();
    }

    switch (token.type) {
    case Type::ControlWord: {
        const RtfKeyword keyword = rtfKeyword(token.data);
        // A word straight after \* is read only when isReadDestination accepts it; otherwise the
        // group it opens is skipped.
        if (m_ignorableNext) {
            m_ignorableNext = false;
            if (!isReadDestination(keyword))
                return skipCurrentGroup();
        }
        if (keyword == RtfKeyword::SkippedDestination)
            return skipCurrentGroup();
        // A picture outside the text destination is dropped together with its group.
        if (keyword == RtfKeyword::Picture && destination != Destination::Text)
            return skipCurrentGroup();
        handleWord(keyword, token);
        return true;
    }
    case Type::ControlSymbol:
        m_ignorableNext = false;
        handleSymbol(token.symbol);
        return true;
    // Hex bytes count only in body text and font names; elsewhere they are dropped.
    case Type::HexByte:
        m_ignorableNext = false;
        if (destination == Destination::Text)
            appendByte(token.symbol);
        else if (destination == Destination::FontTable)
            fontNameByte(token.symbol);
        return true;
    case Type::Text:
        m_ignorableNext = false;
        switch (destination) {
        case Destination::Text:
            appendBytes(text);
            break;
        case Destination::FontTable:
            fontTableText(text);
            break;
        case Destination::ColorTable:
            colorTableText(text);
            break;
        case Destination::Picture:
            pictureHex(text);
            break;
        default:
            break;
        }
        return true;
    // \bin payloads are kept only inside a picture, where they are appended as raw bytes.
    case Type::Binary:
        m_ignorableNext = false;
        if (destination == Destination::Picture) {
            m_picture.data.append(text);
            m_picture.highNibble = -1;
        }
        return true;
    default:
        return true;
    }
}

bool RtfParser::openGroup()
{
    if (m_stack.size() >= size_t(MaxGroupDepth)) {
        m_error = u"RTF groups nested too deeply"_s;
        return false;
    }
    GroupState inner = m_stack.back();
    if (inner.destination == Destination::UnicodeAlternatives)
        inner.destination = Destination::UnicodeAlternative;
    m_stack.push_back(inner);
    return true;
}

// A picture, a font entry and a colour table each end only when the group that started them
// closes, as the recorded depth shows. Deeper groups inside those destinations close without
// finishing them.
void RtfParser::closeGroup()
{
    const qsizetype depth = qsizetype(m_stack.size());
    const GroupState &closing = m_stack.back();
    if (closing.destination == Destination::Picture && depth == m_pictureDepth)
        finishPicture();
    if (closing.destination == Destination::FontTable && depth == m_fontEntryDepth)
        commitFont();
    if (closing.destination == Destination::ColorTable && depth == m_colorTableDepth) {
        // A last entry without its ";".
        if (m_colorEntry.defined)
            m_colors.append(m_colorEntry);
        m_colorEntry = {};
        m_colorTableDepth = -1;
        // The colours changed, so character formats made from now on must be looked up again.
        m_formats.tablesChanged();
    }
    if (depth == 1) {
        // The document ends: a cut multi-byte sequence or lone surrogate still counts.
        settleText();
    }
    // A copy is taken before pop_back because the reference above would dangle after it.
    const GroupState closed = m_stack.back();
    m_stack.pop_back();
    if (m_stack.empty()) {
        m_finished = true;
        return;
    }
    // If the restored props differ from the closed group's, the next text must switch format. For
    // example, after {\b bold} the pop restores bold off and marks chars dirty.
    if (!(closed.chars == state().chars))
        m_charDirty = true;
    if (!(closed.para == state().para))
        m_paraDirty = true;
}

// The tokenizer consumes the rest of the group, including its '}', and limits nesting so the total
// depth stays within MaxGroupDepth. With 3 groups open, up to MaxGroupDepth - 2 levels may follow.
// closeGroup then pops the state just as a read '}' would.
bool RtfParser::skipCurrentGroup()
{
    m_ignorableNext = false;
    const int maxNesting = MaxGroupDepth - int(m_stack.size()) + 1;
    if (!m_tokenizer.skipGroup(maxNesting)) {
        m_error = m_tokenizer.errorString();
        return false;
    }
    closeGroup();
    return true;
}

// Font and colour table words go to their table readers first. In a picture, every word goes to
// pictureWord; words ordered at or after PngBlip, and Unknown ones, stop there, and the rest also
// get normal handling. The remaining handlers are tried in order, and each returns false for words
// it does not own.
void RtfParser::handleWord(RtfKeyword keyword, const Token &token)
{
    switch (state().destination) {
    case Destination::FontTable:
        if (keyword == RtfKeyword::Font || keyword == RtfKeyword::FontCharset ||
            keyword == RtfKeyword::FontCodePage) {
            fontTableWord(keyword, token);
            return;
        }
        break;
    case Destination::ColorTable:
        if (keyword == RtfKeyword::Red || keyword == RtfKeyword::Green || keyword == RtfKeyword::Blue) {
            colorTableWord(keyword, token.parameter);
            return;
        }
        break;
    case Destination::Picture:
        pictureWord(keyword, token);
        if (keyword >= RtfKeyword::PngBlip || keyword == RtfKeyword::Unknown)
            return;
        break;
    default:
        break;
    }
    if (handleDestinationWord(keyword) || handleCharWord(keyword, token) || handleParaWord(keyword, token))
        return;
    handleSpecialWord(keyword, token);
}

// \fonttbl resets the pending entry. \colortbl empties the colour table and records its group
// depth for closeGroup. \colortbl and the code-page words mark chars dirty so the next text
// re-reads its format and code page. \ansi is accepted without changing the code page.
bool RtfParser::handleDestinationWord(RtfKeyword keyword)
{
    GroupState &s = state();
    switch (keyword) {
    case RtfKeyword::FontTable:
        s.destination = Destination::FontTable;
        m_fontEntry = {};
        m_fontEntryDepth = -1;
        return true;
    case RtfKeyword::ColorTable:
        s.destination = Destination::ColorTable;
        m_colors.clear();
        m_colorEntry = {};
        m_colorTableDepth = qsizetype(m_stack.size());
        m_formats.tablesChanged();
        m_charDirty = true;
        return true;
    case RtfKeyword::Picture:
        startPicture();
        return true;
    case RtfKeyword::UnicodeAlternatives:
        s.outerDestination = s.destination;
        s.destination = Destination::UnicodeAlternatives;
        return true;
    case RtfKeyword::ShapePicture:
    case RtfKeyword::UnicodeVersion:
    case RtfKeyword::Rtf:
    case RtfKeyword::Ansi:
        return true;
    case RtfKeyword::Mac:
        m_ansiCodePage = 10000;
        m_charDirty = true;
        return true;
    case RtfKeyword::Pc:
        m_ansiCodePage = 437;
        m_charDirty = true;
        return true;
    case RtfKeyword::Pca:
        m_ansiCodePage = 850;
        m_charDirty = true;
        return true;
    default:
        return false;
    }
}

bool RtfParser::handleCharWord(RtfKeyword keyword, const Token &token)
{
    RtfCharProps &chars = state().chars;
    const bool on = flagOn(token);
    auto underline = [&](QTextCharFormat::UnderlineStyle style) {
        chars.underline = quint8(on ? style : QTextCharFormat::NoUnderline);
    };
    switch (keyword) {
    case RtfKeyword::AnsiCodePage:
        if (token.parameter > 0)
            m_ansiCodePage = token.parameter;
        break;
    case RtfKeyword::DefaultFont:
        m_defaultFont = token.parameter;
        chars.font = token.parameter;
        break;
    case RtfKeyword::Plain:
        chars = RtfCharProps{};
        chars.font = m_defaultFont;
        break;
    case RtfKeyword::Font:
        chars.font = token.parameter;
        break;
    case RtfKeyword::Bold:
        chars.bold = on;
        break;
    case RtfKeyword::Italic:
        chars.italic = on;
        break;
    case RtfKeyword::Underline:
        underline(QTextCharFormat::SingleUnderline);
        break;
    case RtfKeyword::UnderlineDotted:
        underline(QTextCharFormat::DotLine);
        break;
    case RtfKeyword::UnderlineDash:
        underline(QTextCharFormat::DashUnderline);
        break;
    case RtfKeyword::UnderlineDashDot:
        underline(QTextCharFormat::DashDotLine);
        break;
    case RtfKeyword::UnderlineDashDotDot:
        underline(QTextCharFormat::DashDotDotLine);
        break;
    case RtfKeyword::UnderlineWave:
        underline(QTextCharFormat::WaveUnderline);
        break;
    case RtfKeyword::UnderlineNone:
        chars.underline = QTextCharFormat::NoUnderline;
        break;
    case RtfKeyword::Strike:
        chars.strike = on;
        break;
    case RtfKeyword::Hidden:
        chars.hidden = on;
        break;
    case RtfKeyword::FontSize:
        chars.halfPoints = token.hasParameter && token.parameter > 0 ? std::min(token.parameter, 3276) : 24;
        break;
    case RtfKeyword::Foreground:
        chars.foreground = std::max(token.parameter, 0);
        break;
    case RtfKeyword::Background:
        chars.background = std::max(token.parameter, 0);
        break;
    case RtfKeyword::Superscript:
        chars.verticalAlignment =
            quint8(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
        break;
    case RtfKeyword::Subscript:
        chars.verticalAlignment = quint8(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
        break;
    case RtfKeyword::NoSuperSub:
        chars.verticalAlignment = QTextCharFormat::AlignNormal;
        break;
    case RtfKeyword::UnicodeSkip:
        state().unicodeSkip = std::max(token.parameter, 0);
        return true;
    default:
        return false;
    }
    m_charDirty = true;
    return true;
}

// \pard resets everything, table membership included. \itap0 leaves the table and any positive
// level enters it. Space before and after are clamped and then kept non-negative, so \sb-100
// stores 0.
bool RtfParser::handleParaWord(RtfKeyword keyword, const Token &token)
{
    RtfParaProps &para = state().para;
    switch (keyword) {
    case RtfKeyword::ParagraphDefault:
        para = RtfParaProps{};
        break;
    case RtfKeyword::AlignLeft:
        para.alignment = RtfParaProps::Left;
        break;
    case RtfKeyword::AlignCenter:
        para.alignment = RtfParaProps::Center;
        break;
    case RtfKeyword::AlignRight:
        para.alignment = RtfParaProps::Right;
        break;
    case RtfKeyword::AlignJustify:
        para.alignment = RtfParaProps::Justify;
        break;
    case RtfKeyword::LeftIndent:
        para.leftIndent = clampTwips(token.parameter);
        break;
    case RtfKeyword::RightIndent:
        para.rightIndent = clampTwips(token.parameter);
        break;
    case RtfKeyword::FirstLineIndent:
        para.firstLineIndent = clampTwips(token.parameter);
        break;
    case RtfKeyword::SpaceBefore:
        para.spaceBefore = std::max(clampTwips(token.parameter), 0);
        break;
    case RtfKeyword::SpaceAfter:
        para.spaceAfter = std::max(clampTwips(token.parameter), 0);
        break;
    case RtfKeyword::LineSpacing:
        para.lineSpacing = clampTwips(token.parameter);
        break;
    case RtfKeyword::LineMultiple:
        para.lineMultiple = flagOn(token);
        break;
    case RtfKeyword::InTable:
        para.inTable = true;
        break;
    case RtfKeyword::TableLevel:
        para.inTable = token.parameter > 0;
        break;
    case RtfKeyword::RightToLeftParagraph:
        para.rightToLeft = true;
        break;
    case RtfKeyword::LeftToRightParagraph:
        para.rightToLeft = false;
        break;
    default:
        return false;
    }
    m_paraDirty = true;
    return true;
}

void RtfParser::handleSpecialWord(RtfKeyword keyword, const Token &token)
{
    if (keyword == RtfKeyword::Unicode) {
        appendUnicode(token.parameter);
        m_unicodeSkipLeft = state().unicodeSkip;
        return;
    }
    if (state().destination != Destination::Text)
        return;
    switch (keyword) {
    // Pending bytes are settled and the block format synced first, so the ending paragraph gets
    // the text and properties read so far. \page and \sect, and \column through the keyword table,
    // end a paragraph just as \par does.
    case RtfKeyword::Par:
    case RtfKeyword::Page:
    case RtfKeyword::Section:
        settleText();
        syncBlockFormat();
        // A paragraph marked \intbl ends inside the current cell rather than as a body paragraph.
        if (state().para.inTable)
            m_builder.endCellParagraph();
        else
            m_builder.endParagraph();
        break;
    case RtfKeyword::Cell:
    case RtfKeyword::NestedCell:
        settleText();
        m_builder.endCell();
        break;
    case RtfKeyword::Row:
        settleText();
        syncBlockFormat();
        m_builder.endRow();
        break;
    // \nestrow only closes the current cell paragraph through the builder and does not end a row.
    case RtfKeyword::NestedRow:
        settleText();
        m_builder.endCellParagraph();
        break;
    case RtfKeyword::Line:
        appendSpecial(QChar::LineSeparator);
        break;
    case RtfKeyword::Tab:
        appendSpecial(u'\t');
        break;
    case RtfKeyword::EmDash:
        appendSpecial(u'\u2014');
        break;
    case RtfKeyword::EnDash:
        appendSpecial(u'\u2013');
        break;
    case RtfKeyword::Bullet:
        appendSpecial(u'\u2022');
        break;
    case RtfKeyword::LeftQuote:
        appendSpecial(u'\u2018');
        break;
    case RtfKeyword::RightQuote:
        appendSpecial(u'\u2019');
        break;
    case RtfKeyword::LeftDoubleQuote:
        appendSpecial(u'\u201C');
        break;
    case RtfKeyword::RightDoubleQuote:
        appendSpecial(u'\u201D');
        break;
    case RtfKeyword::EmSpace:
        appendSpecial(u'\u2003');
        break;
    case RtfKeyword::EnSpace:
        appendSpecial(u'\u2002');
        break;
    case RtfKeyword::QuarterEmSpace:
        appendSpecial(u'\u2005');
        break;
    case RtfKeyword::ZeroWidthJoiner:
        appendSpecial(u'\u200D');
        break;
    case RtfKeyword::ZeroWidthNonJoiner:
        appendSpecial(u'\u200C');
        break;
    case RtfKeyword::LeftToRightMark:
        appendSpecial(u'\u200E');
        break;
    case RtfKeyword::RightToLeftMark:
        appendSpecial(u'\u200F');
        break;
    default:
        break;
    }
}

// \* only arms m_ignorableNext for the next word. Escaped braces and backslash are literal bytes,
// which go through the decoder in body text and into the name in the font table.
void RtfParser::handleSymbol(uchar symbol)
{
    const Destination destination = state().destination;
    switch (symbol) {
    case '*':
        m_ignorableNext = true;
        return;
    case '{':
    case '}':
    case '\\':
        if (destination == Destination::Text)
            appendByte(symbol);
        else if (destination == Destination::FontTable)
            fontNameByte(symbol);
        return;
    case '~':
        appendSpecial(u'\u00A0');
        return;
    case '_':
        appendSpecial(u'\u2011');
        return;
    case '\t':
        appendSpecial(u'\t');
        return;
    case '\r':
    case '\n':
        // A backslash before a line end is \par.
        if (destination == Destination::Text)
            handleSpecialWord(RtfKeyword::Par, Token{});
        return;
    default:
        // \- (optional hyphen), \: (index subentry), \| (formula) and anything else.
        return;
    }
}

// Applies a pending character-format change only when text is about to be written. When the new
// font needs another code page, bytes the decoder still holds from the old one are flushed into
// the run before the builder switches format, so they keep the format and code page they were
// written in.
QString &RtfParser::textRun()
{
    if (m_charDirty) {
        m_charDirty = false;
        const int codePage = codePageForFont(state().chars.font);
        if (codePage != m_decoder.codePage()) {
            m_decoder.flush(m_builder.run());
            m_decoder.setCodePage(codePage);
        }
        m_builder.setCharFormat(m_formats.charFormatId(state().chars));
    }
    // The block format is synced here too, so text never lands in a block with stale properties.
    syncBlockFormat();
    return m_builder.run();
}

void RtfParser::syncBlockFormat()
{
    if (!m_paraDirty)
        return;
    m_paraDirty = false;
    m_builder.setBlockFormat(m_formats.blockFormatId(state().para));
}

void RtfParser::appendBytes(QByteArrayView bytes)
{
    if (state().chars.hidden)
        return;
    QString &run = textRun();
    if (m_highSurrogate != 0) {
        run.append(QChar(QChar::ReplacementCharacter));
        m_highSurrogate = 0;
    }
    m_decoder.decode(bytes, run);
}

void RtfParser::appendByte(uchar byte)
{
    if (state().chars.hidden)
        return;
    QString &run = textRun();
    if (m_highSurrogate != 0) {
        run.append(QChar(QChar::ReplacementCharacter));
        m_highSurrogate = 0;
    }
    m_decoder.decode(byte, run);
}

void RtfParser::appendUnicode(int parameter)
{
    // \uN is a signed 16-bit number; some writers put larger code points in it directly.
    const int value = parameter < 0 ? parameter + 0x10000 : parameter;
    const Destination destination = state().destination;
    if (destination == Destination::FontTable) {
        if (value >= 0 && value <= 0xFFFF)
            fontNameUnicode(char16_t(value));
        return;
    }
    if (destination != Destination::Text || state().chars.hidden || value < 0 || value > 0x10FFFF)
        return;
    m_decoder.flush(textRun());
    if (value > 0xFFFF) {
        appendCodeUnit(QChar::highSurrogate(char32_t(value)));
        appendCodeUnit(QChar::lowSurrogate(char32_t(value)));
        return;
    }
    appendCodeUnit(char16_t(value));
}

void RtfParser::appendCodeUnit(char16_t unit)
{
    QString &run = textRun();
    if (QChar::isLowSurrogate(unit)) {
        if (m_highSurrogate != 0) {
            run.append(QChar(m_highSurrogate));
            run.append(QChar(unit));
            m_highSurrogate = 0;
        } else {
            run.append(QChar(QChar::ReplacementCharacter));
        }
        return;
    }
    if (m_highSurrogate != 0) {
        run.append(QChar(QChar::ReplacementCharacter));
        m_highSurrogate = 0;
    }
    if (QChar::isHighSurrogate(unit)) {
        m_highSurrogate = unit;
        return;
    }
    // Controls written as \uN are text (form feed, escape...); NUL is never text, and a line
    // feed or carriage return would end the paragraph inside the document.
    if (unit == 0 || unit == u'\n' || unit == u'\r')
        return;
    // Characters the document would take for structure.
    if (unit == QChar::ParagraphSeparator) {
        run.append(QChar(QChar::LineSeparator));
        return;
    }
    if (unit == 0xFDD0 || unit == 0xFDD1 || unit == 0xFFFE || unit == 0xFFFF)
        return;
    run.append(QChar(unit));
}

// Acts only on visible body text. The decoder is flushed first so earlier bytes come before the
// character, and a dangling high surrogate is replaced by U+FFFD.
void RtfParser::appendSpecial(char16_t character)
{
    if (state().destination != Destination::Text || state().chars.hidden)
        return;
    QString &run = textRun();
    m_decoder.flush(run);
    if (m_highSurrogate != 0) {
        run.append(QChar(QChar::ReplacementCharacter));
        m_highSurrogate = 0;
    }
    run.append(QChar(character));
}

// Returns early when nothing is pending, so a paragraph end does not call textRun and switch
// format when there is no text.
void RtfParser::settleText()
{
    if (m_highSurrogate == 0 && !m_decoder.hasPending())
        return;
    QString &run = textRun();
    m_decoder.flush(run);
    if (m_highSurrogate != 0) {
        run.append(QChar(QChar::ReplacementCharacter));
        m_highSurrogate = 0;
    }
}

// A code page from \ansicpg, \mac, \pc or \pca takes precedence over the one passed to the
// constructor.
int RtfParser::documentCodePage() const
{
    return m_ansiCodePage > 0 ? m_ansiCodePage : m_defaultCodePage;
}

// A font's \cpg takes precedence over its \fcharset. A charset the mapping turns into 0, an
// unknown font number, or a font with neither value falls back to the document code page.
int RtfParser::codePageForFont(int fontNumber) const
{
    const auto font = m_fonts.constFind(fontNumber);
    if (font != m_fonts.cend()) {
        if (font->codePage > 0)
            return font->codePage;
        if (font->charset >= 0) {
            if (const int codePage = RtfCharset::codePageForCharset(font->charset))
                return codePage;
        }
    }
    return documentCodePage();
}
