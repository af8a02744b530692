#include "app/files/target_name.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path before it gives up (ELOOP).
constexpr int MostLinksFollowed = 40;

// The path a name leads to once the symbolic links at its end are followed;
// a link may lead to a name that does not exist yet. Nothing for a loop.
std::optional<fs::path> followLinks(fs::path path) {
    for (int hop = 0; hop < MostLinksFollowed; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code error;
        const fs::path link = fs::read_symlink(path, error);
        if (error) return std::nullopt;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return std::nullopt;
}

}  // namespace

std::optional<TargetName> resolveTargetName(const std::string& name) {
    const std::optional<fs::path> path = followLinks(name);
    if (!path) return std::nullopt;
    const fs::path leaf = path->filename();
    if (leaf.empty() || leaf == "." || leaf == "..") return std::nullopt;
    const fs::path folder = path->parent_path().empty() ? fs::path(".") : path->parent_path();
    TargetName target;
    target.folder = FileDescriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::optional<FileIdentity> folderIdentity = target.folder.identity();
    if (!folderIdentity) return std::nullopt;
    target.folderIdentity = *folderIdentity;
    target.leaf = leaf.string();
    return target;
}

std::optional<FileIdentity> TargetName::existingFile() const {
    struct stat info {};
    if (::fstatat(folder.get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}
