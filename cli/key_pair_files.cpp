#include "cli/key_pair_files.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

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

bool writeKeyFile(const std::string& path, int bits, const std::string& exponent, const std::string& modulus,
                  FileAccess access) {
    const std::string bytes = keyFileBytes(std::to_string(bits), exponent, modulus);
    const auto failure = writeOutput(path, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, access);
    if (failure) reportFailure(path, *failure);
    return !failure;
}

}  // namespace

void requireTwoFiles(const KeyPairPaths& paths) {
    if (paths.encryptionKey == "-" || paths.decryptionKey == "-")
        throw UsageError("key files are written to files, not to standard output");
    if (paths.encryptionKey == paths.decryptionKey || namesSameFile(paths.encryptionKey, paths.decryptionKey))
        throw UsageError("the encryption and the decryption key need two different files");
}

bool writeKeyPairFiles(const KeyPairTexts& keys, const KeyPairPaths& paths) {
    const bool encryptionKeyExisted = exists(paths.encryptionKey);
    if (!paths.replace) {
        for (const std::string& path : {paths.encryptionKey, paths.decryptionKey}) {
            if (exists(path)) {
                reportFailure(path, "already exists (--force replaces it)");
                return false;
            }
        }
    }
    if (!writeKeyFile(paths.encryptionKey, keys.bits, keys.publicExp, keys.modulus, FileAccess::Shared)) return false;
    if (writeKeyFile(paths.decryptionKey, keys.bits, keys.privateExp, keys.modulus, FileAccess::OwnerOnly)) {
        std::printf("%s: encryption key, %d bits\n%s: decryption key, %d bits\n", paths.encryptionKey.c_str(),
                    keys.bits, paths.decryptionKey.c_str(), keys.bits);
        return true;
    }
    // Neither: the new encryption key goes again, unless it replaced an older
    // one, which is gone already.
    if (!encryptionKeyExisted) ::unlink(paths.encryptionKey.c_str());
    else reportFailure(paths.encryptionKey, "replaced, but its decryption key could not be written");
    return false;
}
