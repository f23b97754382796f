// Keeping handles of named semaphores from one call to the next: this layer's own, beyond the
// old platform's semaphores (os2sem.h). A caller that opens the same names again and again
// (every event and resource function opens its semaphore by name) may keep the handle of
// an earlier open instead, and answer as if it had opened the name afresh, as long as both
// hold: no name was made or removed anywhere since it opened (the generation has not moved),
// and some process still holds the semaphore.
#pragma once

#include <cstdint>

#include "os2def.h"

namespace os2 {

// A count that moves whenever a named object of the user is made or ends, in any process.
uint64_t NamesGeneration();

// Whether the semaphore behind a handle of DosOpenEventSem or DosOpenMutexSem is still held
// by some process (this one included). False for a handle that is not open.
bool SemaphoreHeld(uint32_t handle);

}  // namespace os2
