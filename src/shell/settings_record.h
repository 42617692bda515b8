#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

// The persisted settings record, kept as the 5040 bytes it is stored as: integers little-endian,
// a Boolean one byte (any non-zero byte reads true). Bytes that no field reads (the leftovers
// behind a list slot's text) travel back to the store unchanged.
class TEditPropertis
{
public:
    static constexpr int Size = 5040;
    static constexpr int SlotCount = 10;
    static constexpr int SlotSize = 251;
    static constexpr int SlotTextMax = SlotSize - 1;

    enum class List
    {
        ListNameFile, // recent files
        ListFavorite,
    };

    // Copies at most Size bytes from the front of data; the bytes beyond what data holds keep
    // their values.
    void readFrom(QByteArrayView data);
    QByteArray bytes() const;

    std::uint16_t RegVersion() const { return std::uint16_t(readInt(0, 2)); }

    bool Shifrovanie() const { return m_bytes[2] != 0; }
    void setShifrovanie(bool on) { m_bytes[2] = on ? 1 : 0; }
    bool OpenWinPassword() const { return m_bytes[3] != 0; }
    void setOpenWinPassword(bool on) { m_bytes[3] = on ? 1 : 0; }

    std::int32_t MHeight() const { return std::int32_t(readInt(4, 4)); }
    std::int32_t MWidth() const { return std::int32_t(readInt(8, 4)); }
    std::int32_t MLeft() const { return std::int32_t(readInt(12, 4)); }
    std::int32_t MTop() const { return std::int32_t(readInt(16, 4)); }
    void setGeometry(std::int32_t height, std::int32_t width, std::int32_t left, std::int32_t top);

    // Slot 1 to SlotCount: the text bytes (ANSI code page) behind the length byte.
    QByteArray slot(List list, int slot) const;
    // Writes the length byte and at most SlotTextMax bytes; the slot's later bytes stay.
    void setSlot(List list, int slot, QByteArrayView text);
    // Empties a slot by its length byte alone.
    void clearSlot(List list, int slot) { m_bytes[slotOffset(list, slot)] = 0; }
    // The length byte and the text bytes of one slot copied over another's.
    void copySlot(List list, int from, int to);

private:
    static int slotOffset(List list, int slot);
    std::uint32_t readInt(int offset, int size) const;
    void writeInt(int offset, std::uint32_t value);

    std::array<std::uint8_t, Size> m_bytes{};
};
