#include "app/files/file_record.h"

#include <algorithm>
#include <cstdint>

ReadOutcome readRecord(InputFile& file, FileBytes& record) {
    const ReadOutcome outcome = readIntoMemory(file, RecordSizeField, record);
    if (outcome != ReadOutcome::Read) return outcome;
    putRecordSize(static_cast<std::uint32_t>(record.length - RecordSizeField), record.bytes.get());
    return outcome;
}

std::span<const unsigned char> recordPayload(const unsigned char* record, int length) {
    if (record == nullptr || length <= RecordSizeField) return {};
    const std::uint32_t size = recordSizeOf(record);
    // The end wraps like the 32-bit sum it is: a size of 2^32 - 4 or more ends
    // before the payload starts and gives nothing.
    const std::uint32_t end = static_cast<std::uint32_t>(RecordSizeField) + size;
    if (end <= static_cast<std::uint32_t>(RecordSizeField)) return {};
    const std::uint32_t stop = std::min(end, static_cast<std::uint32_t>(length));
    return {record + RecordSizeField, static_cast<std::size_t>(stop - RecordSizeField)};
}
