/*
 * Keeps a fixed table of temporaries that a signal handler unlinks on SIGINT, SIGTERM or SIGHUP.
 * trackTemporary claims a Free slot by compare-exchange, holds it as Filling while the folder and
 * name are copied, then marks it Tracked; untrackTemporary frees it. The handler records the
 * signal and, when no InterruptsDeferred is alive, unlinks the Tracked files and re-raises the
 * signal with its default action; otherwise the last InterruptsDeferred destroyed does this.
 */
#include "app/files/interrupt_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr int Slots = 64;
constexpr std::size_t NameBytes = 256;  // a file name's 255 bytes and its end
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

// Filling keeps a half-copied name from being unlinked, because removeTracked acts only on Tracked
// slots.
enum SlotState : int { Free, Filling, Tracked };

struct Slot {
    std::atomic<int> state{Free};
    int folder = -1;
    char name[NameBytes] = {};
};

Slot slots[Slots];
std::atomic<int> deferring{0};
std::atomic<int> pendingSignal{0};

void removeTracked() {
    for (Slot& slot : slots)
        if (slot.state.load() == Tracked) ::unlinkat(slot.folder, slot.name, 0);
}

// Removes the temporaries, then lets the signal end the process as it would
// have without the handler.
void endWith(int signal) {
    removeTracked();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void onInterrupt(int signal) {
    const int savedErrno = errno;
    pendingSignal.store(signal);
    if (deferring.load() == 0) {
        // Whoever exchanges out the nonzero value acts on it, the handler or the last destructor,
        // so a signal ends the process once.
        const int pending = pendingSignal.exchange(0);
        if (pending != 0) endWith(pending);
    }
    errno = savedErrno;
}

}  // namespace

void removeTemporariesOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // The three signals are blocked while the handler runs, so a second one cannot cut into the
    // removal.
    for (int signal : Signals) sigaddset(&action.sa_mask, signal);
    for (int signal : Signals) ::sigaction(signal, &action, nullptr);
}

int trackTemporary(int folder, const char* name) {
    // A name of 256 bytes or more leaves no room for its end, so it is not tracked.
    if (std::strlen(name) >= NameBytes) return -1;
    for (int i = 0; i < Slots; ++i) {
        int expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Filling)) continue;
        slots[i].folder = folder;
        std::strcpy(slots[i].name, name);
        slots[i].state.store(Tracked);
        return i;
    }
    return -1;
}

void untrackTemporary(int slot) {
    if (slot >= 0 && slot < Slots) slots[slot].state.store(Free);
}

InterruptsDeferred::InterruptsDeferred() { deferring.fetch_add(1); }

InterruptsDeferred::~InterruptsDeferred() {
    if (deferring.fetch_sub(1) != 1) return;
    const int pending = pendingSignal.exchange(0);
    if (pending != 0) endWith(pending);
}
