// The driver back end: byte I/O through the kernel's ppdev driver, for the registers of the
// ports this process has claimed (see PpdevDevice.h).
#pragma once

#include "platform/IoBackend.h"

#include <memory>

namespace platform {

// The back end, or nullptr with the last error set (ERROR_NO_SUCH_DEVICE) when the kernel
// has no ppdev driver.
std::unique_ptr<IoBackend> LoadPpdevBackend();

} // namespace platform
