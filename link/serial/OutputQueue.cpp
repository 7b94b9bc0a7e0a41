/*
 * Asks the kernel with TIOCOUTQ; a failed call gives -1, while 0 means drained.
 */
#include "link/serial/OutputQueue.h"

#ifndef Q_OS_WIN
#include <sys/ioctl.h>
#endif

qint64 OutputQueue(qintptr Descriptor)
{
#ifdef Q_OS_WIN
    Q_UNUSED(Descriptor);
    return -1;
#else
    int n = 0;
    if (Descriptor < 0 || ::ioctl(int(Descriptor), TIOCOUTQ, &n) != 0)
        return -1;
    return n;
#endif
}
