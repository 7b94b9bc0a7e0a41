#pragma once

#include <QtGlobal>

// Bytes written to a descriptor that the system still holds: for a terminal
// those not yet on the line, for a TCP socket those the peer has not yet
// acknowledged. -1 when the system cannot tell, as under Windows, which keeps
// no such count for a socket (its serial ports report theirs through their
// comm calls).
qint64 OutputQueue(qintptr Descriptor);
