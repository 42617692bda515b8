/*
 * Tests the RTF reader end to end. Each slot passes RTF bytes, taken either from fixture files in
 * the test data folder or from inline literals, to readRtf through load, and then inspects the
 * resulting QTextDocument. Data-driven slots pair a _data table with a body that fetches one row.
 * Text checks compare block texts; format checks find an anchor string and read one property from
 * its character or block format. initTestCase sets the ANSI code page to 1251 before any slot
 * runs, and rows with Cyrillic bytes, charset 1 or a default code page of 0 rely on that setting.
 */
#include "platform/codepage.h"
#include "richtext/rich_text_format.h"
#include "richtext/rtf_reader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Reads a named fixture from the rtf folder under the compiled-in test data path. If the file is
// absent, qFatal aborts the whole test process instead of failing only the current row.
QByteArray fixture(const QString &name)
{
    // The path is joined by adjacent string literal concatenation, so QUORVEL_TEST_DATA has to
    // expand to a plain string literal for this to compile.
    QFile file(QStringLiteral(QUORVEL_TEST_DATA "/rtf/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Lists the text of each block in document order. An empty document still yields one empty string,
// as the "empty document" row expects.
QStringList blockTexts(const QTextDocument &document)
{
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    return texts;
}

// The character format of the first character of the first occurrence of anchor.
QTextCharFormat formatAt(QTextDocument &document, const QString &anchor)
{
    // QTextCursor::charFormat reports the character just before the cursor, so the cursor is set
    // one past the match start. For example, a match starting at 5 puts the cursor at 6, which
    // reads character 5, the anchor's first character.
    const QTextCursor found = document.find(anchor);
    // With no match, an empty format is returned and every property reads as absent. Callers first
    // check find separately, so a missing anchor fails on its own message rather than on a
    // misleading comparison.
    if (found.isNull())
        return {};
    QTextCursor cursor(&document);
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

QTextBlockFormat blockFormatAt(QTextDocument &document, const QString &anchor)
{
    const QTextCursor found = document.find(anchor);
    // found.block() follows the cursor position, which is the end of the selection. For an anchor
    // inside one paragraph, that is the paragraph the anchor sits in.
    return found.isNull() ? QTextBlockFormat() : found.block().blockFormat();
}

// A brush travels as its colour, "no brush" as an invalid QVariant.
QVariant propertyValue(const QTextFormat &format, int property)
{
    // Brushes are compared by colour only. Both an unset brush and an explicit Qt::NoBrush come
    // back from brushProperty as NoBrush and map to an invalid QVariant, so the "none" rows accept
    // either.
    if (property == QTextFormat::ForegroundBrush || property == QTextFormat::BackgroundBrush) {
        const QBrush brush = format.brushProperty(property);
        return brush.style() == Qt::NoBrush ? QVariant() : QVariant(brush.color());
    }
    // Any other property that is unset also returns an invalid QVariant, which is what the "none"
    // rows compare against.
    return format.property(property);
}

// Keeps the document and the read result together. The document is held through unique_ptr because
// a QObject can be neither copied nor moved, and this lets load return a Loaded by value.
struct Loaded
{
    std::unique_ptr<QTextDocument> document = std::make_unique<QTextDocument>();
    RtfReadResult result;
};

// Reads into a fresh, empty document. Most callers use the default options; only codePageChoice
// sets defaultCodePage.
Loaded load(const QByteArray &rtf, const RtfReadOptions &options = {})
{
    Loaded loaded;
    loaded.result = readRtf(rtf, *loaded.document, options);
    return loaded;
}

// Builds depth nested groups: the outer \rtf1 group plus depth - 1 inner ones, closed by depth
// braces. With 1025, that is 1 + 1024 opening and 1025 closing braces, so the input is balanced
// and can fail only on its depth.
QByteArray deepNesting(int depth)
{
    return "{\\rtf1 " + QByteArray(depth - 1, '{') + "x" + QByteArray(depth, '}');
}

// The character that \line and line breaks inside a paragraph become in block text.
constexpr char16_t LineSeparator = 0x2028;
// The character that marks each inline picture in block text.
constexpr char16_t ObjectReplacement = 0xFFFC;

} // namespace

// QTest runs initTestCase once, then each slot in declaration order. A slot with a _data companion
// runs once for each row that companion adds.
class TestRtfReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void fixtureText_data();
    void fixtureText();
    void charFormat_data();
    void charFormat();
    void blockFormat_data();
    void blockFormat();
    void paragraphDirection_data();
    void paragraphDirection();
    void inlineText_data();
    void inlineText();
    void codePageChoice_data();
    void codePageChoice();
    void pictures();
    void everyPictureIsKept();
    void replacesContentAndKeepsUndoSetting();
    void damagedInput_data();
    void damagedInput();
    void everyTruncationFails_data();
    void everyTruncationFails();
    void looksLikeRtf_data();
    void looksLikeRtf();
    void fontNameMixesBytesAndUnicode();
};

// Runs before the first test slot, so the code page set here holds for every row below.
void TestRtfReader::initTestCase()
{
    // The ANSI code page is a setting; charset 1 and the default code page follow it.
    CodePage::setAnsi(1251);
}

void TestRtfReader::fixtureText_data()
{
    // Each row names a fixture and lists the text of every block it should produce, in order.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("blocks");

    const QString lsep(QChar{LineSeparator});
    const QString obj(QChar{ObjectReplacement});
    QTest::newRow("wordpad") << u"wordpad_cyrillic.rtf"_s
                             << QStringList{u"Привет, мир!"_s,     u"Красный жёлтый синий"_s,
                                            u"Centered English"_s, u"№5 и €"_s,
                                            u"зачёркнутый"_s,      u"Indented"_s};
    // List markers come through as ordinary text followed by a tab, so each bullet or number is
    // part of its block's text.
    QTest::newRow("lists") << u"lists.rtf"_s
                           << QStringList{u"Bullets:"_s, u"·\tпервый"_s, u"·\tвторой"_s,    u"Numbers:"_s,
                                          u"1.\tone"_s,  u"2.\ttwo"_s,   u"a)\tWord item"_s};
    QTest::newRow("word") << u"word_stylesheet_unicode.rtf"_s
                          << QStringList{u"Hello Привет 中文 and 😀"_s,
                                         u"Centered red"_s + lsep + u"second line\tafter tab — “q”"_s,
                                         u"·\tList item"_s, u"example half Кириллица"_s};
    QTest::newRow("libreoffice") << u"libreoffice.rtf"_s
                                 << QStringList{u"Heading text"_s,
                                                u"Bold and italic and red and shaded and highlighted"_s,
                                                u"Привет мир gone"_s, u"underlined dotted wave"_s};
    QTest::newRow("pandoc") << u"pandoc.rtf"_s
                            << QStringList{u"Title"_s,
                                           u"Some emphasis and strong text with “quotes” and При."_s,
                                           u"•\tItem one"_s,
                                           u"•\tItem two"_s,
                                           u"int x = 1;"_s + lsep + u"return x;"_s,
                                           u"A link here."_s,
                                           u"2 and 3 and old"_s};
    // Table rows are compared as blocks whose cells are separated by tabs. A line break inside a
    // cell keeps U+2028 within that row's block.
    QTest::newRow("table") << u"with_table.rtf"_s << QStringList{u"Before"_s,
                                                                 u"Name\tValue\tNote"_s,
                                                                 u"Alpha\t1\t"_s,
                                                                 u"Beta\t2\tx"_s,
                                                                 u"Multi"_s + lsep + u"line\tGamma"_s,
                                                                 u"After"_s};
    // Four pictures across four blocks, each adding one U+FFFC to its block's text. The pictures
    // slot below checks the same file's image formats.
    QTest::newRow("pictures") << u"with_png.rtf"_s
                              // Pictures we cannot show are kept as they came, not skipped.
                              << QStringList{u"Picture: "_s + obj + u" end"_s, obj,
                                             obj + u"Metafile skipped"_s, obj + u" broken PNG skipped"_s};
    // Text in several double-byte code pages, each decoded through the charset of its own font.
    QTest::newRow("double-byte") << u"japanese_dbcs.rtf"_s
                                 << QStringList{u"こんにちはソ ソ ｱ"_s, u"中文"_s, u"한국"_s, u"x"_s};
}

void TestRtfReader::fixtureText()
{
    QFETCH(QString, file);
    QFETCH(QStringList, blocks);
    // Failure of a fixture read prints the reader's error as the failure message.
    const Loaded loaded = load(fixture(file));
    QVERIFY2(loaded.result.ok, qPrintable(loaded.result.error));
    // A successful read also leaves the error text empty, so success never carries a message.
    QVERIFY(loaded.result.error.isEmpty());
    QCOMPARE(blockTexts(*loaded.document), blocks);
}

// Each row names a document, an anchor, a QTextFormat property id and the value expected at the
// anchor's first character.
void TestRtfReader::charFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<int>("property");
    QTest::addColumn<QVariant>("expected");

    const int weight = QTextFormat::FontWeight;
    const int italic = QTextFormat::FontItalic;
    const int underline = QTextFormat::TextUnderlineStyle;
    const int strike = QTextFormat::FontStrikeOut;
    const int size = QTextFormat::FontPointSize;
    const int families = QTextFormat::FontFamilies;
    const int fg = QTextFormat::ForegroundBrush;
    const int bg = QTextFormat::BackgroundBrush;
    // A custom property that keeps the RTF charset number of the font in use. It is absent when
    // the document names no charset, as in the pandoc row.
    const int charset = RichTextFormat::CharsetProperty;
    const int valign = QTextFormat::TextVerticalAlignment;
    // An invalid QVariant: the property is unset, or for brushes, there is no brush.
    const QVariant none;
    // FontFamilies is stored as a list, so a single family is compared as a one-element
    // QStringList.
    auto family = [](const QString &name) { return QVariant(QStringList{name}); };

    // Bold comes through as weight 700, while plain text has no weight property at all rather than
    // an explicit normal weight.
    QTest::newRow("wordpad bold run") << u"wordpad_cyrillic.rtf"_s << u"мир"_s << weight << QVariant(700);
    QTest::newRow("wordpad plain run") << u"wordpad_cyrillic.rtf"_s << u"Привет"_s << weight << none;
    QTest::newRow("wordpad family") << u"wordpad_cyrillic.rtf"_s << u"Привет"_s << families
                                    << family(u"Calibri"_s);
    QTest::newRow("wordpad charset 204")
        << u"wordpad_cyrillic.rtf"_s << u"Привет"_s << charset << QVariant(204);
    QTest::newRow("wordpad size") << u"wordpad_cyrillic.rtf"_s << u"Привет"_s << size << QVariant(11.0);
    // Point sizes keep their half points: 11.5 is expected here, not a value rounded to a whole
    // point.
    QTest::newRow("wordpad half point")
        << u"wordpad_cyrillic.rtf"_s << u"Indented"_s << size << QVariant(11.5);
    QTest::newRow("wordpad automatic colour") << u"wordpad_cyrillic.rtf"_s << u"Привет"_s << fg << none;
    QTest::newRow("wordpad red") << u"wordpad_cyrillic.rtf"_s << u"Красный"_s << fg
                                 << QVariant(QColor(255, 0, 0));
    // Because of the leading space, formatAt reads that space rather than the coloured word, so
    // the row checks the format after the colour switch.
    QTest::newRow("wordpad cf0 is automatic") << u"wordpad_cyrillic.rtf"_s << u" жёлтый"_s << fg << none;
    QTest::newRow("wordpad highlight")
        << u"wordpad_cyrillic.rtf"_s << u"жёлтый"_s << bg << QVariant(QColor(255, 255, 0));
    // Again the leading space is the checked character, here checking that the highlight has
    // ended.
    QTest::newRow("wordpad highlight0") << u"wordpad_cyrillic.rtf"_s << u" синий"_s << bg << none;
    QTest::newRow("wordpad blue") << u"wordpad_cyrillic.rtf"_s << u"синий"_s << fg
                                  << QVariant(QColor(0, 77, 187));
    QTest::newRow("wordpad underline") << u"wordpad_cyrillic.rtf"_s << u"синий"_s << underline
                                       << QVariant(int(QTextCharFormat::SingleUnderline));
    QTest::newRow("wordpad italic") << u"wordpad_cyrillic.rtf"_s << u"Centered"_s << italic << QVariant(true);
    QTest::newRow("wordpad charset 0")
        << u"wordpad_cyrillic.rtf"_s << u"Centered"_s << charset << QVariant(0);
    QTest::newRow("wordpad strike") << u"wordpad_cyrillic.rtf"_s << u"зачёркнутый"_s << strike
                                    << QVariant(true);

    QTest::newRow("lists symbol bullet") << u"lists.rtf"_s << u"·"_s << families << family(u"Symbol"_s);
    QTest::newRow("lists symbol charset") << u"lists.rtf"_s << u"·"_s << charset << QVariant(2);

    QTest::newRow("word bold") << u"word_stylesheet_unicode.rtf"_s << u"Hello"_s << weight << QVariant(700);
    QTest::newRow("word plain") << u"word_stylesheet_unicode.rtf"_s << u"Привет"_s << weight << none;
    QTest::newRow("word theme font") << u"word_stylesheet_unicode.rtf"_s << u"Привет"_s << families
                                     << family(u"Calibri"_s);
    QTest::newRow("word red") << u"word_stylesheet_unicode.rtf"_s << u"Centered"_s << fg
                              << QVariant(QColor(255, 0, 0));
    QTest::newRow("word italic") << u"word_stylesheet_unicode.rtf"_s << u"Centered"_s << italic
                                 << QVariant(true);
    QTest::newRow("word link colour")
        << u"word_stylesheet_unicode.rtf"_s << u"example"_s << fg << QVariant(QColor(0, 0, 255));
    QTest::newRow("word link underline") << u"word_stylesheet_unicode.rtf"_s << u"example"_s << underline
                                         << QVariant(int(QTextCharFormat::SingleUnderline));
    QTest::newRow("word half points")
        << u"word_stylesheet_unicode.rtf"_s << u"half"_s << size << QVariant(15.5);
    QTest::newRow("word cyrillic font")
        << u"word_stylesheet_unicode.rtf"_s << u"Кириллица"_s << families << family(u"Times New Roman Cyr"_s);
    QTest::newRow("word cyrillic charset")
        << u"word_stylesheet_unicode.rtf"_s << u"Кириллица"_s << charset << QVariant(204);

    QTest::newRow("lo heading font") << u"libreoffice.rtf"_s << u"Heading"_s << families
                                     << family(u"Liberation Sans"_s);
    QTest::newRow("lo heading size") << u"libreoffice.rtf"_s << u"Heading"_s << size << QVariant(14.0);
    QTest::newRow("lo bold") << u"libreoffice.rtf"_s << u"Bold"_s << weight << QVariant(700);
    QTest::newRow("lo italic") << u"libreoffice.rtf"_s << u"italic"_s << italic << QVariant(true);
    QTest::newRow("lo red") << u"libreoffice.rtf"_s << u"red"_s << fg << QVariant(QColor(255, 0, 0));
    QTest::newRow("lo chcbpat") << u"libreoffice.rtf"_s << u"shaded"_s << bg << QVariant(QColor(255, 255, 0));
    QTest::newRow("lo highlight") << u"libreoffice.rtf"_s << u"highlighted"_s << bg
                                  << QVariant(QColor(0, 128, 0));
    QTest::newRow("lo unicode charset") << u"libreoffice.rtf"_s << u"Привет"_s << charset << QVariant(204);
    QTest::newRow("lo strike") << u"libreoffice.rtf"_s << u"gone"_s << strike << QVariant(true);
    QTest::newRow("lo dotted") << u"libreoffice.rtf"_s << u"dotted"_s << underline
                               << QVariant(int(QTextCharFormat::DotLine));
    QTest::newRow("lo wave") << u"libreoffice.rtf"_s << u"wave"_s << underline
                             << QVariant(int(QTextCharFormat::WaveUnderline));
    QTest::newRow("lo size") << u"libreoffice.rtf"_s << u"wave"_s << size << QVariant(10.0);

    QTest::newRow("pandoc title") << u"pandoc.rtf"_s << u"Title"_s << size << QVariant(18.0);
    QTest::newRow("pandoc no charset") << u"pandoc.rtf"_s << u"Title"_s << charset << none;
    QTest::newRow("pandoc family") << u"pandoc.rtf"_s << u"Some"_s << families << family(u"Helvetica"_s);
    QTest::newRow("pandoc emphasis") << u"pandoc.rtf"_s << u"emphasis"_s << italic << QVariant(true);
    // The space after the emphasised words checks that closing their group restored the italic
    // state from before it.
    QTest::newRow("pandoc group restores") << u"pandoc.rtf"_s << u" and strong"_s << italic << none;
    QTest::newRow("pandoc code font") << u"pandoc.rtf"_s << u"return"_s << families << family(u"Courier"_s);
    QTest::newRow("pandoc link") << u"pandoc.rtf"_s << u"link"_s << underline
                                 << QVariant(int(QTextCharFormat::SingleUnderline));
    QTest::newRow("pandoc super") << u"pandoc.rtf"_s << u"2 and"_s << valign
                                  << QVariant(int(QTextCharFormat::AlignSuperScript));
    QTest::newRow("pandoc sub") << u"pandoc.rtf"_s << u"3"_s << valign
                                << QVariant(int(QTextCharFormat::AlignSubScript));

    QTest::newRow("table header bold") << u"with_table.rtf"_s << u"Note"_s << weight << QVariant(700);

    // Inline documents (the "file" column holds the RTF itself).
    const QString colors =
        uR"({\rtf1{\colortbl\red0\green0\blue255;\red255\green0\blue0;;}\cf0 a\cf1 b\cf2 c\cf9 d)"
        uR"(\cf0\cb1 e\cb0 f\highlight2 g\chcbpat1 h\plain\b i\plain j})"_s;
    QTest::newRow("cf0 is automatic") << colors << u"a"_s << fg << none;
    QTest::newRow("cf1") << colors << u"b"_s << fg << QVariant(QColor(255, 0, 0));
    QTest::newRow("empty entry is automatic") << colors << u"c"_s << fg << none;
    QTest::newRow("index past the table") << colors << u"d"_s << fg << none;
    QTest::newRow("cb") << colors << u"e"_s << bg << QVariant(QColor(255, 0, 0));
    QTest::newRow("cb0 is none") << colors << u"f"_s << bg << none;
    QTest::newRow("highlight of an empty entry") << colors << u"g"_s << bg << none;
    QTest::newRow("chcbpat") << colors << u"h"_s << bg << QVariant(QColor(255, 0, 0));
    // \plain resets the character formatting to the document defaults, which removes the
    // background set by \chcbpat before it.
    QTest::newRow("plain clears background") << colors << u"i"_s << bg << none;
    QTest::newRow("plain clears bold") << colors << u"j"_s << weight << none;
    // After \plain, the size falls back to 12 points even though the document never states \fs.
    QTest::newRow("default size") << colors << u"j"_s << size << QVariant(12.0);
    // The family name itself is decoded through its font's double-byte charset.
    QTest::newRow("dbcs font name") << u"japanese_dbcs.rtf"_s << u"x"_s << families
                                    << family(u"ＭＳ ゴシック"_s);
}

void TestRtfReader::charFormat()
{
    QFETCH(QString, file);
    QFETCH(QString, anchor);
    QFETCH(int, property);
    QFETCH(QVariant, expected);
    // A file column that starts with an opening brace is inline RTF. Its literal is plain ASCII,
    // so toLatin1 gives its bytes unchanged.
    Loaded loaded = load(file.startsWith(u'{') ? file.toLatin1() : fixture(file));
    QVERIFY2(loaded.result.ok, qPrintable(loaded.result.error));
    // The anchor must exist before its format is compared, so a missing anchor fails with the
    // anchor as its message.
    QVERIFY2(!loaded.document->find(anchor).isNull(), qPrintable(anchor));
    QCOMPARE(propertyValue(formatAt(*loaded.document, anchor), property), expected);
}

void TestRtfReader::blockFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<int>("property");
    QTest::addColumn<QVariant>("expected");

    // Aliases for the QTextFormat block property ids that the rows use.
    const int alignment = QTextFormat::BlockAlignment;
    const int left = QTextFormat::BlockLeftMargin;
    const int right = QTextFormat::BlockRightMargin;
    const int indent = QTextFormat::TextIndent;
    const int top = QTextFormat::BlockTopMargin;
    const int bottom = QTextFormat::BlockBottomMargin;
    const int lineHeight = QTextFormat::LineHeight;
    const int lineHeightType = QTextFormat::LineHeightType;
    const QVariant none;

    // Lengths: twips / 15 = pixels at 96 dpi.
    QTest::newRow("wordpad left aligned") << u"wordpad_cyrillic.rtf"_s << u"Привет"_s << alignment << none;
    QTest::newRow("wordpad centred") << u"wordpad_cyrillic.rtf"_s << u"Centered"_s << alignment
                                     << QVariant(int(Qt::AlignHCenter));
    // 200 twips / 15 gives 13.33 px of space below the paragraph.
    QTest::newRow("wordpad space after")
        << u"wordpad_cyrillic.rtf"_s << u"Привет"_s << bottom << QVariant(200 / 15.0);
    // Proportional line height is a percentage, so 115 means 115 % of the normal line spacing.
    QTest::newRow("wordpad line spacing")
        << u"wordpad_cyrillic.rtf"_s << u"Привет"_s << lineHeight << QVariant(115.0);
    QTest::newRow("wordpad line spacing type") << u"wordpad_cyrillic.rtf"_s << u"Привет"_s << lineHeightType
                                               << QVariant(int(QTextBlockFormat::ProportionalHeight));
    // 48 px is 720 twips; the right indent of 24 px below is 360 twips.
    QTest::newRow("wordpad left indent")
        << u"wordpad_cyrillic.rtf"_s << u"Indented"_s << left << QVariant(48.0);
    QTest::newRow("wordpad right indent")
        << u"wordpad_cyrillic.rtf"_s << u"Indented"_s << right << QVariant(24.0);
    // A negative first-line indent gives a hanging first line: -24 px is -360 twips.
    QTest::newRow("wordpad first line")
        << u"wordpad_cyrillic.rtf"_s << u"Indented"_s << indent << QVariant(-24.0);
    QTest::newRow("lists hanging indent") << u"lists.rtf"_s << u"второй"_s << indent << QVariant(-24.0);
    // After \pard, the left margin is not set at all, rather than set to zero.
    QTest::newRow("lists pard resets") << u"lists.rtf"_s << u"Numbers"_s << left << none;
    QTest::newRow("word centred") << u"word_stylesheet_unicode.rtf"_s << u"Centered"_s << alignment
                                  << QVariant(int(Qt::AlignHCenter));
    QTest::newRow("word list indent")
        << u"word_stylesheet_unicode.rtf"_s << u"List item"_s << left << QVariant(48.0);
    QTest::newRow("lo heading centred")
        << u"libreoffice.rtf"_s << u"Heading"_s << alignment << QVariant(int(Qt::AlignHCenter));
    QTest::newRow("lo space before") << u"libreoffice.rtf"_s << u"Heading"_s << top << QVariant(16.0);
    QTest::newRow("lo right aligned")
        << u"libreoffice.rtf"_s << u"Привет"_s << alignment << QVariant(int(Qt::AlignRight));
    // 1134 twips / 15 gives 75.6 px.
    QTest::newRow("lo indent") << u"libreoffice.rtf"_s << u"underlined"_s << left << QVariant(1134 / 15.0);
    QTest::newRow("pandoc format at par") << u"pandoc.rtf"_s << u"Item two"_s << bottom << QVariant(12.0);
    QTest::newRow("pandoc justify none") << u"pandoc.rtf"_s << u"Some"_s << alignment << none;
}

