#pragma once

#include <QtGlobal>

class QFileDevice;

namespace FileWriteback {

// Asks the system to start writing the given byte range of an open file to its disk without
// waiting for it, so that a later sync finds that part done. Where the system offers no such
// request this does nothing; it never fails.
void start(QFileDevice &file, qint64 offset, qint64 length);

} // namespace FileWriteback
