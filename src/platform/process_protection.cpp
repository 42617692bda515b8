#include "platform/process_protection.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace ProcessProtection {

bool makeNonDumpable()
{
#ifdef Q_OS_LINUX
    // The limit covers a crash before the flag is set and any later change of the flag by a
    // set-uid exec; the flag alone also stops same-user ptrace and reads of /proc/PID/mem.
    const rlimit none{0, 0};
    const bool limited = setrlimit(RLIMIT_CORE, &none) == 0;
    const bool flagged = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && flagged;
#else
    return true;
#endif
}

} // namespace ProcessProtection
