#include "app/files/file_record.h"

#include <algorithm>
#include <cstdint>

ReadOutcome readRecord(InputFile& file, FileBytes& record) {
    const ReadOutcome outcome = readIntoMemory(file, RecordSizeField, record);
    if (outcome != ReadOutcome::Read) return outcome;
    const auto size = static_cast<std::uint32_t>(record.length - RecordSizeField);
    for (int i = 0; i < RecordSizeField; ++i) record.bytes[i] = static_cast<unsigned char>(size >> (8 * i));
    return outcome;
}

std::span<const unsigned char> recordPayload(const unsigned char* record, int length) {
    if (record == nullptr || length <= RecordSizeField) return {};
    std::uint32_t size = 0;
    for (int i = RecordSizeField - 1; i >= 0; --i) size = (size << 8) | record[i];
    // The end wraps like the 32-bit sum it is: a size of 2^32 - 4 or more ends
    // before the payload starts and gives nothing.
    const std::uint32_t end = static_cast<std::uint32_t>(RecordSizeField) + size;
    if (end <= static_cast<std::uint32_t>(RecordSizeField)) return {};
    const std::uint32_t stop = std::min(end, static_cast<std::uint32_t>(length));
    return {record + RecordSizeField, static_cast<std::size_t>(stop - RecordSizeField)};
}
