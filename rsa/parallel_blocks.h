#pragma once
// Blocks of one call shared among threads. Blocks are handed out one at a
// time in increasing order, so whenever the run stops every block below the
// first one not done is complete: the caller keeps that prefix.

#include <functional>

#include "rsa/engine.h"

// Transforms block `block` with the workspace of worker `worker` (0 is the
// calling thread); returns ResultOk or the failure's result code, never throws.
using BlockWork = std::function<int(int worker, long long block)>;

struct BlockRunOutcome {
    long long completed = 0;  // blocks 0 .. completed - 1 are all done
    int failure = ResultOk;   // result code of the lowest failed block
    bool cancelled = false;   // stopped by the cancel hook before the last block
};

// Runs work on blocks 0 .. count - 1 with up to `workers` threads (the
// calling thread one of them; fewer when the system gives no more). The
// first failure stops the handing out; the hooks of options run on the
// calling thread after each of its blocks (and the cancel hook once before).
BlockRunOutcome runBlocks(long long count, int workers, const BlockWork& work, const BlockOptions& options);
