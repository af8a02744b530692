#include "cli/private_key_load.h"

#include "app/files/input_file.h"
#include "cli/file_io.h"
#include "cli/key_load.h"
#include "cli/openssh_private_key.h"

namespace {

// A private key file is a few kilobytes; anything far larger is no key.
constexpr std::int64_t LargestKeyFile = 1 << 20;

PrivateKeyLoad fromImport(ImportResult imported) {
    if (imported.key && imported.key->privateExp.empty()) return {std::nullopt, "a public key cannot decrypt", false};
    return {std::move(imported.key), std::move(imported.reason), false};
}

}  // namespace

PrivateKeyLoad loadPrivateKey(const std::string& path) {
    FileBytes bytes;
    if (auto failure = readInput(path, 0, LargestKeyFile, bytes)) return {std::nullopt, *failure};
    const std::string text(reinterpret_cast<const char*>(bytes.bytes.get()), bytes.length);
    if (isOpenSshPrivateKey(text)) return fromImport(readOpenSshPrivateKey(text, path));
    if (text.find("-----BEGIN") != std::string::npos) return fromImport(readRsaPrivateKey(text));
    const KeyLoad load = loadKeyFile(path, KeyRole::Private);
    if (!load.key) return {std::nullopt, load.reason, true};
    ImportedKey key;
    key.bits = load.key->bits();
    key.modulus = load.key->modulus();
    key.privateExp = load.key->exponent();
    return {std::move(key), {}, true};
}