void TestRtfReader::blockFormat()
{
    QFETCH(QString, file);
    QFETCH(QString, anchor);
    QFETCH(int, property);
    QFETCH(QVariant, expected);
    // Block format rows always come from fixture files; unlike charFormat, no inline RTF is
    // accepted here.
    Loaded loaded = load(fixture(file));
    QVERIFY2(loaded.result.ok, qPrintable(loaded.result.error));
    QVERIFY2(!loaded.document->find(anchor).isNull(), qPrintable(anchor));
    QCOMPARE(propertyValue(blockFormatAt(*loaded.document, anchor), property), expected);
}

// Every paragraph gets an explicit direction: the one it states, left to right otherwise.
// One letter per paragraph: L left to right, R right to left.
void TestRtfReader::paragraphDirection_data()
{
    // Each row is inline RTF and a string with one letter per paragraph.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none stated") << QByteArray("{\\rtf1\\ansi one\\par two}") << u"LL"_s;
    QTest::newRow("rtl then pard") << QByteArray("{\\rtf1\\ansi \\rtlpar one\\par\\pard two}") << u"RL"_s;
    // Direction is a paragraph property that \par does not reset, so it carries over until \pard
    // or \ltrpar.
    QTest::newRow("rtl carries to the next paragraph")
        << QByteArray("{\\rtf1\\ansi\\pard\\rtlpar one\\par two}") << u"RR"_s;
    QTest::newRow("ltr after rtl") << QByteArray(
                                          "{\\rtf1\\ansi\\pard\\rtlpar one\\par\\ltrpar two\\par three}")
                                   << u"RLL"_s;
    // Closing a group restores the direction from before the group, even across the \par inside
    // it.
    QTest::newRow("rtl in a group ends with it")
        << QByteArray("{\\rtf1\\ansi{\\rtlpar one\\par}two}") << u"RL"_s;
}

