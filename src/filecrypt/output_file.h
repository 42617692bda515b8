#pragma once

#include "platform/interrupt_signal.h"

#include <QFileDevice>
#include <QString>

#include <memory>
#include <optional>

class FileReplacement;
class SystemFile;

// Where a command's output goes and how it takes the place of what is there.
//  - "-" is standard output.
//  - A character device or a pipe already standing at the place is written straight into: it
//    holds nothing to protect, and a temporary file renamed over it would destroy it.
//  - Anything else gets a temporary file beside it that replaces the place only when the whole
//    output is in, so a failure leaves what was there untouched (a FileReplacement: a link
//    chain is followed to its end, a replaced file keeps its mode and owner).
//  - A name the program made up itself (a stored name, a default name) never follows a
//    symbolic link: whoever can write into that folder could otherwise send the output
//    anywhere. The temporary file then replaces the link itself.
// Failures name the system's own cause.
struct OutputTarget
{
    // A name the user gave converts implicitly: that is the common case.
    OutputTarget(QString outputPath, bool derivedName = false)
        : path(std::move(outputPath)), derived(derivedName)
    {}

    QString path;
    bool derived = false; // the program chose the name, not the user
};

enum class OutputPlace
{
    Missing,
    Existing,    // a regular file, or (for a derived name) a link of any kind
    Stream,      // standard output, a character device or a pipe
    Directory,   // never an output
    NameTooLong, // more than the folder takes
    Unusable,    // a block device, a socket or the like
};

// What stands at the target now: lstat for derived names, stat (through links) otherwise.
OutputPlace inspectOutput(const OutputTarget &target);

// Tests: one step of an output failing as the system would fail it, with the errno it would
// give. Write lets writtenBytes through and then fails every write; Commit fails the flush to the
// disk, Rename the replacing of the place.
struct OutputFault
{
    enum class Step
    {
        Open,
        Write,
        Commit,
        Rename,
    };
    Step step = Step::Write;
    int error = 0;
    qint64 writtenBytes = 0;
};

class OutputFile
{
public:
    static void setFaultForTesting(std::optional<OutputFault> fault);

    explicit OutputFile(OutputTarget target);
    // Discards the output unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // WriteOnly, optionally with Unbuffered. False with errorString() on failure.
    [[nodiscard]] bool open(QIODevice::OpenMode extra = {});
    QFileDevice &device();
    bool isStream() const { return m_stream; }
    // Puts the output in place (or flushes a stream). False with errorString() on failure.
    [[nodiscard]] bool commit();
    // Drops whatever was written; the place keeps what it held.
    void discard();

    const QString &path() const { return m_target.path; }
    QString errorString() const;

private:
    OutputTarget m_target;
    std::unique_ptr<SystemFile> m_streamDevice;
    std::unique_ptr<FileReplacement> m_replacement;
    std::unique_ptr<InterruptSignal::PartialFile> m_partial; // removed if a signal ends the process
    QString m_error;
    bool m_stream = false;
    bool m_done = false;
};
