#include "cli/key_pair_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/files/key_file.h"
#include "app/files/key_pair_save.h"
#include "app/files/same_file.h"
#include "cli/report.h"

namespace {

bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

// What an earlier save that was cut short left behind, when it mattered.
void reportLeftover(LeftoverPair leftover, const KeyPairPaths& paths) {
    if (leftover == LeftoverPair::Completed)
        reportFailure(paths.decryptionKey, "put in place from a save that was cut between its two files");
    if (leftover == LeftoverPair::Stuck)
        reportFailure(paths.decryptionKey, "does not match the encryption key; its match could not be put in place");
}

}  // namespace

void requireTwoFiles(const KeyPairPaths& paths) {
    if (paths.encryptionKey == "-" || paths.decryptionKey == "-")
        throw UsageError("key files are written to files, not to standard output");
    if (paths.encryptionKey == paths.decryptionKey || namesSameFile(paths.encryptionKey, paths.decryptionKey))
        throw UsageError("the encryption and the decryption key need two different files");
}

bool writeKeyPairFiles(const KeyPairTexts& keys, const KeyPairPaths& paths) {
    reportLeftover(resolveLeftoverKeyPair(paths.encryptionKey, paths.decryptionKey), paths);
    if (!paths.replace) {
        for (const std::string& path : {paths.encryptionKey, paths.decryptionKey}) {
            if (exists(path)) {
                reportFailure(path, "already exists (--force replaces it)");
                return false;
            }
        }
    }
    const std::string size = std::to_string(keys.bits);
    const KeyPairSaved saved =
        saveKeyPair({paths.encryptionKey, keyFileBytes(size, keys.publicExp, keys.modulus), FileAccess::Shared},
                    {paths.decryptionKey, keyFileBytes(size, keys.privateExp, keys.modulus), FileAccess::OwnerOnly});
    reportLeftover(saved.leftover, paths);
    if (!saved.saved) {
        reportFailure(saved.failedPath, saved.error != 0 ? systemReason(saved.error) : "cannot be written");
        return false;
    }
    std::printf("%s: encryption key, %d bits\n%s: decryption key, %d bits\n", paths.encryptionKey.c_str(), keys.bits,
                paths.decryptionKey.c_str(), keys.bits);
    return true;
}
