/*
 * Lists a folder with readdir and keeps the names that logTextOf changes, treating those as not
 * UTF-8. Each kept name is stat-ed through the folder's path to drop folders and entries that
 * cannot be stat-ed. The result is sorted by the bytes of the names.
 */
#include "app/files/files_not_utf8.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "app/files/log_text.h"

namespace {

bool isUtf8(const std::string& name) {
    return logTextOf(reinterpret_cast<const unsigned char*>(name.data()), name.size()) == name;
}

struct FolderCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};

}  // namespace

std::vector<FileNotUtf8> filesNotUtf8(const std::string& folder) {
    std::vector<FileNotUtf8> files;
    const std::unique_ptr<DIR, FolderCloser> listing(opendir(folder.c_str()));
    if (!listing) return files;
    // A folder given with a trailing slash does not get a second one.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    while (const dirent* entry = readdir(listing.get())) {
        std::string name = entry->d_name;
        if (isUtf8(name)) continue;
        struct stat status {};
        // stat follows links. A link to a folder is therefore dropped, and a broken link fails
        // stat and is skipped.
        if (stat((prefix + name).c_str(), &status) != 0 || S_ISDIR(status.st_mode)) continue;
        files.push_back({std::move(name), static_cast<std::uint64_t>(status.st_size), status.st_mtime});
    }
    std::sort(files.begin(), files.end(), [](const FileNotUtf8& a, const FileNotUtf8& b) { return a.name < b.name; });
    return files;
}
