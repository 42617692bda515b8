// libFuzzer target for the text-list loader: the first byte picks the code page, the rest is
// the file. Decoding must never fail, leave no CR behind, and agree with detectEncoding; text
// that the chosen encoding can hold must come back unchanged after a save and a reload.
#include "richtext/text_list.h"
#include "fuzz_seeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Single-byte pages, the double-byte ones and UTF-8 as a code page.
constexpr int CodePages[] = {1251, 1252, 1250, 866, 932, 936, 950, 65001};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

QList<QByteArray> seeds()
{
    const QString text = QStringLiteral("Привет, мир\nline two\n\nκόσμε 日本語 \U0001F600\n");
    QList<QByteArray> out;
    for (auto encoding : {TextEncoding::CodePage, TextEncoding::Utf8NoBom, TextEncoding::Utf8Bom,
                          TextEncoding::Utf16LeBom, TextEncoding::Utf16BeBom}) {
        const int page = encoding == TextEncoding::CodePage ? 0 : int(encoding);
        out << char(page) + TextList::encode(text, encoding, CodePages[page]);
    }
    out << QByteArrayLiteral("\x04\x82\xa0\x82\xa2\r\n\x93\xfa\x96\x7b\r") // Shift-JIS, CR alone
        << QByteArrayLiteral("\x01plain ascii\rmac\r\nwindows\nunix");
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSeeds::writeIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int codePage = CodePages[data[0] % std::size(CodePages)];
    const QByteArrayView file(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    const DecodedText first = TextList::decode(file, codePage);
    require(first.encoding == TextList::detectEncoding(file));
    require(!first.text.contains(u'\r'));

    const QByteArray saved = TextList::encode(first.text, first.encoding, codePage);
    const DecodedText second = TextList::decode(saved, codePage);
    // A byte-order mark is written back, and UTF-8 text holds non-ASCII characters, so the
    // save reloads in the encoding it was loaded with.
    if (first.encoding != TextEncoding::CodePage)
        require(second.encoding == first.encoding);
    if (second.encoding == first.encoding &&
        TextList::encodesLosslessly(first.text, first.encoding, codePage))
        require(second.text == first.text);
    return 0;
}
