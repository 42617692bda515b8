#include "crypto/stream_rc4.h"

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
    if (!Progress)
        return transformStream(InStream, OutStream, Size, encrypt, nullptr);

    // Hands a step to the sink only when its whole-number percentage changes, so a slow sink
    // costs at most about a hundred hand-offs per transfer.
    class PercentSteps final : public StreamObserver
    {
    public:
        PercentSteps(TransferProgress &sink, std::uint32_t size) : m_sink(sink), m_size(size) {}
        void beforePiece() override
        {
            if (m_sink.stopRequested())
                throw TransferCancelled();
        }
        void pieceTransformed(std::uint32_t total) override
        {
            m_total = total;
            const int percent = transferPercent(total, m_size);
            m_lastShown = percent != m_shownPercent;
            if (m_lastShown) {
                m_shownPercent = percent;
                m_sink.step(total, m_size);
            }
        }
        // The last piece may have kept the percentage of the one before it.
        void finish()
        {
            if (!m_lastShown)
                m_sink.step(m_total, m_size);
        }

    private:
        TransferProgress &m_sink;
        std::uint32_t m_size;
        std::uint32_t m_total = 0;
        int m_shownPercent = -1;
        bool m_lastShown = true;
    };

    PercentSteps steps(*Progress, Size);
    const std::uint32_t total = transformStream(InStream, OutStream, Size, encrypt, &steps);
    steps.finish();
    return total;
}
