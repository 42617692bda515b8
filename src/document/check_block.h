#pragma once

#include "document/doc_types.h"

#include <QByteArrayView>

#include <cstdint>

// Where the random check characters come from. Tests inject fixed draws through this seam.
class CheckCharSource
{
public:
    virtual ~CheckCharSource() = default;
    // An index drawn uniformly from [0, bound).
    virtual std::uint32_t draw(std::uint32_t bound) = 0;
};

// The system's random generator, with unbiased bounded draws.
CheckCharSource &systemCheckCharSource();

namespace CheckBlock {
// 76 characters, "^" standing twice: it comes up twice as often as any other.
inline constexpr char Table[] =
    "abc%d1>efgh8i@j<klm4~nop6q0r7stuvw*x$yzABCD5^E2FG3!HI^JKLMN_OPQ9RSTU:VW,X.YZ";
inline constexpr std::uint32_t TableLength = sizeof Table - 1;
inline constexpr int DocumentLength = 12;
inline constexpr int SerialisedDocumentBytes = 4 + DocumentLength;
} // namespace CheckBlock

// A new check block of Len characters drawn from the check-character table.
TPassContrCrpFile CreateDocPassword(std::uint16_t Len, CheckCharSource &source = systemCheckCharSource());
// True when the bytes of ArrayContr add up to CrtContr.
bool ProverkaPasswordDoc(const TPassContrCrpFile &Contrl);
// 4 + n bytes: CrtContr least significant byte first, then ArrayContr. Returns the length.
int CreateArrayPassContr(const TPassContrCrpFile &Contrl, TDArrayByteTmp &Array);
// Parses a decrypted document check block (16 bytes; missing bytes count as zero).
void CreatePassContr(QByteArrayView Array, TPassContrCrpFile &Contrl);
