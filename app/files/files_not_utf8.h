#pragma once
// The files of a folder whose names are not UTF-8, read with their names'
// bytes: a listing that decodes names (Qt's file dialog) leaves them out.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct FileNotUtf8 {
    std::string name;  // the bytes, as the folder holds them
    std::uint64_t size = 0;
    std::time_t modified = 0;

    bool operator==(const FileNotUtf8&) const = default;
};

// The folder's entries whose names are not UTF-8 and that are not folders
// (a link counts as what it leads to; a broken link is left out), in the
// byte order of their names. None when the folder cannot be read.
std::vector<FileNotUtf8> filesNotUtf8(const std::string& folder);
