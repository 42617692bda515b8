/*
 * Moves small fixed-size fields between a QIODevice and memory; a short write throws.
 */
#include "crypto/stream_io.h"

#include "crypto/dcp_errors.h"

#include <QIODevice>

#include <cstring>

void writeAll(QIODevice &out, const char *data, qint64 size)
{
    if (out.write(data, size) != size)
        throw StreamWriteError(DcpMessages::StreamWrite);
}

qint64 readPadded(QIODevice &in, char *buffer, qint64 size)
{
    // Zeroing first leaves any unread tail zero; on -1, the bytes read before the error stay in
    // the buffer.
    std::memset(buffer, 0, size_t(size));
    qint64 total = 0;
    while (total < size) {
        const qint64 got = in.read(buffer + total, size - total);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}
