/*
 * Buffers an input's first bytes while a test needs more, then replays them before reading on.
 */
#include "app/files/look_ahead.h"

#include <algorithm>
#include <cstring>

bool LookAhead::readWhile(const std::function<bool(std::span<const unsigned char>)>& unsettled, std::size_t limit) {
    while (m_bytes.size() < limit && unsettled(m_bytes)) {
        const std::size_t before = m_bytes.size();
        // The buffer grows to limit for the read and is then cut back to the bytes got; a negative
        // result counts as none.
        m_bytes.resize(limit);
        const std::int64_t got = m_read(m_bytes.data() + before, limit - before);
        m_bytes.resize(before + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        if (got <= 0) return got == 0;
    }
    return true;
}

ReadNext LookAhead::reader() {
    return [this](unsigned char* into, std::size_t count) -> std::int64_t {
        // Once every buffered byte is given, reads go straight to the input, so no single read
        // mixes buffered and new bytes.
        if (m_given == m_bytes.size()) return m_read(into, count);
        const std::size_t take = std::min(count, m_bytes.size() - m_given);
        std::memcpy(into, m_bytes.data() + m_given, take);
        m_given += take;
        return static_cast<std::int64_t>(take);
    };
}