void TestRtfReader::paragraphDirection()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    Loaded loaded = load(rtf);
    QVERIFY2(loaded.result.ok, qPrintable(loaded.result.error));
    QString directions;
    for (QTextBlock block = loaded.document->begin(); block.isValid(); block = block.next()) {
        const Qt::LayoutDirection direction = block.blockFormat().layoutDirection();
        // Any block whose direction is still LayoutDirectionAuto gives '?', so a paragraph without
        // an explicit direction fails the comparison.
        directions += direction == Qt::LeftToRight ? u'L' : direction == Qt::RightToLeft ? u'R' : u'?';
    }
    QCOMPARE(directions, expected);
}

void TestRtfReader::inlineText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("blocks");

    const QString lsep(QChar{LineSeparator});
    // \~ becomes a no-break space, \- an optional hyphen that is dropped from the text, and \_ a
    // non-breaking hyphen U+2011.
    QTest::newRow("escapes") << QByteArray(R"({\rtf1 a\{b\}c\\d\~e\-f\_g})")
                             << QStringList{u"a{b}c\\d\u00A0ef\u2011g"_s};
    QTest::newRow("specials") << QByteArray(
                                     R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})")
                              << QStringList{u"—–•‘’“”"_s};
    // The last \par ends the final paragraph without adding an empty block after it.
    QTest::newRow("final par is the end mark") << QByteArray(R"({\rtf1 a\par})") << QStringList{u"a"_s};
    // Only the final \par is absorbed; an earlier \par with no text after it still makes an empty
    // paragraph.
    QTest::newRow("empty paragraph kept")
        << QByteArray(R"({\rtf1 a\par\par b\par\par})") << QStringList{u"a"_s, u""_s, u"b"_s, u""_s};
    QTest::newRow("page and sect") << QByteArray(R"({\rtf1 a\page b\sect c})")
                                   << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // A backslash followed by a newline acts as a paragraph break.
    QTest::newRow("backslash newline") << QByteArray("{\\rtf1 a\\\nb}") << QStringList{u"a"_s, u"b"_s};
    // Raw CR and LF in the input are not text and join nothing.
    QTest::newRow("line ends are not text") << QByteArray("{\\rtf1 a\r\nb\nc}") << QStringList{u"abc"_s};
    QTest::newRow("line") << QByteArray(R"({\rtf1 a\line b})") << QStringList{u"a"_s + lsep + u"b"_s};
    // Line ends and NUL padding after the final brace are accepted. Any other text there fails, as
    // the "text after the final brace" row in damagedInput shows.
    QTest::newRow("line ends and padding after the final brace")
        << QByteArray("{\\rtf1 a}\r\n\0\0", 13) << QStringList{u"a"_s};
    // Unknown control words are skipped together with their numeric parameters, including negative
    // ones.
    QTest::newRow("unknown words ignored")
        << QByteArray(R"({\rtf1 \foo a\barbaz12 b\qux-3 c})") << QStringList{u"abc"_s};
    // An unknown destination marked with \* is skipped along with its nested groups.
    QTest::newRow("ignorable destination skipped")
        << QByteArray(R"({\rtf1 a{\*\unknowndest {x}y}b})") << QStringList{u"ab"_s};
    // Without \*, an unknown destination's text is read as ordinary text.
    QTest::newRow("unknown destination read")
        << QByteArray(R"({\rtf1 a{\unknowndest b}c})") << QStringList{u"abc"_s};
    QTest::newRow("skipped destinations")
        << QByteArray(R"({\rtf1{\info{\title T}}{\header H}{\footnote F}a})") << QStringList{u"a"_s};
    // \bin4 skips exactly four raw bytes after its delimiting space, here a closing brace, an
    // opening brace, a backslash and a closing brace, so braces inside binary data do not count
    // toward nesting.
    QTest::newRow("bin skipped by count")
        << QByteArray("{\\rtf1 a{\\*\\blob \\bin4 }{\\}}b}") << QStringList{u"ab"_s};
    // Binary data outside a destination is dropped too: the three closing braces after \bin3 are
    // data, so the document's own braces stay balanced.
    QTest::newRow("bin in text ignored") << QByteArray("{\\rtf1 a\\bin3 }}}b}") << QStringList{u"ab"_s};
    QTest::newRow("uc1 skips hex") << QByteArray(R"({\rtf1\ansicpg1251 \u1055\'cf\u1088\'f0})")
                                   << QStringList{u"Пр"_s};
    QTest::newRow("uc2 skips two") << QByteArray(R"({\rtf1\uc2 \u1055\'cf\'cfx})") << QStringList{u"Пx"_s};
    QTest::newRow("uc0") << QByteArray(R"({\rtf1\uc0 \u1055 x})") << QStringList{u"Пx"_s};
    QTest::newRow("uc skips a control word")
        << QByteArray(R"({\rtf1 \u1055\bullet x})") << QStringList{u"Пx"_s};
    QTest::newRow("uc skip ends at group") << QByteArray(R"({\rtf1\uc3 {\u1055}x})") << QStringList{u"Пx"_s};
    QTest::newRow("uc scoped to group")
        << QByteArray(R"({\rtf1 {\uc0 \u1055}\u1088?x})") << QStringList{u"Прx"_s};
    // Negative parameters are read as unsigned 16-bit values: -3913 + 65536 = 61623 = U+F0B7.
    QTest::newRow("negative u") << QByteArray(R"({\rtf1 \u-3913?})") << QStringList{QString(QChar(0xF0B7))};
    // -10179 + 65536 gives U+D83D and -8704 + 65536 gives U+DE00; together they form one surrogate
    // pair and so one character.
    QTest::newRow("surrogate pair") << QByteArray(R"({\rtf1 \u-10179?\u-8704?})") << QStringList{u"😀"_s};
    // A high surrogate without its low half becomes U+FFFD instead of an unpaired surrogate.
    QTest::newRow("lone surrogate") << QByteArray(R"({\rtf1 \u-10179?x})") << QStringList{u"\uFFFDx"_s};
    QTest::newRow("lone surrogate at the end")
        << QByteArray(R"({\rtf1 x\u-10179?})") << QStringList{u"x\uFFFD"_s};
    // A double-byte lead byte with nothing after it becomes U+FFFD.
    QTest::newRow("lead byte at the end")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset128 A;}}\f0 x\'82})") << QStringList{u"x\uFFFD"_s};
    // The literal contains a NUL byte, so sizeof minus the terminator gives its length; a
    // QByteArray built from the pointer alone would stop at the NUL.
    static const char controls[] = "{\\rtf1 a\x01\x00\x7f"
                                   "b\\u0 \\u7 c\tc}";
    QTest::newRow("control characters dropped")
        << QByteArray(controls, sizeof controls - 1) << QStringList{u"abc\tc"_s};
    QTest::newRow("plain resets") << QByteArray(R"({\rtf1 {\b\i\ul a\plain b}})") << QStringList{u"ab"_s};
    QTest::newRow("upr takes the unicode part")
        << QByteArray(R"({\rtf1 {\upr{ansi}{\*\ud{unicode}}}})") << QStringList{u"unicode"_s};
    // Only the field's shown result becomes text; the field instruction is dropped.
    QTest::newRow("field result kept")
        << QByteArray(R"({\rtf1 {\field{\fldinst HYPERLINK x}{\fldrslt y}}})") << QStringList{u"y"_s};
    // The picture in \shppict becomes one U+FFFC; the \nonshppict group, text included, is
    // skipped.
    QTest::newRow("shppict read, nonshppict skipped")
        << QByteArray(R"({\rtf1 a{\*\shppict{\pict\emfblip 00}}{\nonshppict{\pict\wmetafile8 00} b}c})")
        << QStringList{u"a\uFFFCc"_s};
    QTest::newRow("empty document") << QByteArray(R"({\rtf1})") << QStringList{u""_s};
    QTest::newRow("hidden text dropped")
        << QByteArray(R"({\rtf1 a{\v b}c\v d\v0 e})") << QStringList{u"ace"_s};
    // Three empty cells give two tab separators, so the row keeps its column count.
    QTest::newRow("empty row keeps columns")
        << QByteArray(R"({\rtf1 \trowd\cellx1\cellx2\cellx3\intbl\cell\cell\cell\row x})")
        << QStringList{u"\t\t"_s, u"x"_s};
    // Whitespace before the opening brace is accepted.
    QTest::newRow("leading whitespace") << QByteArray("\r\n  {\\rtf1 a}") << QStringList{u"a"_s};
    // Ten-digit parameters are read and clamped rather than rejected; eleven digits fail, as the
    // "long parameter" row shows.
    QTest::newRow("parameter clamped")
        << QByteArray(R"({\rtf1 \fs9999999999\li-9999999999 a})") << QStringList{u"a"_s};
}

