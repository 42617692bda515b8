#include "filecrypt/write_behind.h"

#include "crypto/secure_wipe.h"
#include "platform/file_writeback.h"

#include <QFileDevice>

#include <cstring>

namespace {
constexpr std::size_t BlockSize = 1 << 20;
// Blocks waiting for the writer before the producer waits for it in turn.
constexpr std::size_t MaxPending = 3;
// How much the file takes before the disk is asked to start on it.
constexpr qint64 WritebackRange = 8 << 20;
} // namespace

WriteBehindDevice::WriteBehindDevice(QFileDevice &target) : m_target(target)
{
    m_current.reserve(BlockSize);
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_writer = std::thread([this] { writeLoop(); });
}

WriteBehindDevice::~WriteBehindDevice()
{
    stop(false);
    // Blocks are reused, so each is overwritten by what follows; wiping them once at the end
    // leaves none of the data behind.
    m_spare.push_back(std::move(m_current));
    for (Block &block : m_spare) {
        block.resize(block.capacity());
        secureWipe(block.data(), block.size());
    }
}

bool WriteBehindDevice::finish()
{
    if (!m_current.empty())
        queueCurrent();
    stop(true);
    std::lock_guard lock(m_mutex);
    return !m_failed;
}

void WriteBehindDevice::abort()
{
    stop(false);
}

void WriteBehindDevice::stop(bool drain)
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        if (!drain) {
            m_failed = true;
            for (Block &block : m_pending)
                m_spare.push_back(std::move(block));
            m_pending.clear();
        }
    }
    m_changed.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

qint64 WriteBehindDevice::readData(char *, qint64)
{
    return -1;
}

qint64 WriteBehindDevice::writeData(const char *data, qint64 size)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failed || m_closing)
            return -1;
    }
    qint64 done = 0;
    while (done < size) {
        const std::size_t room = BlockSize - m_current.size();
        const std::size_t n = std::min(room, std::size_t(size - done));
        m_current.insert(m_current.end(), data + done, data + done + n);
        done += qint64(n);
        if (m_current.size() == BlockSize)
            queueCurrent();
    }
    return size;
}

void WriteBehindDevice::queueCurrent()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.size() < MaxPending || m_failed; });
    m_pending.push_back(std::move(m_current));
    if (!m_spare.empty()) {
        m_current = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        m_current = Block();
        m_current.reserve(BlockSize);
    }
    m_current.clear();
    lock.unlock();
    m_changed.notify_all();
}

void WriteBehindDevice::writeLoop()
{
    qint64 written = m_target.pos();
    qint64 handedToDisk = written;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_pending.empty() || m_closing; });
        if (m_pending.empty())
            return;
        Block block = std::move(m_pending.front());
        m_pending.pop_front();
        const bool skip = m_failed;
        lock.unlock();

        bool ok = true;
        if (!skip) {
            const auto size = qint64(block.size());
            // A short write sets no error; writing the rest makes the system tell why (a full
            // disk, a size limit) so the message names the cause.
            qint64 done = 0;
            while (done < size) {
                const qint64 n = m_target.write(block.data() + done, size - done);
                if (n <= 0)
                    break;
                done += n;
            }
            ok = done == size && m_target.flush();
            written += size;
            if (ok && written - handedToDisk >= WritebackRange) {
                FileWriteback::start(m_target, handedToDisk, written - handedToDisk);
                handedToDisk = written;
            }
        }

        lock.lock();
        if (!ok)
            m_failed = true;
        m_spare.push_back(std::move(block));
        m_changed.notify_all();
    }
}
