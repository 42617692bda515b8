#pragma once

#include "age/age_file.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class CommandLine;
class QFile;

// What the commands share for age input, found by its header whatever the command.

// The exit code for an age outcome, as the other formats map theirs.
int exitCodeFor(AgeStatus status);
// Ends the command with that exit code and a message naming path.
[[noreturn]] void failAge(AgeStatus status, const QString &detail, const QString &path);

// Both read in from its start and leave it there.
// The keys for in: the identities of --identity, and the passphrase when the header holds an
// scrypt stanza or no identity was given. A header that cannot be read fails here, before any
// password is asked.
AgeDecryptKeys ageDecryptKeys(const CommandLine &cl, QIODevice &in);
// The same for a header already read (a stream read once). A scrypt work factor above the
// setting's limit, or needing more than half the physical memory, fails before the password is
// asked. path names the input in messages.
AgeDecryptKeys ageDecryptKeys(const CommandLine &cl, const AgeHeaderSummary &summary, const QString &path);
// The whole payload of an age document read from in, a file or what a stream held (a document
// is held whole anyway); keys gets what was used, so a caller may keep the passphrase (and
// wipes it). path names the input in messages.
QByteArray readAgeDocument(const CommandLine &cl, QIODevice &in, const QString &path, AgeDecryptKeys &keys);

// The header as info and file-info print it: no key needed, nothing decrypted.
QJsonObject ageInfo(QIODevice &in, const QString &path);
