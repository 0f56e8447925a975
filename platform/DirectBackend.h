// The direct back end: the processor's own I/O instructions on the port addresses, with
// the kernel's permission (ioperm). Only x86 processors have them; elsewhere the back end
// is never available.
#pragma once

#include "platform/IoBackend.h"

namespace platform {

// The once-per-run test: whether this process can be given raw I/O access (it has
// CAP_SYS_RAWIO and the kernel is not locked down).
bool DirectIoAvailable();
// The back end; only meant for use after DirectIoAvailable() said yes.
IoBackend& DirectIoBackend();

} // namespace platform
