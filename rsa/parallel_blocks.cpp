#include "rsa/parallel_blocks.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A thread count beyond any machine this runs on: a mistyped setting makes
// no more threads than this.
constexpr long MaxThreads = 256;

// The blocks of one run and what became of them. Workers take blocks until
// none is left or the run is stopped; a taken block is always either
// completed or failed.
class SharedBlocks {
public:
    explicit SharedBlocks(long long count) : count_(count) {}

    // The next block to work on, or -1 when none is left or the run stopped.
    long long take() {
        if (stopped_.load(std::memory_order_relaxed)) return -1;
        long long block = next_.fetch_add(1, std::memory_order_relaxed);
        return block < count_ ? block : -1;
    }
    void completed() { done_.fetch_add(1, std::memory_order_relaxed); }
    // Keeps the code of the lowest failed block, so that the result does not
    // depend on which thread failed first.
    void failed(long long block, int code) {
        std::lock_guard lock(mutex_);
        if (block < firstFailed_) {
            firstFailed_ = block;
            failure_ = code;
        }
        stop();
    }
    void stop() { stopped_.store(true, std::memory_order_relaxed); }
    long long done() const { return done_.load(std::memory_order_relaxed); }

    // Once every worker has returned: all blocks below the lowest failed one
    // and below the next one never taken are complete.
    long long completedPrefix() const { return std::min({firstFailed_, next_.load(), count_}); }
    int failure() const { return failure_; }

private:
    const long long count_;
    std::atomic<long long> next_{0};
    std::atomic<long long> done_{0};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    long long firstFailed_ = LLONG_MAX;
    int failure_ = ResultOk;
};

void workOn(SharedBlocks& blocks, int worker, const BlockWork& work, const std::function<void()>& afterBlock) {
    for (long long block; (block = blocks.take()) >= 0;) {
        int code = work(worker, block);
        if (code != ResultOk) {
            blocks.failed(block, code);
            return;
        }
        blocks.completed();
        afterBlock();
    }
}

// The calling thread's share of the hooks: progress when the count moved
// (read from one thread, so it never goes back), and the cancel question.
class CallerHooks {
public:
    CallerHooks(SharedBlocks& blocks, long long count, const BlockOptions& options)
        : blocks_(blocks), count_(count), options_(options) {}

    void askCancel() {
        if (options_.cancelRequested && options_.cancelRequested()) {
            cancelled_ = true;
            blocks_.stop();
        }
    }
    void reportProgress() {
        long long done = blocks_.done();
        if (!options_.progress || done == reported_) return;
        reported_ = done;
        options_.progress(done, count_);
    }
    bool cancelled() const { return cancelled_; }

private:
    SharedBlocks& blocks_;
    const long long count_;
    const BlockOptions& options_;
    long long reported_ = 0;
    bool cancelled_ = false;
};

}  // namespace

int blockThreadCount() {
    if (const char* setting = std::getenv("TESSARIN_THREADS")) {
        char* end = nullptr;
        long threads = std::strtol(setting, &end, 10);
        if (end != setting && *end == '\0' && threads > 0) return static_cast<int>(std::min(threads, MaxThreads));
    }
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

BlockRunOutcome runBlocks(long long count, int workers, const BlockWork& work, const BlockOptions& options) {
    SharedBlocks blocks(count);
    CallerHooks hooks(blocks, count, options);
    hooks.askCancel();
    {
        std::vector<std::jthread> helpers;
        try {
            for (int worker = 1; worker < workers; ++worker)
                helpers.emplace_back([&blocks, &work, worker] { workOn(blocks, worker, work, [] {}); });
        } catch (...) {
            // No more threads to be had: the ones started and this one share the blocks.
        }
        workOn(blocks, 0, work, [&hooks] {
            hooks.reportProgress();
            hooks.askCancel();
        });
    }  // the helpers are joined here
    hooks.reportProgress();
    BlockRunOutcome outcome;
    outcome.completed = blocks.completedPrefix();
    outcome.failure = blocks.failure();
    outcome.cancelled = hooks.cancelled() && outcome.completed < count;
    return outcome;
}