void TestRtfReader::inlineText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, blocks);
    const Loaded loaded = load(rtf);
    QVERIFY2(loaded.result.ok, qPrintable(loaded.result.error));
    QCOMPARE(blockTexts(*loaded.document), blocks);
}

// Each row gives inline RTF, the defaultCodePage option and the expected text of the first block.
void TestRtfReader::codePageChoice_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("defaultCodePage");
    QTest::addColumn<QString>("text");

    // \'cf is П in 1251, Ï in 1252, Ο in 1253.
    QTest::newRow("option when nothing else") << QByteArray(R"({\rtf1 \'cf})") << 1253 << u"Ο"_s;
    // An option of 0 falls back to the ANSI setting, 1251 from initTestCase.
    QTest::newRow("ansi setting by default") << QByteArray(R"({\rtf1 \'cf})") << 0 << u"П"_s;
    QTest::newRow("ansicpg over option") << QByteArray(R"({\rtf1\ansi\ansicpg1252 \'cf})") << 1251 << u"Ï"_s;
    QTest::newRow("font charset over ansicpg")
        << QByteArray(R"({\rtf1\ansicpg1252{\fonttbl{\f0\fcharset204 A;}}\f0 \'cf})") << 1252 << u"П"_s;
    QTest::newRow("font without charset uses ansicpg")
        << QByteArray(R"({\rtf1\ansicpg1253{\fonttbl{\f0 A;}}\f0 \'cf})") << 1252 << u"Ο"_s;
    // Charset 1 maps to the ANSI setting, 1251, and overrides the document's \ansicpg1253.
    QTest::newRow("charset 1 is the ansi setting")
        << QByteArray(R"({\rtf1\ansicpg1253{\fonttbl{\f0\fcharset1 A;}}\f0 \'cf})") << 1252 << u"П"_s;
    QTest::newRow("cpg over charset")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset0\cpg1251 A;}}\f0 \'cf})") << 1252 << u"П"_s;
    // Bytes in a Symbol charset font keep their byte value as the code point, so 0xCF becomes
    // U+00CF.
    QTest::newRow("symbol bytes as they are")
        << QByteArray(R"({\rtf1\ansicpg1251{\fonttbl{\f0\fcharset2 Symbol;}}\f0 \'cf})") << 1251 << u"Ï"_s;
    // An unknown \ansicpg falls back to 1252 rather than to the option or the ANSI setting.
    QTest::newRow("unknown code page is 1252")
        << QByteArray(R"({\rtf1\ansicpg99999 \'cf})") << 1251 << u"Ï"_s;
    QTest::newRow("unknown charset uses ansicpg")
        << QByteArray(R"({\rtf1\ansicpg1251{\fonttbl{\f0\fcharset99 A;}}\f0 \'cf})") << 1252 << u"П"_s;
    QTest::newRow("mac roman") << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset77 A;}}\f0 \'a5})") << 1252
                               << u"•"_s;
    QTest::newRow("font switch inside text")
        << QByteArray(
               R"({\rtf1{\fonttbl{\f0\fcharset204 A;}{\f1\fcharset161 B;}}\f0\'cf\f1\'cf{\f0\'cf}\'cf})")
        << 1252 << u"ПΟПΟ"_s;
    // Raw bytes above 0x7F are decoded through the same code page as hex escapes.
    QTest::newRow("raw 8-bit bytes") << QByteArray("{\\rtf1\\ansicpg1251 \xcf\xf0}") << 1252 << u"Пр"_s;
    // Hex escapes and raw bytes both pass through the UTF-8 decoder when \ansicpg65001 is given.
    QTest::newRow("utf-8 code page") << QByteArray("{\\rtf1\\ansicpg65001 \\'d0\\'9f\xd1\x80}") << 1252
                                     << u"Пр"_s;
    // A double-byte sequence cut off by \par becomes U+FFFD.
    QTest::newRow("cut double-byte sequence")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset128 A;}}\f0 \'82\par})") << 1252 << u"\uFFFD"_s;
}

