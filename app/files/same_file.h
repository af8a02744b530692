#pragma once
// Whether two names lead to the same file, compared by name before anything
// is opened. Outputs that are opened already compare with OutputFile::landsOn
// and sharesTargetWith, which leave no window between the check and the write.

#include <string>

// True when both names reach the same place (the same name in the same folder,
// through links and mounts) or the same existing file (device and inode, also
// through hard links). An empty name names no file and is never the same.
bool namesSameFile(const std::string& first, const std::string& second);
