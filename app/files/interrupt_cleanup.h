#pragma once
// Temporary files that an interrupt removes: on SIGINT, SIGTERM or SIGHUP the
// handler unlinks every temporary still tracked, then ends the process with
// that signal (the shell sees 130, 143 or 129). Only async-signal-safe calls
// run in the handler: the tracked names live in a fixed table of slots.

// Installs the handler for the three signals. Called once at program start.
void removeTemporariesOnInterrupt();

// Tracks `name` in the folder opened as `folder` (the descriptor must stay
// open while tracked). Returns the slot to untrack, or -1 when the name is too
// long or every slot is taken (the file is then only removed by its owner).
int trackTemporary(int folder, const char* name);
void untrackTemporary(int slot);

// While one of these lives, an interrupt waits: it is acted on when the last
// one goes. For steps that must not be cut in two, such as the two renames
// of a key pair.
class InterruptsDeferred {
public:
    InterruptsDeferred();
    ~InterruptsDeferred();
    InterruptsDeferred(const InterruptsDeferred&) = delete;
    InterruptsDeferred& operator=(const InterruptsDeferred&) = delete;
};
