/*
 * Reads and writes the settings record's fields by byte offset. The first 20 bytes hold a two-byte
 * version, two flag bytes and four geometry integers. Two lists of ten 251-byte slots follow, each
 * slot a length byte and then its text.
 */
#include "shell/settings_record.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int ListNameFileOffset = 20;
// Recent files take bytes 20 to 2529 and favourites 2530 to 5039. The static_assert proves that
// the second list ends exactly at Size.
constexpr int ListFavoriteOffset = ListNameFileOffset + TEditPropertis::SlotCount * TEditPropertis::SlotSize;
static_assert(ListFavoriteOffset + TEditPropertis::SlotCount * TEditPropertis::SlotSize ==
              TEditPropertis::Size);
} // namespace

void TEditPropertis::readFrom(QByteArrayView data)
{
    std::memcpy(m_bytes.data(), data.data(), size_t(std::min<qsizetype>(data.size(), Size)));
}

QByteArray TEditPropertis::bytes() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()), Size);
}

void TEditPropertis::setGeometry(std::int32_t height, std::int32_t width, std::int32_t left, std::int32_t top)
{
    writeInt(4, std::uint32_t(height));
    writeInt(8, std::uint32_t(width));
    writeInt(12, std::uint32_t(left));
    writeInt(16, std::uint32_t(top));
}

int TEditPropertis::slotOffset(List list, int slot)
{
    Q_ASSERT(slot >= 1 && slot <= SlotCount);
    // Slots are numbered from 1. For example, favourite slot 3 has its length byte at 2530 + 2*251
    // = 3032, and its text starts at 3033.
    return (list == List::ListNameFile ? ListNameFileOffset : ListFavoriteOffset) + (slot - 1) * SlotSize;
}

QByteArray TEditPropertis::slot(List list, int slot) const
{
    const int offset = slotOffset(list, slot);
    // A length byte above 250 can only come from a damaged store; the slot holds no more.
    const int length = std::min<int>(m_bytes[offset], SlotTextMax);
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()) + offset + 1, length);
}

void TEditPropertis::setSlot(List list, int slot, QByteArrayView text)
{
    const int offset = slotOffset(list, slot);
    // Longer text is cut to 250 bytes, so a slot never runs into the next one.
    const int length = int(std::min<qsizetype>(text.size(), SlotTextMax));
    m_bytes[offset] = std::uint8_t(length);
    std::memcpy(m_bytes.data() + offset + 1, text.data(), size_t(length));
}

void TEditPropertis::copySlot(List list, int from, int to)
{
    setSlot(list, to, slot(list, from));
}

std::uint32_t TEditPropertis::readInt(int offset, int size) const
{
    std::uint32_t value = 0;
    // Builds the value from the highest byte down, so the bytes read little-endian: 01 02 at
    // offset 0 give 0x0201.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | m_bytes[offset + i];
    return value;
}

void TEditPropertis::writeInt(int offset, std::uint32_t value)
{
    // Always writes four bytes, lowest first. Negative geometry values passed through
    // setGeometry's casts are stored as their two's-complement bits.
    for (int i = 0; i < 4; ++i)
        m_bytes[offset + i] = std::uint8_t(value >> (8 * i));
}