void TestRtfReader::codePageChoice()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, defaultCodePage);
    QFETCH(QString, text);
    RtfReadOptions options;
    options.defaultCodePage = defaultCodePage;
    // Only the first block is compared, and every row puts its text there.
    const Loaded loaded = load(rtf, options);
    QVERIFY2(loaded.result.ok, qPrintable(loaded.result.error));
    QCOMPARE(loaded.document->begin().text(), text);
}

void TestRtfReader::pictures()
{
    Loaded loaded = load(fixture(u"with_png.rtf"_s));
    QVERIFY2(loaded.result.ok, qPrintable(loaded.result.error));
    QList<QTextImageFormat> images;
    for (QTextBlock block = loaded.document->begin(); block.isValid(); block = block.next()) {
        // Images are collected from every fragment in document order, so indices 0 to 3 follow the
        // order of the pictures in the file.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                images.append(it.fragment().charFormat().toImageFormat());
        }
    }
    // PNG, JPEG (its \nonshppict metafile left out), a metafile and PNG words over other bytes.
    QCOMPARE(images.size(), 4);
    // Distinct names mean separate resources rather than one shared image.
    QVERIFY(images[0].name() != images[1].name());
    // Pictures read as PNG or JPEG carry no header property. Pictures kept as they came keep their
    // RTF header words in PictureHeaderProperty.
    QVERIFY(!images[0].hasProperty(RichTextFormat::PictureHeaderProperty));
    QVERIFY(!images[1].hasProperty(RichTextFormat::PictureHeaderProperty));
    QCOMPARE(images[2].stringProperty(RichTextFormat::PictureHeaderProperty),
             u"\\wmetafile8\\picw100\\pich100"_s);
    QVERIFY(images[3].hasProperty(RichTextFormat::PictureHeaderProperty));

    // The resources are the bytes as read, never a decoded image.
    const QByteArray fileText = fixture(u"with_png.rtf"_s);
    const auto hexOf = [](const QByteArray &bytes) { return bytes.toHex(); };
    // The hex text in the file may be wrapped over lines, so line breaks are removed before
    // searching it for the resource bytes.
    const auto flat = QByteArray(fileText).replace("\r", "").replace("\n", "");

    // PNG: 3x2 pixels shown at \picwgoal450 x \pichgoal300 twips.
    const QVariant png = loaded.document->resource(QTextDocument::ImageResource, QUrl(images[0].name()));
    QCOMPARE(png.typeId(), QMetaType::QByteArray);
    QVERIFY(flat.contains(hexOf(png.toByteArray())));
    const QImage pngImage = QImage::fromData(png.toByteArray());
    QCOMPARE(pngImage.size(), QSize(3, 2));
    QCOMPARE(pngImage.pixelColor(1, 0), QColor(0, 255, 0));
    // 450 twips / 15 = 30 px wide and 300 / 15 = 20 px high, independent of the image's 3 x 2
    // pixels.
    QCOMPARE(images[0].width(), 30.0);
    QCOMPARE(images[0].height(), 20.0);

    // JPEG from \shppict: \picwgoal60 (4 px) scaled 200 %.
    const QVariant jpeg = loaded.document->resource(QTextDocument::ImageResource, QUrl(images[1].name()));
    QCOMPARE(jpeg.typeId(), QMetaType::QByteArray);
    QVERIFY(jpeg.toByteArray().startsWith("\xFF\xD8\xFF"));
    QVERIFY(flat.contains(hexOf(jpeg.toByteArray())));
    // 60 twips / 15 = 4 px, doubled by the 200 % scale to 8 px.
    QCOMPARE(images[1].width(), 8.0);
    QCOMPARE(images[1].height(), 8.0);
}

