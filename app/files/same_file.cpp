#include "app/files/same_file.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {

// The absolute path of a name that does not exist (yet): links in the part
// that exists are resolved, "." and ".." removed.
std::filesystem::path resolvedPath(const std::string& name) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
    return error ? std::filesystem::path(name).lexically_normal() : path;
}

}  // namespace

bool namesSameFile(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return false;
    struct stat a {}, b {};
    const bool firstExists = ::stat(first.c_str(), &a) == 0;
    const bool secondExists = ::stat(second.c_str(), &b) == 0;
    if (firstExists && secondExists) return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    if (firstExists != secondExists) return false;
    return resolvedPath(first) == resolvedPath(second);
}
