/*
 * Feeds data into the hash's virtual Update, either a QByteArray in one call or a stream in
 * 8192-byte pieces through a stack buffer wiped afterwards.
 */
#include "crypto/dcp_hash.h"

#include "crypto/secure_wipe.h"

#include <QIODevice>

#include <array>

namespace {
constexpr std::uint32_t PieceSize = 8192;
}

void TDCP_hash::UpdateStream(QIODevice &Stream, std::uint32_t Size)
{
    std::array<char, PieceSize> buffer;
    auto absorb = [&](std::uint32_t want) {
        const qint64 got = Stream.read(buffer.data(), want);
        if (got > 0)
            Update(buffer.data(), static_cast<std::uint32_t>(got));
    };
    // For example, Size 10000 reads 8192 bytes and then 1808. A read that fails or returns nothing
    // is skipped.
    for (std::uint32_t piece = 0; piece < Size / PieceSize; ++piece)
        absorb(PieceSize);
    if (Size % PieceSize != 0)
        absorb(Size % PieceSize);
    secureWipe(buffer.data(), buffer.size());
}

void TDCP_hash::UpdateStr(const QByteArray &Str)
{
    Update(Str.constData(), static_cast<std::uint32_t>(Str.size()));
}
