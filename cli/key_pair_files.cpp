#include "cli/key_pair_files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/files/output_file.h"
#include "app/files/key_file.h"
#include "app/files/same_file.h"
#include "cli/file_io.h"
#include "cli/report.h"

namespace {

bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

// One key file on its way: written to its temporary file first, put in
// place only when both are on the disk.
struct PendingKeyFile {
    const std::string& path;
    std::string bytes;
    FileAccess access;
    std::optional<OutputFile> file;
};

// Runs a step on both files in order; false after reporting the first that
// failed.
template <typename Step>
bool eachSucceeds(std::array<PendingKeyFile, 2>& files, Step step) {
    for (PendingKeyFile& pending : files) {
        errno = 0;
        if (!step(pending)) {
            reportFailure(pending.path, failureReason("cannot be written"));
            return false;
        }
    }
    return true;
}

}  // namespace

void requireTwoFiles(const KeyPairPaths& paths) {
    if (paths.encryptionKey == "-" || paths.decryptionKey == "-")
        throw UsageError("key files are written to files, not to standard output");
    if (paths.encryptionKey == paths.decryptionKey || namesSameFile(paths.encryptionKey, paths.decryptionKey))
        throw UsageError("the encryption and the decryption key need two different files");
}

bool writeKeyPairFiles(const KeyPairTexts& keys, const KeyPairPaths& paths) {
    if (!paths.replace) {
        for (const std::string& path : {paths.encryptionKey, paths.decryptionKey}) {
            if (exists(path)) {
                reportFailure(path, "already exists (--force replaces it)");
                return false;
            }
        }
    }
    const std::string size = std::to_string(keys.bits);
    std::array<PendingKeyFile, 2> files{
        PendingKeyFile{paths.encryptionKey, keyFileBytes(size, keys.publicExp, keys.modulus), FileAccess::Shared, {}},
        PendingKeyFile{paths.decryptionKey, keyFileBytes(size, keys.privateExp, keys.modulus), FileAccess::OwnerOnly, {}},
    };
    const bool written =
        eachSucceeds(files,
                     [](PendingKeyFile& pending) {
                         pending.file = OutputFile::create(pending.path, pending.access);
                         if (pending.file)
                             pending.file->write({reinterpret_cast<const unsigned char*>(pending.bytes.data()),
                                                  pending.bytes.size()});
                         return pending.file && pending.file->flush();
                     }) &&
        eachSucceeds(files, [](PendingKeyFile& pending) { return pending.file->commit(); });
    if (!written) return false;
    std::printf("%s: encryption key, %d bits\n%s: decryption key, %d bits\n", paths.encryptionKey.c_str(), keys.bits,
                paths.decryptionKey.c_str(), keys.bits);
    return true;
}
