/*
 * Lets a test make a chosen write step fail with EIO, through a hook that counts steps from one.
 */
#include "app/files/write_faults.h"

#include <cerrno>

namespace {

WriteStepHook currentHook = nullptr;
long stepsSoFar = 0;

}  // namespace

void setWriteStepHook(WriteStepHook hook) {
    currentHook = hook;
    stepsSoFar = 0;
}

bool writeStepGoesAhead() {
    if (currentHook == nullptr || currentHook(++stepsSoFar)) return true;
    errno = EIO;
    return false;
}