void TestRtfReader::replacesContentAndKeepsUndoSetting()
{
    QTextDocument document;
    document.setPlainText(u"old text"_s);
    QVERIFY(document.isUndoRedoEnabled());
    // A successful read replaces the old text and leaves no undo step back to it, while the undo
    // setting stays on.
    RtfReadResult result = readRtf(R"({\rtf1 new})", document);
    QVERIFY(result.ok);
    QCOMPARE(document.toPlainText(), u"new"_s);
    QVERIFY(document.isUndoRedoEnabled());
    QVERIFY(!document.isUndoAvailable());

    document.setUndoRedoEnabled(false);
    // A failed read still empties the document and does not turn undo back on.
    result = readRtf(R"({\rtf1 newer)", document);
    QVERIFY(!result.ok);
    QVERIFY(document.isEmpty());
    QVERIFY(!document.isUndoRedoEnabled());
}

void TestRtfReader::damagedInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("error");

    // The error expected whenever input ends before the document is closed, whatever construct was
    // open.
    const QString truncated = u"unexpected end of RTF data"_s;
    QTest::newRow("truncated fixture") << fixture(u"truncated.rtf"_s) << truncated;
    QTest::newRow("bin past end fixture")
        << fixture(u"bin_past_end.rtf"_s) << u"\\bin data runs past the end of the RTF data"_s;
    QTest::newRow("no closing brace") << QByteArray(R"({\rtf1 text\par)") << truncated;
    QTest::newRow("backslash at end") << QByteArray("{\\rtf1 text\\") << truncated;
    QTest::newRow("hex cut") << QByteArray("{\\rtf1 text\\'c") << truncated;
    QTest::newRow("truncated in skipped group") << QByteArray(R"({\rtf1 a{\*\themedata 0102)") << truncated;
    QTest::newRow("truncated in picture") << QByteArray(R"({\rtf1 a{\pict\pngblip 8950)") << truncated;
    QTest::newRow("bad hex") << QByteArray(R"({\rtf1 \'zz})") << u"invalid \\'hh escape in RTF data"_s;
    // 1025 nested groups exceed the nesting limit, so that limit is below 1025.
    QTest::newRow("nesting limit") << deepNesting(1025) << u"RTF groups nested too deeply"_s;
    // Two opening braces plus 1100 balance the 1102 closing ones, so depth is the only fault; the
    // limit applies inside skipped destinations too.
    QTest::newRow("nesting limit in skipped group")
        << QByteArray("{\\rtf1{\\*\\x" + QByteArray(1100, '{') + QByteArray(1102, '}'))
        << u"RTF groups nested too deeply"_s;
    // A 33-letter control word is rejected, so control words may have at most 32 letters.
    QTest::newRow("long control word")
        << QByteArray("{\\rtf1 \\" + QByteArray(33, 'a') + " x}") << u"RTF control word too long"_s;
    QTest::newRow("long parameter") << QByteArray(R"({\rtf1 \fs12345678901 x})")
                                    << u"RTF numeric parameter too long"_s;
    // A \bin length larger than the remaining input fails as running past the end.
    QTest::newRow("huge bin") << QByteArray(R"({\rtf1 \bin2147483647 x})")
                              << u"\\bin data runs past the end of the RTF data"_s;
    QTest::newRow("negative bin") << QByteArray(R"({\rtf1 \bin-5 x})")
                                  << u"invalid \\bin length in RTF data"_s;
    QTest::newRow("not rtf") << QByteArray("hello") << u"not RTF data"_s;
    QTest::newRow("empty") << QByteArray() << u"not RTF data"_s;
    QTest::newRow("rtf word missing") << QByteArray(R"({\rtfx a})") << u"not RTF data"_s;
    // The explicit length 12 keeps the NUL bytes, and the data stops with groups still open, so it
    // is reported as truncated.
    QTest::newRow("nul bytes") << QByteArray("{\\rtf1 \0\0\0{\0", 12) << truncated;
    QTest::newRow("text after the final brace")
        << QByteArray(R"({\rtf1 abc}} lost text\par more})") << u"data after the end of the RTF document"_s;
}

