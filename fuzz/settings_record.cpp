// libFuzzer target for the settings record ("ParamData"): a stored value of any length must
// read without reading past its 5040 bytes, every field must read back what the bytes hold,
// and edits of one slot must change no byte outside that slot. The trailing bytes of the input
// choose the edits.
#include "shell/settings_record.h"
#include "fuzz_seeds.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using List = TEditPropertis::List;
constexpr int FirstSlotOffset = 20;

int slotOffset(List list, int slot)
{
    const int listOffset = list == List::ListNameFile
                               ? FirstSlotOffset
                               : FirstSlotOffset + TEditPropertis::SlotCount * TEditPropertis::SlotSize;
    return listOffset + (slot - 1) * TEditPropertis::SlotSize;
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The record must read as the plain little-endian layout of its bytes.
void checkFields(const TEditPropertis &record, const QByteArray &bytes)
{
    require(bytes.size() == TEditPropertis::Size);
    const char *p = bytes.constData();
    require(record.RegVersion() == qFromLittleEndian<std::uint16_t>(p));
    require(record.Shifrovanie() == (p[2] != 0));
    require(record.OpenWinPassword() == (p[3] != 0));
    require(record.MHeight() == qFromLittleEndian<std::int32_t>(p + 4));
    require(record.MWidth() == qFromLittleEndian<std::int32_t>(p + 8));
    require(record.MLeft() == qFromLittleEndian<std::int32_t>(p + 12));
    require(record.MTop() == qFromLittleEndian<std::int32_t>(p + 16));
    for (List list : {List::ListNameFile, List::ListFavorite}) {
        for (int slot = 1; slot <= TEditPropertis::SlotCount; ++slot) {
            const int offset = slotOffset(list, slot);
            const int length = std::min<int>(std::uint8_t(p[offset]), TEditPropertis::SlotTextMax);
            require(record.slot(list, slot) == bytes.mid(offset + 1, length));
        }
    }
}

// Only the bytes in [from, from + length) may differ.
void requireSameOutside(const QByteArray &before, const QByteArray &after, int from, int length)
{
    require(before.size() == after.size());
    require(before.first(from) == after.first(from));
    require(before.sliced(from + length) == after.sliced(from + length));
}

QList<QByteArray> seeds()
{
    TEditPropertis record;
    record.setShifrovanie(true);
    record.setGeometry(600, 800, 10, 20);
    record.setSlot(List::ListNameFile, 1, "/home/user/notes.rtfcrp");
    record.setSlot(List::ListNameFile, 2, QByteArray(TEditPropertis::SlotTextMax, 'x'));
    record.setSlot(List::ListFavorite, 10, "C:\\\xc4\xee\xea\xf3\xec\xe5\xed\xf2\xfb\\a.txtcrp");
    const QByteArray full = record.bytes();
    return {full, full.first(100), full + QByteArrayLiteral("\x01\x05\x02\x07"), QByteArray(4, '\xFF')};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSeeds::writeIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));

    // Bytes the stored value lacks keep what the record held: here a pattern, so a read that
    // wrote past the value's end would show.
    TEditPropertis record;
    QByteArray expected(TEditPropertis::Size, '\0');
    for (int i = 0; i < TEditPropertis::Size; ++i)
        expected[i] = char(i * 7 + 1);
    record.readFrom(expected);
    record.readFrom(input);
    const qsizetype taken = std::min<qsizetype>(input.size(), TEditPropertis::Size);
    expected.replace(0, taken, input.first(taken).toByteArray());
    require(record.bytes() == expected);
    checkFields(record, expected);

    // Edits, two bytes each, from what lies beyond the record.
    QByteArrayView edits =
        input.size() > TEditPropertis::Size ? input.sliced(TEditPropertis::Size) : QByteArrayView();
    for (; edits.size() >= 2; edits = edits.sliced(2)) {
        const auto op = std::uint8_t(edits[0]);
        const auto arg = std::uint8_t(edits[1]);
        const List list = op & 1 ? List::ListFavorite : List::ListNameFile;
        const int slot = 1 + (op >> 1) % TEditPropertis::SlotCount;
        const int other = 1 + arg % TEditPropertis::SlotCount;
        const QByteArray before = record.bytes();
        const int offset = slotOffset(list, slot);
        switch (op >> 6) {
        case 0: {
            TEditPropertis earlier;
            earlier.readFrom(before);
            record.copySlot(list, other, slot);
            require(record.slot(list, slot) == earlier.slot(list, other));
            requireSameOutside(before, record.bytes(), offset, TEditPropertis::SlotSize);
            break;
        }
        case 1:
            record.clearSlot(list, slot);
            require(record.slot(list, slot).isEmpty());
            requireSameOutside(before, record.bytes(), offset, 1);
            break;
        case 2: {
            const QByteArray text(arg, char(op));
            record.setSlot(list, slot, text);
            require(record.slot(list, slot) ==
                    text.first(std::min<qsizetype>(arg, TEditPropertis::SlotTextMax)));
            requireSameOutside(before, record.bytes(), offset, TEditPropertis::SlotSize);
            break;
        }
        default:
            record.setShifrovanie(arg & 1);
            record.setOpenWinPassword(arg & 2);
            require(record.Shifrovanie() == bool(arg & 1) && record.OpenWinPassword() == bool(arg & 2));
            requireSameOutside(before, record.bytes(), 2, 2);
            break;
        }
        checkFields(record, record.bytes());
    }
    return 0;
}
