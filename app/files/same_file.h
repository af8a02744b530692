#pragma once
// Whether two names lead to the same file, so that an output never truncates
// an input.

#include <string>

// True when both names exist and are the same file (same device and inode:
// also through links), or when neither exists and both resolve to the same
// absolute path. An empty name names no file and is never the same.
bool namesSameFile(const std::string& first, const std::string& second);
