#pragma once
// Fault injection for the tests: every step that puts an output on the disk
// (a write, a flush, a rename) asks the hook first. The hook sees the steps
// counted from 1 since it was set; it returns false to make that step fail as
// if the system had refused it, or ends the process there (a kill at that
// step). Without a hook every step goes ahead.

using WriteStepHook = bool (*)(long step);

void setWriteStepHook(WriteStepHook hook);  // nullptr switches it off

// Called by the output files before each step: false when it must fail.
bool writeStepGoesAhead();
