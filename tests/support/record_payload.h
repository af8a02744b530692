#pragma once
// The payload of a decrypted record as a string, cut as the file handlers cut
// it: from byte four for the size the record announces, never past its end.

#include <span>
#include <string>

#include "app/files/file_record.h"

inline std::string recordPayloadText(const std::string& record) {
    std::span<const unsigned char> payload =
        recordPayload(reinterpret_cast<const unsigned char*>(record.data()), static_cast<int>(record.size()));
    return std::string(payload.begin(), payload.end());
}
