#pragma once

#include <QtGlobal>

class QIODevice;

// Whole reads and writes of the small fixed fields of the container formats.

// Writes all bytes or throws StreamWriteError: a short write is never taken for a stored field.
void writeAll(QIODevice &out, const char *data, qint64 size);

// Fills the buffer from the device; bytes beyond the end of the data stay zero, as the formats
// read a cut field. Returns the count actually read, or -1 when the device reports an error.
qint64 readPadded(QIODevice &in, char *buffer, qint64 size);
