#pragma once

#include "crypto/dcp_rc4.h"

#include <cstdint>
#include <stdexcept>

class QIODevice;

// The whole-number percentage of a transfer that has read `read` of `size` bytes, computed
// exactly in integers: the floating-point form R / (Size / 100) comes out at 99 for some sizes
// (8193, for one) at the end of a complete transfer.
constexpr int transferPercent(std::uint32_t read, std::uint32_t size)
{
    return size == 0 ? 100 : int(std::uint64_t(read) * 100 / size);
}

// Where a streaming transfer reports how far it has come. The cipher knows no widgets and no
// threads: whoever shows the progress (a status-bar pane, a terminal bar) implements this, and
// a sink on another thread turns step into a hand-off of its own.
class TransferProgress
{
public:
    virtual ~TransferProgress() = default;
    // `read` of `size` bytes have been read and transformed.
    virtual void step(std::uint32_t read, std::uint32_t size) = 0;
    // Asked before every piece; true ends the transfer with TransferCancelled.
    virtual bool stopRequested() { return false; }
};

// A transfer ended because its progress sink asked it to stop.
class TransferCancelled : public std::runtime_error
{
public:
    TransferCancelled() : std::runtime_error("Transfer interrupted") {}
};

// RC4 for the file tool: the stream operations of TDCP_cipher with progress. The bytes are
// those of EncryptStream/DecryptStream, cut into the same 8192-byte cipher calls.
class T_TDCP_rc4 : public TDCP_rc4
{
public:
    using TDCP_rc4::TDCP_rc4;

    // A step is reported only when its whole-number percentage differs from the last one
    // reported, so a slow sink costs at most about a hundred hand-offs per transfer; the last
    // step always reports where the transfer ended. A read that yields nothing is skipped and
    // reports nothing. Returns the bytes read. Errors of either stream pass through unchanged,
    // after the pieces before them were written.
    std::uint32_t StreamEncrypt(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size,
                                TransferProgress *Progress = nullptr);
    std::uint32_t StreamDecrypt(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size,
                                TransferProgress *Progress = nullptr);

private:
    std::uint32_t stream(QIODevice &InStream, QIODevice &OutStream, std::uint32_t Size,
                         TransferProgress *Progress, bool encrypt);
};
