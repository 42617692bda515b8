// libFuzzer target for the style block of a document container: the first byte picks the code
// page of the style names, the rest is the decrypted block body. A body that reads must be
// written again and read back to the same state, and a body that does not read must leave the
// state untouched.
#include "document/style_block.h"
#include "fuzz_seeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int CodePages[] = {1251, 1252, 932, 936, 65001};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

DocStyleState freshState()
{
    return DocStyleState{{}, false, TType_doc::None};
}

QList<QByteArray> seeds()
{
    QList<QByteArray> out;
    DocStyleState state = freshState();
    state.Type_Doc = TType_doc::Crp;
    state.ShowMapDoc = true;
    state.FntBookMark.GrupFont = {QByteArrayLiteral("Arial"), 0xFF, 204, 14, 1, 0xFFFFFF};
    state.FntBookMark.PodGrupFont = {QByteArrayLiteral("Times New Roman"), 0x8000, 0, 12, 3, 0};
    state.FntBookMark.GrItemFont = {QByteArray(TAttribFont::MaxNameLength, 'W'), 0, 1, 8, 15, -1};
    for (int page = 0; page < int(std::size(CodePages)); ++page) {
        TDArrayByteTmp block;
        CreateArrayBookMarkStyle(state, block, CodePages[page]);
        out << char(page) + block.sliced(4); // the body, behind the length field
    }
    out << QByteArrayLiteral("\x00\x10\x00\x00\x00");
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
    const QByteArrayView body(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    DocStyleState state = freshState();
    if (!CreateBookMarkStyle(state, body, codePage)) {
        require(state == freshState());
        return 0;
    }
    for (const TAttribFont *style :
         {&state.FntBookMark.GrupFont, &state.FntBookMark.PodGrupFont, &state.FntBookMark.GrItemFont})
        require(style->Name.size() <= TAttribFont::MaxNameLength);

    TDArrayByteTmp block;
    const std::uint32_t length = CreateArrayBookMarkStyle(state, block, codePage);
    require(length == std::uint32_t(block.size()) && block.size() >= 4 + 56);
    DocStyleState again = freshState();
    require(CreateBookMarkStyle(again, block.sliced(4), codePage) == 1);
    require(again == state);
    return 0;
}
