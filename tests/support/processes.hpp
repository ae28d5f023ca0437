#pragma once

#include <sys/types.h>

namespace oak::testing {

// No process `pid` runs: it is absent, or a zombie that nobody reaped yet
// (as a killed orphan may be for a moment).
bool process_gone(pid_t pid);

// No process `pid` exists at all, zombies included: it has been reaped.
bool process_reaped(pid_t pid);

}  // namespace oak::testing
