/*
 * Builds one benchmark document as RTF, as HTML or as both, from a single seeded random stream, so
 * the two encodings carry the same paragraphs, runs and formatting. A fixed-seed xorshift
 * generator picks each paragraph's alignment and spacing and each run's font, size, styles, colour
 * and words. Every draw is made whether or not an encoding is enabled, so the content is the same
 * whichever of withRtf and withHtml are set. RTF text is converted to code page 1251 and written
 * with \'hh escapes above 0x7F; HTML text is escaped and written as UTF-8.
 */
#include "richtext_corpus.h"

#include "platform/codepage.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

// Small deterministic generator (xorshift): the corpus must not change between runs.
class Random
{
public:
    // A zero seed would keep the state at zero and return zero forever; the seed used below is
    // non-zero.
    explicit Random(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t next()
    {
        // Shifts of 13, 17 and 5, in this order, form the 32-bit xorshift step; unsigned
        // arithmetic makes the left shifts wrap with defined results.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Returns a value in [0, n) by modulo; n must be positive, since zero would divide by zero.
    int below(int n) { return int(next() % std::uint32_t(n)); }
    // True for 30 of the 100 values of below(100) when percent is 30 (0 through 29).
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint32_t m_state;
};

// appendRtfText converts these words through code page 1251, so each letter must exist in that
// code page.
const std::array<const char16_t *, 12> CyrillicWords = {u"привет", u"документ", u"шифрование", u"пароль",
                                                        u"текст",  u"строка",   u"редактор",   u"карта",
                                                        u"группа", u"стиль",    u"жёлтый",     u"Съешь"};
const std::array<const char *, 12> LatinWords = {"lorem", "ipsum",       "dolor",      "sit",
                                                 "amet",  "consectetur", "adipiscing", "elit",
                                                 "sed",   "eiusmod",     "tempor",     "labore"};

struct Font
{
    const char *name;
    int charset;
};
// The index in this array is the RTF \fN number. Cyrillic runs draw only fonts 0 and 1 (charset
// 204); Courier New, with charset 0, is used only by Latin runs.
const std::array<Font, 3> Fonts = {{{"Calibri", 204}, {"Times New Roman", 204}, {"Courier New", 0}}};

struct Rgb
{
    int r, g, b;
};
// The RTF colour table starts with an empty automatic entry, so colour number c in a run means
// Colors[c - 1].
const std::array<Rgb, 5> Colors = {{{255, 0, 0}, {0, 112, 192}, {0, 128, 0}, {128, 0, 128}, {255, 192, 0}}};
// In points; RTF \fs takes half-points, so the RTF writer doubles them.
const std::array<int, 4> Sizes = {10, 11, 12, 14};

// Formats as lowercase hex, e.g. {0, 112, 192} gives "#0070c0"; eight bytes hold the '#', six
// digits and the terminating NUL.
QByteArray htmlColor(const Rgb &c)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
    return QByteArray(buffer);
}

// Bytes below 0x80 are copied as they are; others become \' plus two lowercase hex digits, e.g.
// 'п' is 0xEF in code page 1251 and is written as \'ef.
void appendRtfText(QByteArray &rtf, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray bytes = CodePage::fromUnicode(text, 1251);
    for (const char c : bytes) {
        const auto b = uchar(c);
        if (b < 0x80) {
            rtf.append(c);
        } else {
            rtf.append("\\'");
            rtf.append(hex[b >> 4]);
            rtf.append(hex[b & 15]);
        }
    }
}

} // namespace

