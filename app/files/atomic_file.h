#pragma once
// Writing a whole file so that it is either fully replaced or left as it was.

#include <string>
#include <string_view>

enum class FileAccess {
    Shared,     // 0666 less the umask
    OwnerOnly,  // 0600: for secrets
};

// Writes bytes to a new file in the folder of path, flushes it to the disk and
// renames it over path. Returns false when any step fails (a missing folder, a
// folder named path, a full disk); the temporary file is then removed and path
// is untouched.
bool writeFileAtomically(const std::string& path, std::string_view bytes, FileAccess access);
