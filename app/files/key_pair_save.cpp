/*
 * Saves an encryption key file and a decryption key file as a pair through fixed-name temporaries
 * beside each target. temporaryOf resolves a target and names its temporary from a hash of the
 * target's name, so a later save finds what an earlier one left. resolveLeftovers completes or
 * removes that leftover before any new temporary is written. Both temporaries are written and
 * flushed before either rename, and the renames run with interrupts deferred, the encryption key
 * first.
 */
#include "app/files/key_pair_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "app/files/interrupt_cleanup.h"
#include "app/files/key_file.h"
#include "app/files/target_name.h"

namespace {

// A temporary of a key file: its folder and name, and the target's.
struct KeyTemporary {
    TargetName target;
    std::string name;

    // A name of the temporary for the key file reader, through the folder
    // already opened.
    std::string path() const { return "/proc/self/fd/" + std::to_string(target.folder.get()) + "/" + name; }
    // With AT_SYMLINK_NOFOLLOW, a symbolic link that has the temporary's name counts as existing,
    // so it is removed rather than followed.
    bool exists() const { return ::faccessat(target.folder.get(), name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0; }
    void remove() const { ::unlinkat(target.folder.get(), name.c_str(), 0); }
    bool putInPlace() const {
        return ::renameat(target.folder.get(), name.c_str(), target.folder.get(), target.leaf.c_str()) == 0;
    }
};

std::optional<KeyTemporary> temporaryOf(const std::string& path) {
    std::optional<TargetName> target = resolveTargetName(path);
    if (!target) return std::nullopt;
    // The name depends only on the leaf, so every save to the same target looks for the same
    // temporary.
    std::string name = keyTemporaryName(target->leaf);
    return KeyTemporary{std::move(*target), std::move(name)};
}

std::optional<std::string> modulusLine(const std::string& path) {
    const std::optional<KeyFileLines> lines = readKeyFileLines(path);
    // An empty modulus line counts as no modulus, so two files that lack one never match as a
    // pair.
    if (!lines || lines->modulus.empty()) return std::nullopt;
    return lines->modulus;
}

// A decryption key's temporary completes the pair when the encryption key in
// place has its modulus and the decryption key in place does not: the save
// was cut between its two renames.
LeftoverPair resolveLeftovers(const KeyTemporary& encryption, const KeyTemporary& decryption,
                              const std::string& encryptionPath, const std::string& decryptionPath) {
    const bool encryptionLeft = encryption.exists();
    const bool decryptionLeft = decryption.exists();
    if (!encryptionLeft && !decryptionLeft) return LeftoverPair::None;
    // The encryption key is renamed first, so only a decryption temporary with no encryption
    // temporary beside it can be a pair cut between its renames.
    if (!encryptionLeft) {
        const std::optional<std::string> inPlace = modulusLine(encryptionPath);
        const std::optional<std::string> left = modulusLine(decryption.path());
        // If the decryption key in place already has that modulus, the temporary is stale and is
        // removed below.
        if (inPlace && inPlace == left && modulusLine(decryptionPath) != inPlace)
            return decryption.putInPlace() ? LeftoverPair::Completed : LeftoverPair::Stuck;
    }
    // Every other case, an encryption temporary included, is a save that put nothing in place.
    encryption.remove();
    decryption.remove();
    return LeftoverPair::Removed;
}

bool sameFile(const TargetName& a, const TargetName& b) {
    if (a.samePlaceAs(b)) return true;
    // Different names can still be one file, through a hard link or a symbolic path. The
    // identities of the existing files settle this, and a missing file matches nothing.
    const std::optional<FileIdentity> existing = a.existingFile();
    return existing && existing == b.existingFile();
}

KeyPairSaved failedAt(const std::string& path, KeyPairSaved saved) {
    saved.failedPath = path;
    // errno is taken as the failing call left it. Callers zero it first, so a failure without a
    // system error reports 0.
    saved.error = errno;
    return saved;
}

std::optional<OutputFile> writtenKeyFile(const KeyFileToSave& file, const KeyTemporary& temporary) {
    errno = 0;
    // With a fixed name, an existing temporary makes the create fail instead of picking another
    // name.
    std::optional<OutputFile> output = OutputFile::createWithTemporary(file.path, file.access, temporary.name);
    if (!output) return std::nullopt;
    output->write({reinterpret_cast<const unsigned char*>(file.bytes.data()), file.bytes.size()});
    // Writes are not checked one by one: a failed write makes flush fail.
    if (!output->flush()) return std::nullopt;
    return output;
}

}  // namespace

LeftoverPair resolveLeftoverKeyPair(const std::string& encryptionPath, const std::string& decryptionPath) {
    const std::optional<KeyTemporary> encryption = temporaryOf(encryptionPath);
    const std::optional<KeyTemporary> decryption = temporaryOf(decryptionPath);
    // Two names of one file would have one key overwrite the other, so they resolve nothing.
    if (!encryption || !decryption || sameFile(encryption->target, decryption->target)) return LeftoverPair::None;
    return resolveLeftovers(*encryption, *decryption, encryptionPath, decryptionPath);
}

std::string keyTemporaryName(const std::string& leaf) {
    // FNV-1a, 64 bits.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : leaf) hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    // %016llx gives exactly 16 hexadecimal digits, so every name is 20 bytes long.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return ".tsk" + std::string(text);
}

KeyPairSaved saveKeyPair(const KeyFileToSave& encryption, const KeyFileToSave& decryption) {
    KeyPairSaved saved;
    errno = 0;
    const std::optional<KeyTemporary> encryptionTemporary = temporaryOf(encryption.path);
    if (!encryptionTemporary) return failedAt(encryption.path, saved);
    const std::optional<KeyTemporary> decryptionTemporary = temporaryOf(decryption.path);
    if (!decryptionTemporary) return failedAt(decryption.path, saved);
    if (sameFile(encryptionTemporary->target, decryptionTemporary->target)) {
        errno = 0;
        return failedAt(decryption.path, saved);
    }
    saved.leftover =
        resolveLeftovers(*encryptionTemporary, *decryptionTemporary, encryption.path, decryption.path);
    // Neither temporary has been written yet, so the leftover stays for a later save.
    if (saved.leftover == LeftoverPair::Stuck) return failedAt(decryption.path, saved);

    std::optional<OutputFile> encryptionFile = writtenKeyFile(encryption, *encryptionTemporary);
    if (!encryptionFile) return failedAt(encryption.path, saved);
    std::optional<OutputFile> decryptionFile = writtenKeyFile(decryption, *decryptionTemporary);
    if (!decryptionFile) return failedAt(decryption.path, saved);
    // This lives until return, so an interrupt during the renames waits until both are done or one
    // has failed.
    InterruptsDeferred renames;
    errno = 0;
    // If the first rename fails, both OutputFiles drop their temporaries on return and nothing new
    // is in place.
    if (!encryptionFile->commit()) return failedAt(encryption.path, saved);
    if (!decryptionFile->commit()) {
        // The new encryption key is in place: its decryption key stays
        // beside it for the next save to put in place.
        const KeyPairSaved failed = failedAt(decryption.path, saved);
        // failed is built first so errno is read before this call. Without this call, the
        // destructor would unlink the temporary; untracking it also keeps the interrupt cleanup
        // from removing it.
        decryptionFile->keepTemporary();
        return failed;
    }
    saved.saved = true;
    return saved;
}
