#pragma once

#include <QIODevice>

class QFile;
class QString;

// Lets a long command-line operation stop cleanly on Ctrl+C (SIGINT), SIGTERM or SIGHUP (the
// terminal gone) instead of dying with a half-written output: while a guard lives, the first
// such signal only raises a flag that the operation polls between its steps; a second one ends
// the process as the signal would, after removing the partial files named below.
namespace InterruptSignal {

class Guard
{
public:
    Guard();
    ~Guard();
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

// True once a signal arrived while a guard was alive.
bool requested();

// A file that must not outlive a process ended by a signal (an output not yet complete): while
// this lives, the second signal removes it before the process ends. Only a few are held at once;
// one beyond them is not registered (the first signal's orderly stop still removes it).
class PartialFile
{
public:
    explicit PartialFile(const QString &path);
    ~PartialFile();
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

private:
    int m_slot = -1;
};

// Reads an open file through, but fails (errorString "interrupted") once a guarded signal has
// arrived, even in a read that waits on a pipe, a FIFO or a terminal, which would otherwise go
// on waiting for input that may never come.
class InterruptibleInput final : public QIODevice
{
public:
    // file must be open for reading and nothing read from it yet.
    explicit InterruptibleInput(QFile &file);

    bool isSequential() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile &m_file;
};

} // namespace InterruptSignal
