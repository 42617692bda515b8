#include "crypto/stream_rc4.h"

#include "crypto/dcp_errors.h"
#include "crypto/secure_wipe.h"

#include <QIODevice>

#include <array>

std::uint32_t T_TDCP_rc4::StreamEncrypt(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size,
                                        TransferProgress *Progress)
{
    return stream(InStream, OutStream, Size, Progress, true);
}

std::uint32_t T_TDCP_rc4::StreamDecrypt(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size,
                                        TransferProgress *Progress)
{
    return stream(InStream, OutStream, Size, Progress, false);
}

std::uint32_t T_TDCP_rc4::stream(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size,
                                 TransferProgress *Progress, bool encrypt)
{
    std::array<char, StreamPieceSize> buffer;
    std::uint32_t total = 0;
    int shownPercent = -1;
    bool lastStepShown = true;

    auto piece = [&](std::uint32_t want) {
        if (Progress && Progress->stopRequested())
            throw TransferCancelled();
        const qint64 got = InStream.read(buffer.data(), want);
        if (got <= 0)
            return; // a failed or empty read is skipped, as a file stream reports it
        const auto n = static_cast<std::uint32_t>(got);
        // One cipher call per piece: the piece boundaries are part of the stored body.
        if (encrypt)
            Encrypt(buffer.data(), buffer.data(), n);
        else
            Decrypt(buffer.data(), buffer.data(), n);
        total += n;
        if (Progress) {
            const int percent = transferPercent(total, Size);
            lastStepShown = percent != shownPercent;
            if (lastStepShown) {
                shownPercent = percent;
                Progress->step(total, Size);
            }
        }
        if (OutStream.write(buffer.data(), n) != static_cast<qint64>(n))
            throw StreamWriteError(DcpMessages::StreamWrite);
    };

    try {
        for (std::uint32_t i = 0; i < Size / StreamPieceSize; ++i)
            piece(StreamPieceSize);
        if (Size % StreamPieceSize != 0)
            piece(Size % StreamPieceSize);
    } catch (...) {
        secureWipe(buffer.data(), buffer.size());
        throw;
    }
    secureWipe(buffer.data(), buffer.size());
    // The last piece may have kept the percentage of the one before it; report where it ended.
    if (Progress && !lastStepShown)
        Progress->step(total, Size);
    return total;
}
