/*
 * Starts background writeback of a file's byte range on Linux; on other systems the call does
 * nothing with its arguments.
 */
#include "platform/file_writeback.h"

#include <QFileDevice>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace FileWriteback {

void start(QFileDevice &file, qint64 offset, qint64 length)
{
#ifdef Q_OS_LINUX
    const int fd = file.handle();
    // A closed device, which has no descriptor, or an empty range requests nothing.
    if (fd >= 0 && length > 0)
        ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

} // namespace FileWriteback