RichTextCorpus makeRichTextCorpus(int paragraphs, bool withRtf, bool withHtml, int headingEvery)
{
    RichTextCorpus corpus;
    // Fixed seed: changing it changes every generated document and makes earlier results
    // incomparable.
    Random random(20240514);
    if (withRtf) {
        // Reserves about 220 bytes per paragraph plus room for the header, to avoid repeated
        // growth.
        corpus.rtf.reserve(qsizetype(paragraphs) * 220 + 1024);
        corpus.rtf.append("{\\rtf1\\ansi\\ansicpg1251\\deff0\\nouicompat\\deflang1049{\\fonttbl");
        for (int f = 0; f < int(Fonts.size()); ++f)
            corpus.rtf.append(QByteArray("{\\f") + QByteArray::number(f) + "\\fnil\\fcharset" +
                              QByteArray::number(Fonts[f].charset) + ' ' + Fonts[f].name + ";}");
        // The lone ';' right after \colortbl is the empty entry 0 that run colour numbers skip.
        corpus.rtf.append("}\r\n{\\colortbl ;");
        for (const Rgb &c : Colors)
            corpus.rtf.append("\\red" + QByteArray::number(c.r) + "\\green" + QByteArray::number(c.g) +
                              "\\blue" + QByteArray::number(c.b) + ';');
        corpus.rtf.append("}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n");
    }
    if (withHtml) {
        corpus.html.reserve(qsizetype(paragraphs) * 600 + 1024);
        corpus.html.append("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\"><html><head>"
                           "<meta charset=\"utf-8\"></head><body>\n");
    }

    // Indexed by the drawn alignment 0 to 3; 0 writes nothing and leaves the default left
    // alignment.
    static const char *const rtfAlign[] = {"", "\\qc", "\\qr", "\\qj"};
    static const char *const htmlAlign[] = {"", " align=\"center\"", " align=\"right\"",
                                            " align=\"justify\""};
    for (int p = 0; p < paragraphs; ++p) {
        // Headings go before paragraphs 0, headingEvery, 2 × headingEvery and so on, numbered from
        // 1: with headingEvery 50, paragraph 100 gets "Раздел 3 section".
        if (headingEvery > 0 && p % headingEvery == 0) {
            const QString heading = QStringLiteral("Раздел %1 section").arg(p / headingEvery + 1);
            if (withRtf) {
                corpus.rtf.append("\\pard\\sa195 {\\f0\\fs32\\b ");
                appendRtfText(corpus.rtf, heading);
                corpus.rtf.append("}\\par\r\n");
            }
            if (withHtml)
                corpus.html.append(
                    "<p style=\"margin-top:0px; margin-bottom:13px;\"><span style=\"font-family:'Calibri'; "
                    "font-size:16pt; font-weight:700;\">" +
                    heading.toHtmlEscaped().toUtf8() + "</span></p>\n");
        }
        // 80 % of paragraphs keep alignment 0; the rest get 1, 2 or 3 with equal odds.
        const int align = random.chance(80) ? 0 : 1 + random.below(3);
        // 195 twips at 15 twips per pixel is 13 px; the HTML side writes spaceAfter / 15, i.e. 13
        // or 0.
        const int spaceAfter = random.chance(50) ? 195 : 0; // 13 px
        if (withRtf) {
            corpus.rtf.append("\\pard");
            corpus.rtf.append(rtfAlign[align]);
            if (spaceAfter)
                corpus.rtf.append("\\sa195");
            corpus.rtf.append(' ');
        }
        if (withHtml) {
            corpus.html.append("<p");
            corpus.html.append(htmlAlign[align]);
            corpus.html.append(" style=\"margin-top:0px; margin-bottom:" +
                               QByteArray::number(spaceAfter / 15.0, 'g', 6) + "px;\">");
        }
        // Two to four runs per paragraph, each of two to four words (below(3) gives 0 to 2).
        const int runs = 2 + random.below(3);
        for (int r = 0; r < runs; ++r) {
            const bool cyrillic = random.chance(60);
            // Cyrillic runs take a font from the first two only, both of which declare charset
            // 204.
            const int fontIndex = cyrillic ? random.below(2) : random.below(int(Fonts.size()));
            const int size = Sizes[size_t(random.below(int(Sizes.size())))];
            const bool bold = random.chance(30);
            const bool italic = random.chance(20);
            const bool underline = random.chance(10);
            // 0 means no colour; otherwise 1 to 5, which is the \cfN number and one more than the
            // Colors index.
            const int color = random.chance(30) ? 1 + random.below(int(Colors.size())) : 0;
            QString text;
            const int words = 2 + random.below(3);
            for (int w = 0; w < words; ++w) {
                if (!text.isEmpty())
                    text.append(u' ');
                if (cyrillic)
                    text.append(
                        QString::fromUtf16(CyrillicWords[size_t(random.below(int(CyrillicWords.size())))]));
                else
                    text.append(QLatin1StringView(LatinWords[size_t(random.below(int(LatinWords.size())))]));
            }
            // Runs are separated by one space, with none after the last run.
            if (r + 1 < runs)
                text.append(u' ');

            if (withRtf) {
                // For example size 11 is written as \fs22.
                corpus.rtf.append("{\\f" + QByteArray::number(fontIndex) + "\\fs" +
                                  QByteArray::number(size * 2));
                if (bold)
                    corpus.rtf.append("\\b");
                if (italic)
                    corpus.rtf.append("\\i");
                if (underline)
                    corpus.rtf.append("\\ul");
                if (color)
                    corpus.rtf.append("\\cf" + QByteArray::number(color));
                // The space ends the last control word, so it is not read as part of the text.
                corpus.rtf.append(' ');
                appendRtfText(corpus.rtf, text);
                corpus.rtf.append('}');
            }
            if (withHtml) {
                corpus.html.append("<span style=\"font-family:'");
                corpus.html.append(Fonts[size_t(fontIndex)].name);
                corpus.html.append("'; font-size:" + QByteArray::number(size) + "pt;");
                if (bold)
                    corpus.html.append(" font-weight:700;");
                if (italic)
                    corpus.html.append(" font-style:italic;");
                if (underline)
                    corpus.html.append(" text-decoration: underline;");
                if (color) {
                    corpus.html.append(" color:" + htmlColor(Colors[size_t(color - 1)]) + ';');
                }
                corpus.html.append("\">");
                corpus.html.append(text.toHtmlEscaped().toUtf8());
                corpus.html.append("</span>");
            }
        }
        if (withRtf)
            corpus.rtf.append("\\par\r\n");
        if (withHtml)
            corpus.html.append("</p>\n");
    }
    if (withRtf)
        corpus.rtf.append("}\r\n");
    if (withHtml)
        corpus.html.append("</body></html>\n");
    return corpus;
}
