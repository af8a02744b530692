#pragma once
// The first bytes of an input, read ahead to tell its format and then given
// again, before the rest, to whichever reader takes the input: a pipe or a
// FIFO cannot be rewound, and a regular file is read the same way.

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "app/files/block_stream.h"

class LookAhead {
public:
    explicit LookAhead(ReadNext read) : m_read(std::move(read)) {}

    // Reads on while `unsettled` holds for the bytes read so far, up to
    // `limit` bytes or the input's end. False on a read error (errno set).
    bool readWhile(const std::function<bool(std::span<const unsigned char>)>& unsettled, std::size_t limit);
    std::span<const unsigned char> bytes() const { return m_bytes; }

    // Reads the input from its start: the bytes read ahead, then the rest.
    // Valid while this lives.
    ReadNext reader();

private:
    ReadNext m_read;
    std::vector<unsigned char> m_bytes;
    std::size_t m_given = 0;  // bytes read ahead that reader() gave
};
