/*
 * Creates, serialises, parses and verifies the password-check block. The block is random
 * characters from the check table plus a 32-bit sum of their bytes, laid out as four sum bytes
 * followed by the characters.
 */
#include "document/check_block.h"

#include <QRandomGenerator>

namespace {

class SystemCheckCharSource final : public CheckCharSource
{
public:
    // bounded gives an index in [0, bound) from the system generator, so every table position is
    // equally likely.
    std::uint32_t draw(std::uint32_t bound) override { return QRandomGenerator::system()->bounded(bound); }
};

std::uint8_t byteAt(QByteArrayView data, qsizetype index)
{
    return index < data.size() ? static_cast<std::uint8_t>(data[index]) : 0;
}

} // namespace

CheckCharSource &systemCheckCharSource()
{
    static SystemCheckCharSource source;
    return source;
}

TPassContrCrpFile CreateDocPassword(std::uint16_t Len, CheckCharSource &source)
{
    TPassContrCrpFile block;
    block.ArrayContr.resize(Len);
    for (int i = 0; i < Len; ++i) {
        const auto code = static_cast<std::uint8_t>(CheckBlock::Table[source.draw(CheckBlock::TableLength)]);
        block.ArrayContr[i] = static_cast<char>(code);
        // With Len 0 the block is empty and its sum is 0, which ProverkaPasswordDoc accepts.
        block.CrtContr += code;
    }
    return block;
}

bool ProverkaPasswordDoc(const TPassContrCrpFile &Contrl)
{
    std::uint32_t sum = 0;
    for (const char c : Contrl.ArrayContr)
        sum += static_cast<std::uint8_t>(c);
    return sum == Contrl.CrtContr;
}

int CreateArrayPassContr(const TPassContrCrpFile &Contrl, TDArrayByteTmp &Array)
{
    Array = TDArrayByteTmp(4 + Contrl.ArrayContr.size(), '\0');
    for (int i = 0; i < 4; ++i)
        Array[i] = static_cast<char>((Contrl.CrtContr >> (8 * i)) & 0xFF);
    std::copy(Contrl.ArrayContr.cbegin(), Contrl.ArrayContr.cend(), Array.begin() + 4);
    return static_cast<int>(Array.size());
}

void CreatePassContr(QByteArrayView Array, TPassContrCrpFile &Contrl)
{
    Contrl.CrtContr = 0;
    for (int i = 0; i < 4; ++i)
        Contrl.CrtContr |= std::uint32_t(byteAt(Array, i)) << (8 * i);
    // The result always has exactly 12 characters, whatever the length of Array, because byteAt
    // supplies zeros past its end.
    Contrl.ArrayContr = TDArrayByteTmp(CheckBlock::DocumentLength, '\0');
    for (int i = 0; i < CheckBlock::DocumentLength; ++i)
        Contrl.ArrayContr[i] = static_cast<char>(byteAt(Array, 4 + i));
}
