#pragma once

#include <QIODevice>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class QFileDevice;

// Hands what is written to it on to a file from a thread of its own, in blocks, so that the
// disk work of a transfer (the write calls, and asking the disk to start writing every few
// megabytes) runs beside the cipher instead of between its pieces. Once a write to the file
// has failed, every further write here fails too. Opened write-only on construction.
class WriteBehindDevice final : public QIODevice
{
public:
    explicit WriteBehindDevice(QFileDevice &target);
    // Drops whatever is still pending and wipes the blocks.
    ~WriteBehindDevice() override;

    // Writes out what is pending and waits until the file has it all. False when a write failed
    // (the file's errorString tells why). Nothing may be written afterwards.
    [[nodiscard]] bool finish();
    // Stops at once, dropping what is pending; the file may then be inspected or discarded.
    void abort();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    using Block = std::vector<char>;

    void writeLoop();
    void queueCurrent();
    void stop(bool drain);

    QFileDevice &m_target;
    Block m_current;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_pending; // guarded by m_mutex, as are the three below
    std::vector<Block> m_spare;
    bool m_closing = false;
    bool m_failed = false;
    std::thread m_writer;
};
