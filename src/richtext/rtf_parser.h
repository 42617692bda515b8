#pragma once

#include "richtext/rtf_charset.h"
#include "richtext/rtf_document_builder.h"
#include "richtext/rtf_format_cache.h"
#include "richtext/rtf_keywords.h"
#include "richtext/rtf_state.h"
#include "richtext/rtf_tokenizer.h"

#include <QByteArray>
#include <QString>

#include <vector>

class QTextDocument;

// The RTF reader's state machine: groups and their properties, destinations, and text
// decoding. It reads one document into the builder and returns an error text on failure.
class RtfParser
{
public:
    static constexpr int MaxGroupDepth = 1024;

    RtfParser(QByteArrayView rtf, QTextDocument &document, int defaultCodePage);

    // Empty on success.
    QString parse();

private:
    enum class Destination : quint8
    {
        Text,
        FontTable,
        ColorTable,
        Picture,
        UnicodeAlternatives, // {\upr ansi-group {\*\ud unicode-group}}: only \ud is read
        UnicodeAlternative,  // a group inside \upr, skipped unless it is \*\ud
    };

    struct GroupState
    {
        RtfCharProps chars;
        RtfParaProps para;
        int unicodeSkip = 1; // \ucN: fallback characters after each \uN
        Destination destination = Destination::Text;
        Destination outerDestination = Destination::Text; // where \upr stood
    };

    struct FontEntry
    {
        int number = -1;
        RtfFont font;
        QByteArray nameBytes;
        QString name;
    };

    struct Picture
    {
        enum Kind : quint8
        {
            Unknown,
            Png,
            Jpeg,
            Other
        };
        Kind kind = Unknown;
        int goalWidth = 0; // twips
        int goalHeight = 0;
        int scaleX = 100; // percent
        int scaleY = 100;
        QByteArray data;
        QByteArray words; // the group's control words, for a kind we cannot show
        int highNibble = -1;
    };

    GroupState &state() { return m_stack.back(); }

    bool processToken(const RtfTokenizer::Token &token);
    bool openGroup();
    void closeGroup();
    bool skipCurrentGroup();
    void handleWord(RtfKeyword keyword, const RtfTokenizer::Token &token);
    bool handleDestinationWord(RtfKeyword keyword);
    bool handleCharWord(RtfKeyword keyword, const RtfTokenizer::Token &token);
    bool handleParaWord(RtfKeyword keyword, const RtfTokenizer::Token &token);
    void handleSpecialWord(RtfKeyword keyword, const RtfTokenizer::Token &token);
    void handleSymbol(uchar symbol);

    // Text of the body
    QString &textRun();
    void appendBytes(QByteArrayView bytes);
    void appendByte(uchar byte);
    void appendUnicode(int parameter);
    void appendCodeUnit(char16_t unit);
    void appendSpecial(char16_t character);
    void settleText();
    void syncBlockFormat();
    int codePageForFont(int fontNumber) const;
    void decodeFontNameBytes();
    int documentCodePage() const;

    // Font table (rtf_tables.cpp)
    void fontTableWord(RtfKeyword keyword, const RtfTokenizer::Token &token);
    void fontTableText(QByteArrayView bytes);
    void fontNameByte(uchar byte);
    void fontNameUnicode(char16_t unit);
    void commitFont();
    // Colour table
    void colorTableWord(RtfKeyword keyword, int parameter);
    void colorTableText(QByteArrayView bytes);
    // Pictures
    void startPicture();
    void pictureWord(RtfKeyword keyword, const RtfTokenizer::Token &token);
    void pictureHex(QByteArrayView bytes);
    void finishPicture();

    RtfTokenizer m_tokenizer;
    QTextDocument &m_document;
    RtfFontTable m_fonts;
    RtfColorTable m_colors;
    RtfFormatCache m_formats;
    RtfDocumentBuilder m_builder;
    RtfByteDecoder m_decoder;
    std::vector<GroupState> m_stack;

    int m_defaultCodePage;
    int m_ansiCodePage = 0; // \ansicpgN or the charset word of the header
    int m_defaultFont = -1;

    bool m_charDirty = true;
    bool m_paraDirty = true;
    bool m_ignorableNext = false; // \* seen: skip the group unless the next word is known
    int m_unicodeSkipLeft = 0;
    char16_t m_highSurrogate = 0;

    FontEntry m_fontEntry;
    qsizetype m_fontEntryDepth = -1; // group depth where the entry's \fN stood
    RtfColor m_colorEntry;
    qsizetype m_colorTableDepth = -1;
    Picture m_picture;
    qsizetype m_pictureDepth = -1;
    int m_imageCount = 0;
    bool m_finished = false;
    QString m_error;
};