void TestRtfReader::damagedInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, error);
    QTextDocument document;
    // The document starts with text so the test can show that a failed read clears it instead of
    // keeping the old content.
    document.setPlainText(u"previous"_s);
    const RtfReadResult result = readRtf(rtf, document);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, error);
    QVERIFY(document.isEmpty());
}

void TestRtfReader::everyTruncationFails_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("wordpad") << u"wordpad_cyrillic.rtf"_s;
    QTest::newRow("word") << u"word_stylesheet_unicode.rtf"_s;
    QTest::newRow("table") << u"with_table.rtf"_s;
    QTest::newRow("pictures") << u"with_png.rtf"_s;
}

void TestRtfReader::everyTruncationFails()
{
    // A file cut anywhere before its closing brace is reported, never passed off as a whole
    // (shorter) document.
    QFETCH(QString, file);
    const QByteArray whole = fixture(file);
    // Prefixes run from 0 bytes up to one byte short of the last closing brace, so the complete
    // document is never tried.
    const qsizetype end = whole.lastIndexOf('}');
    // One document is reused; each failure has to leave it empty no matter what the previous
    // prefix read.
    QTextDocument document;
    for (qsizetype size = 0; size < end; ++size) {
        const RtfReadResult result = readRtf(QByteArrayView(whole).first(size), document);
        if (result.ok)
            QFAIL(qPrintable(u"prefix of %1 bytes read as a document"_s.arg(size)));
        QVERIFY(document.isEmpty());
    }
}

