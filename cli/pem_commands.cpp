// tessarin-cli export and import: keys to and from OpenSSL's PEM forms and
// OpenSSH's public key lines, and from OpenSSH private keys.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/files/key_file.h"
#include "app/files/parsed_key.h"
#include "bignum/bignum.h"
#include "cli/commands.h"
#include "cli/file_io.h"
#include "app/files/age/ssh_key.h"
#include "cli/file_jobs.h"
#include "cli/key_load.h"
#include "cli/key_pair_files.h"
#include "cli/openssh_private_key.h"
#include "cli/options.h"
#include "cli/pem_keys.h"
#include "cli/report.h"
#include "cli/ssh_public_key.h"
#include "rsa/factor_recovery.h"

namespace {

constexpr char ExportHelp[] =
    "Usage: tessarin-cli export -e FILE [-d FILE] [-o OUT]\n"
    "       tessarin-cli export --ssh -e FILE [-o OUT]\n"
    "\n"
    "Writes a key in PEM form for OpenSSL and other tools. With the encryption\n"
    "key file alone: the public key (SubjectPublicKeyInfo, BEGIN PUBLIC KEY).\n"
    "With both key files: the private key (PKCS#8, BEGIN PRIVATE KEY), its primes\n"
    "recovered from the modulus and the two exponents; written owner-only.\n"
    "With --ssh: the public key as one OpenSSH line, \"ssh-rsa AAAA... tessarin\",\n"
    "for `age -r`/`age -R`, `tessarin-cli encrypt -r` and authorized_keys files.\n"
    "\n"
    "  -e, --encryption-key FILE   encryption key file\n"
    "  -d, --decryption-key FILE   decryption key file: export the private key\n"
    "      --ssh                   the public key as an OpenSSH line\n"
    "  -o, --output OUT            PEM file, or - for standard output (default)\n"
    "  -h, --help                  show this help\n";

// The code of --ssh, which has no short form.
constexpr int SshOption = 256;

std::string importHelp() {
    return "Usage: tessarin-cli import KEYFILE [-e FILE] [-d FILE] [--force]\n"
           "\n"
           "Makes key files from an RSA key of another tool. An unencrypted private key\n"
           "in PEM form (PKCS#8 BEGIN PRIVATE KEY or PKCS#1 BEGIN RSA PRIVATE KEY, such\n"
           "as `openssl genrsa` writes) or OpenSSH's own (BEGIN OPENSSH PRIVATE KEY, as\n"
           "`ssh-keygen -t rsa` writes; one with a passphrase is refused with the command\n"
           "that removes it) makes both key files; its private exponent must invert the\n"
           "public one. A public key (BEGIN PUBLIC KEY, BEGIN RSA PUBLIC KEY,\n"
           "or an OpenSSH line \"ssh-rsa AAAA...\") makes the encryption key file alone.\n"
           "The modulus must have " +
           keySizeWords() +
           " bits. KEYFILE - reads standard\n"
           "input. Existing key files are left alone unless --force is given.\n"
           "\n"
           "  -e, --encryption-key FILE   encryption key file (default RSAkeyEC1.bin)\n"
           "  -d, --decryption-key FILE   decryption key file (default RSAkeyDC1.bin)\n"
           "  -f, --force                 replace existing key files\n"
           "  -h, --help                  show this help\n";
}

// A PEM file is a few kilobytes; anything far larger is no key.
constexpr std::int64_t LargestPemFile = 1 << 20;

std::string hexOf(const BigNum& number) {
    std::string text(4 * static_cast<std::size_t>(number.reTop() + 1) + 1, '\0');
    number.toHex(text.data());
    text.resize(text.size() - 1);
    return text.empty() ? "0" : text;
}

std::optional<LoadedKey> loadOrReport(const std::string& path, KeyRole role) {
    KeyLoad load = loadKeyFile(path, role);
    if (!load.key) reportFailure(path, load.reason);
    return load.key;
}

// Whether an exponent is longer than half the modulus. Public exponents are
// short (65537 from our key generation and from OpenSSL); an exponent this
// long is a private one, and whatever exports it as public publishes the
// private key.
bool looksPrivate(const LoadedKey& key) { return hexBitLength(key.exponent()) > key.bits() / 2; }

// The private key's PEM from both key files, or nothing after reporting.
PemResult privatePem(const LoadedKey& encryption, const LoadedKey& decryption) {
    const ParsedKey::Parse publicKey =
        ParsedKey::parse(encryption.bits(), KeyRole::Public, encryption.exponent(), encryption.modulus());
    const KeyFault fault = publicKey.key ? pairFault(*publicKey.key, *decryption.parsed) : publicKey.fault;
    if (fault != KeyFault::None)
        return {std::nullopt, "not a key pair: " + keyFaultReason(fault, encryption.bits(), encryption.exponent(),
                                                                   encryption.modulus())};
    const BigNum& n = encryption.parsed->prepared().modulus();
    const BigNum& e = encryption.parsed->prepared().exponent();
    const BigNum& d = decryption.parsed->prepared().exponent();
    PrivateKeyParts parts;
    if (!recoverPrivateKeyParts(n, e, d, parts))
        return {std::nullopt, "not a key pair of two primes: the modulus cannot be factored from the exponents"};
    return privateKeyPem({hexOf(n), hexOf(e), hexOf(d), hexOf(parts.p), hexOf(parts.q), hexOf(parts.dP),
                          hexOf(parts.dQ), hexOf(parts.qInv)});
}

// The public key's OpenSSH line, with the comment "tessarin".
PemResult sshLineOf(const LoadedKey& key) {
    const age::RsaPublicKey publicKey{magnitudeOf(key.parsed->prepared().modulus()),
                                      magnitudeOf(key.parsed->prepared().exponent())};
    return {age::sshRsaLine(publicKey, "tessarin") + "\n", {}};
}

// The RSA key of a PEM file, an OpenSSH public key line or an OpenSSH private
// key (keyFile names it in the refusal of a passphrase).
ImportResult importedKeyOf(const std::string& text, const std::string& keyFile) {
    if (isOpenSshPrivateKey(text)) return readOpenSshPrivateKey(text, keyFile);
    if (isSshPublicKeyLine(text)) return readSshRsaPublicKey(text);
    return holdsPublicKeyPem(text) ? readRsaPublicKey(text) : readRsaPrivateKey(text);
}

// Why an imported key cannot be a key file, or nothing: a size that is none
// of the key sizes, the checks of the key files for each exponent's role, and
// for a private key, a private exponent that does not invert the public one.
std::optional<std::string> importProblem(const ImportedKey& key) {
    if (!keySizeOfBits(key.bits))
        return "a " + std::to_string(key.bits) + "-bit key; key files hold " + keySizeWords() + " bits";
    const ParsedKey::Parse publicKey = ParsedKey::parse(key.bits, KeyRole::Public, key.publicExp, key.modulus);
    if (!publicKey.key)
        return "cannot be a key file: " + keyFaultReason(publicKey.fault, key.bits, key.publicExp, key.modulus);
    if (!key.isPrivate()) return std::nullopt;
    const ParsedKey::Parse privateKey = ParsedKey::parse(key.bits, KeyRole::Private, key.privateExp, key.modulus);
    const KeyFault fault = privateKey.key ? pairFault(*publicKey.key, *privateKey.key) : privateKey.fault;
    if (fault == KeyFault::None) return std::nullopt;
    if (fault == KeyFault::NotInverse)
        return std::string("not a usable key: its private exponent does not invert the public one");
    return "cannot be a key file: " + keyFaultReason(fault, key.bits, key.privateExp, key.modulus);
}

// Writes the encryption key file of a public key alone, after the same
// refusal of an existing file as for a pair; names it on standard output.
bool writeEncryptionKeyFile(const ImportedKey& key, const KeyPairPaths& paths) {
    const std::string& path = paths.encryptionKey;
    std::error_code ignored;
    const bool exists = std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
    if (!paths.replace && exists) {
        reportFailure(path, "already exists (--force replaces it)");
        return false;
    }
    const std::string bytes = keyFileBytes(std::to_string(key.bits), key.publicExp, key.modulus);
    if (auto failure = writeOutput(path, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
                                   FileAccess::Shared)) {
        reportFailure(path, *failure);
        return false;
    }
    std::printf("%s: encryption key, %d bits\n", path.c_str(), key.bits);
    return true;
}

}  // namespace

