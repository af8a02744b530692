#include "bignum/random.h"

#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace {

// Bytes fetched from the kernel in one call, so that a draw is usually a read
// from memory. Two bytes make one draw.
constexpr std::size_t PoolBytes = 4096;

struct RandomPool {
    unsigned char bytes[PoolBytes];
    std::size_t next = PoolBytes;  // PoolBytes: empty, refill before the next draw
};

RandomPool pool;

// A forked child must not replay the parent's unused bytes: it starts empty.
void emptyPoolInChild() { pool.next = PoolBytes; }

void registerForkHandler() {
    static const bool registered = pthread_atfork(nullptr, nullptr, emptyPoolInChild) == 0;
    (void)registered;
}

// Fills the pool completely; getrandom may return fewer bytes than asked for
// or be interrupted by a signal, so it is called until the pool is full.
void refillPool() {
    registerForkHandler();
    std::size_t filled = 0;
    while (filled < PoolBytes) {
        ssize_t got = getrandom(pool.bytes + filled, PoolBytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    pool.next = 0;
}

}  // namespace

void seedRandom() {}

int random15() {
    if (pool.next + 2 > PoolBytes) refillPool();
    unsigned value = pool.bytes[pool.next] | (static_cast<unsigned>(pool.bytes[pool.next + 1]) << 8);
    pool.next += 2;
    return static_cast<int>(value & 0x7FFF);
}

BigNum randomDigits(int count) {
    BigNum x(count, 0, count, 0);
    for (int i = 0; i < count; ++i) x.re[i] = random15();
    for (int i = 0; i < count; ++i) x.im[i] = random15();
    return x;
}

BigNum randomFourDigits() {
    BigNum x;
    x.isComplex = 1;
    for (int i = 0; i < 4; ++i) x.re[i] = random15();
    for (int i = 0; i < 4; ++i) x.im[i] = random15();
    return x;
}