void TestRtfReader::looksLikeRtf_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("expected");
    // Only the start is checked: an opening brace and \rtf, after optional whitespace. The text
    // need not be complete RTF.
    QTest::newRow("rtf") << QByteArray("{\\rtf1\\ansi}") << true;
    QTest::newRow("whitespace first") << QByteArray(" \r\n\t{\\rtf1") << true;
    QTest::newRow("plain text") << QByteArray("rtf") << false;
    QTest::newRow("other brace") << QByteArray("{\\ansi}") << false;
    // A byte order mark before the brace is not accepted as whitespace.
    QTest::newRow("bom") << QByteArray("\xef\xbb\xbf{\\rtf1}") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestRtfReader::looksLikeRtf()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, expected);
    QCOMPARE(::looksLikeRtf(data), expected);
}

// QTEST_MAIN provides main for this class, and the moc include supplies the meta-object code that
// its Q_OBJECT declaration needs.
QTEST_MAIN(TestRtfReader)
#include "test_rtf_reader.moc"

void TestRtfReader::fontNameMixesBytesAndUnicode()
{
    // The bytes before and after \u are both in the entry's own charset, not the document's.
    const Loaded loaded = load(QByteArray(
        R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset204 \'cf\'f0\u1080?\'ec;}}\f0 x\par})"));
    QVERIFY2(loaded.result.ok, qPrintable(loaded.result.error));
    QCOMPARE(formatAt(*loaded.document, u"x"_s).fontFamilies().toStringList(), QStringList{u"Прим"_s});
}

void TestRtfReader::everyPictureIsKept()
{
    // Six pictures of 12 megapixels each: their headers say so, their bytes are few. None may be
    // left out, and none is decoded to be read.
    QImage blank(4000, 3000, QImage::Format_Mono);
    // An all-zero monochrome image compresses to a small PNG, so six copies make a short document
    // with large images.
    blank.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(blank.save(&buffer, "PNG"));
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 6; ++i)
        rtf += "{\\pict\\pngblip " + png.toHex() + "}";
    rtf += "}";
    QTextDocument document;
    const RtfReadResult result = readRtf(rtf, document);
    QVERIFY2(result.ok, qPrintable(result.error));
    // Each picture leaves one object replacement character in the text, so six show that none was
    // dropped.
    QCOMPARE(document.toPlainText().count(QChar(QChar::ObjectReplacementCharacter)), 6);
    // Resource names are numbered from 1 in reading order, and each resource holds exactly the PNG
    // bytes that were written.
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(
            document.resource(QTextDocument::ImageResource, QUrl(u"rtf-image-%1"_s.arg(i))).toByteArray(),
            png);
}
