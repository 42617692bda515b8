#pragma once

#include "crypto/stream_rc4.h"
#include "filecrypt/file_container.h"
#include "filecrypt/output_file.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

class QFile;
class QIODevice;

// A body transfer, or its preparation, failed; the message names the file and the cause.
class TransferError : public std::runtime_error
{
public:
    explicit TransferError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum class TransferDirection
{
    Encrypt,
    Decrypt
};

// One body transfer and everything it owns. The destination is an OutputFile: a file is
// replaced only when the whole body is in, and a failed transfer leaves no partial output.
struct TransferTask
{
    TransferTask();
    TransferTask(TransferTask &&) noexcept;
    TransferTask &operator=(TransferTask &&) noexcept;
    ~TransferTask();

    TransferDirection direction = TransferDirection::Encrypt;
    std::unique_ptr<T_TDCP_rc4> cipher;      // keyed, at the start of its keystream
    std::unique_ptr<QIODevice> source;       // open, standing at the first byte of the body
    std::unique_ptr<OutputFile> destination; // open; for encryption the header is already in
    std::uint32_t size = 0;                  // body bytes
    QString sourceName;                      // for messages
};

// The fixed passphrase (a setting) and the password, both as bytes of the code page.
FileContainerKeys fileContainerKeys(const QByteArray &password, int codePage);

// Opens the source, refuses one that is no regular file or of 4 GiB or more before anything is
// written, opens the container's OutputFile and writes the header. Throws TransferError.
[[nodiscard]] TransferTask beginEncryption(const QString &sourcePath, const OutputTarget &container,
                                           const TDataCrpFile &header, const FileContainerKeys &keys);

// For a container whose header readFileContainerHeader has read (the cipher keyed, the file at
// the body): refuses a body of 4 GiB or more, then opens the output's OutputFile. Throws
// TransferError.
[[nodiscard]] TransferTask beginDecryption(std::unique_ptr<QFile> container,
                                           std::unique_ptr<T_TDCP_rc4> cipher, qint64 bodyBytes,
                                           const OutputTarget &output);

// Streams the body on the calling thread and commits the destination. Whatever happens, the
// cipher is burnt and released and the source closed; on failure the destination is discarded
// and TransferError (or TransferCancelled, when the progress sink asked to stop) is thrown. A
// source that ends before the body's size, or an encrypted source that holds more than its
// stated size (a file of the kernel's, whose size reads 0), is a failure, not a wrong output.
void runTransfer(TransferTask &task, TransferProgress *progress = nullptr);

// SRC with its extension replaced by ".crpfls", added when it has none (a leading dot does not
// start an extension).
QString defaultContainerPath(const QString &sourcePath);

// The name stored in a container reduced to a plain file name: whatever precedes the last "/"
// or "\" is dropped, so a container cannot direct its output into another folder. Returns an
// empty string for a name that is no file name ("", ".", ".."), or one that holds control
// characters or bidirectional overrides, which could disguise it ("evil\u202Etxt.exe").
QString safeStoredFileName(const QString &stored);
