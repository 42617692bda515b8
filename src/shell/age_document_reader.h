#pragma once

#include "age/age_file.h"

#include <QFuture>
#include <QString>

#include <memory>

// Opens an age document on a worker thread: its passphrase check (scrypt) may take many seconds
// and gigabytes, which the window's thread must not wait in. Dropped before the worker ends, the
// worker finishes alone and its result (wiped) goes nowhere. Checks run one after another, so
// one given up and one started again never hold their memory at once.
class AgeDocumentReader
{
public:
    // Starts at once.
    AgeDocumentReader(const QString &path, const AgeDecryptKeys &keys);
    ~AgeDocumentReader();
    AgeDocumentReader(const AgeDocumentReader &) = delete;
    AgeDocumentReader &operator=(const AgeDocumentReader &) = delete;

    // Finished once the result is there.
    QFuture<void> finished() const;
    // The result, once finished; the caller wipes the payload.
    AgeFileRead take();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