int runExport(std::vector<char*> args) {
    std::string encryptionFile, decryptionFile, output = "-";
    bool help = false, ssh = false;
    const auto operands = parseOptions("export", std::move(args),
                                       {{"encryption-key", true, 'e'},
                                        {"decryption-key", true, 'd'},
                                        {"ssh", false, SshOption},
                                        {"output", true, 'o'},
                                        {"help", false, 'h'}},
                                       [&](int code, const char* argument) {
                                           if (code == 'e') encryptionFile = argument;
                                           if (code == 'd') decryptionFile = argument;
                                           if (code == SshOption) ssh = true;
                                           if (code == 'o') output = argument;
                                           if (code == 'h') help = true;
                                       });
    if (help) return printHelp(ExportHelp);
    if (!operands.empty()) throw UsageError("unexpected argument " + operands.front());
    if (encryptionFile.empty()) throw UsageError("the encryption key file is required: -e FILE");
    if (ssh && !decryptionFile.empty()) throw UsageError("--ssh writes the public key: -d is not for it");

    const std::optional<LoadedKey> encryption = loadOrReport(encryptionFile, KeyRole::Public);
    if (!encryption) return ExitFailed;
    if (looksPrivate(*encryption)) {
        reportFailure(encryptionFile, "is a decryption key, not an encryption key");
        return ExitFailed;
    }
    std::optional<LoadedKey> decryption;
    if (!decryptionFile.empty() && !(decryption = loadOrReport(decryptionFile, KeyRole::Private))) return ExitFailed;

    const PemResult pem = ssh          ? sshLineOf(*encryption)
                          : decryption ? privatePem(*encryption, *decryption)
                                       : publicKeyPem(encryption->modulus(), encryption->exponent());
    if (!pem.pem) {
        reportFailure(decryption ? encryptionFile + " and " + decryptionFile : encryptionFile, pem.reason);
        return ExitFailed;
    }
    if (auto problem = outputOverInput(output, {encryptionFile, decryptionFile})) {
        reportFailure(output, *problem);
        return ExitFailed;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(pem.pem->data());
    if (auto failure = writeOutput(output, {bytes, pem.pem->size()},
                                   decryption ? FileAccess::OwnerOnly : FileAccess::Shared)) {
        reportFailure(outputName(output), *failure);
        return ExitFailed;
    }
    return ExitOk;
}

int runImport(std::vector<char*> args) {
    KeyPairPaths paths;
    bool help = false, decryptionKeyNamed = false;
    const auto operands = parseOptions("import", std::move(args),
                                       {{"encryption-key", true, 'e'},
                                        {"decryption-key", true, 'd'},
                                        {"force", false, 'f'},
                                        {"help", false, 'h'}},
                                       [&](int code, const char* argument) {
                                           if (code == 'e') paths.encryptionKey = argument;
                                           if (code == 'd') paths.decryptionKey = argument, decryptionKeyNamed = true;
                                           if (code == 'f') paths.replace = true;
                                           if (code == 'h') help = true;
                                       });
    if (help) return printHelp(importHelp().c_str());
    if (operands.size() != 1) throw UsageError("one key file to import is needed");
    requireTwoFiles(paths);
    const std::string& keyFile = operands.front();

    FileBytes input;
    if (auto failure = readInput(keyFile, 0, LargestPemFile, input)) {
        reportFailure(inputName(keyFile), *failure);
        return ExitFailed;
    }
    const std::string text(reinterpret_cast<const char*>(input.bytes.get()), input.length);
    const ImportResult imported = importedKeyOf(text, keyFile);
    if (!imported.key) {
        reportFailure(inputName(keyFile), imported.reason);
        return ExitFailed;
    }
    const ImportedKey& key = *imported.key;
    if (!key.isPrivate() && decryptionKeyNamed)
        throw UsageError("a public key makes no decryption key file: -d is not for it");
    if (auto problem = importProblem(key)) {
        reportFailure(inputName(keyFile), *problem);
        return ExitFailed;
    }
    if (!key.isPrivate()) return writeEncryptionKeyFile(key, paths) ? ExitOk : ExitFailed;
    return writeKeyPairFiles({key.bits, key.publicExp, key.privateExp, key.modulus}, paths) ? ExitOk : ExitFailed;
}
