#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// A file whose failures name the system's own cause. Qt reports a write that the disk cut short
// (a full disk, a quota, a size limit) as "Unknown error": the errno is taken here instead.
class SystemFile final : public QFile
{
public:
    using QFile::QFile;

    // Flushes what is buffered; false with the cause in errorString().
    [[nodiscard]] bool flushKeepingCause();
    // Tests: after this many bytes every write fails with the given errno, as a filling disk does.
    void failWritesAfter(qint64 bytes, int error);

protected:
    qint64 writeData(const char *data, qint64 size) override;

private:
    qint64 failed(int error);

    qint64 m_written = 0;
    qint64 m_failAfter = -1;
    int m_failError = 0;
};

// The system's text for an errno value.
QString systemErrorText(int error);

// A new version of a file, written to a temporary file beside the file's real place and put
// there in one rename once complete, so the place holds the old file or the new one, never a
// part. The temporary file has a short name of its own: any name the folder takes can be saved.
//  - A link chain at the place is followed to its end unless told not to: the new content lands
//    where the links lead and the links stay links.
//  - A file that was there keeps its mode and, where the system permits, its owner and group;
//    a new file gets the mode the user's umask gives (0666 masked).
//  - With a backup path, the previous file takes that name once the new file is in place; the
//    earlier backup is replaced only then, and every failure leaves both names as they were.
class FileReplacement
{
public:
    // Tests: one step failing as the system would fail it, with the errno it would give. A
    // failing Write lets writtenBytes through first.
    enum class Step
    {
        Create,
        Write,
        Sync,
        Backup, // linking the previous file to a temporary name beside it (some errors: moved)
        Replace,
        Rotate, // giving the kept previous file the backup's name
    };
    struct StepFault
    {
        Step step = Step::Write;
        int error = 0;
        qint64 writtenBytes = 0;
    };
    static void setStepFaultForTesting(std::optional<StepFault> fault);

    // The end of the link chain at path (the file itself when it is no link); the end need not
    // exist. Empty when the chain loops.
    static QString resolvedPath(const QString &path);
    // Whether a file name is one of the temporary files this class writes new content into, as
    // a process that ended mid-write leaves them.
    static bool isTemporaryName(const QString &fileName);

    // followLinks false: a link at the place is replaced itself. backupPath empty: no backup.
    explicit FileReplacement(const QString &path, bool followLinks = true, const QString &backupPath = {});
    // Removes the temporary file unless the replacement was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Creates the temporary file, opened write-only with the extra mode flags. False with
    // errorString() on failure.
    [[nodiscard]] bool open(QIODevice::OpenMode extra = {});
    SystemFile &device() { return *m_file; }
    const QString &temporaryPath() const { return m_temporaryPath; }
    // Where the new file goes: the end of the link chain, or the place itself.
    const QString &targetPath() const { return m_target; }

    // Puts what was written on the disk. False with errorString() on failure; the replacement
    // is then discarded.
    [[nodiscard]] bool sync();
    // Gives the new file its attributes and its place, keeping the backup if asked. Syncs first
    // unless done. False with errorString(); everything is then as it was before open().
    [[nodiscard]] bool commit();
    // Drops the temporary file; the place keeps what it held.
    void discard();

    QString errorString() const { return m_error; }

private:
    bool fail(const QString &error);
    bool applyAttributes();
    bool putInPlace();

    QString m_path;
    bool m_followLinks;
    QString m_backupPath;
    QString m_target;
    QString m_temporaryPath;
    std::unique_ptr<SystemFile> m_file;
    QString m_error;
    bool m_synced = false;
    bool m_done = false;
};
