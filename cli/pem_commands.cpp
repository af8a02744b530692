// tessarin-cli export and import: keys to and from OpenSSL's PEM forms.

#include <vector>

#include "app/files/key_file.h"
#include "bignum/bignum.h"
#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/file_jobs.h"
#include "cli/key_load.h"
#include "cli/key_pair_files.h"
#include "cli/options.h"
#include "cli/pem_keys.h"
#include "cli/report.h"
#include "rsa/factor_recovery.h"

namespace {

constexpr char ExportHelp[] =
    "Usage: tessarin-cli export -e FILE [-d FILE] [-o OUT]\n"
    "\n"
    "Writes a key in PEM form for OpenSSL and other tools. With the encryption\n"
    "key file alone: the public key (SubjectPublicKeyInfo, BEGIN PUBLIC KEY).\n"
    "With both key files: the private key (PKCS#8, BEGIN PRIVATE KEY), its primes\n"
    "recovered from the modulus and the two exponents; written owner-only.\n"
    "\n"
    "  -e, --encryption-key FILE   encryption key file\n"
    "  -d, --decryption-key FILE   decryption key file: export the private key\n"
    "  -o, --output OUT            PEM file, or - for standard output (default)\n"
    "  -h, --help                  show this help\n";

constexpr char ImportHelp[] =
    "Usage: tessarin-cli import PEMFILE [-e FILE] [-d FILE] [--force]\n"
    "\n"
    "Makes the two key files from an unencrypted RSA private key in PEM form\n"
    "(PKCS#8 BEGIN PRIVATE KEY or PKCS#1 BEGIN RSA PRIVATE KEY), such as\n"
    "`openssl genrsa` writes. Its modulus must have 512, 1024, 1536 or 2048 bits.\n"
    "PEMFILE - reads standard input. Existing key files are left alone unless\n"
    "--force is given.\n"
    "\n"
    "  -e, --encryption-key FILE   encryption key file (default RSAkeyEC1.bin)\n"
    "  -d, --decryption-key FILE   decryption key file (default RSAkeyDC1.bin)\n"
    "  -f, --force                 replace existing key files\n"
    "  -h, --help                  show this help\n";

// A PEM file is a few kilobytes; anything far larger is no key.
constexpr std::int64_t LargestPemFile = 1 << 20;

std::string hexOf(const BigNum& number) {
    std::string text(4 * static_cast<std::size_t>(number.reTop() + 1) + 1, '\0');
    number.toHex(text.data());
    text.resize(text.size() - 1);
    return text.empty() ? "0" : text;
}

std::optional<LoadedKey> loadOrReport(const std::string& path, KeyUse use) {
    KeyLoad load = loadKeyFileFor(path, use);
    if (!load.key) reportFailure(path, load.reason);
    return load.key;
}

// The private key's PEM from both key files, or nothing after reporting.
PemResult privatePem(const LoadedKey& encryption, const LoadedKey& decryption) {
    const BigNum n(encryption.modulus.c_str());
    if (n != BigNum(decryption.modulus.c_str())) return {std::nullopt, "not a key pair: their moduli differ"};
    const BigNum e(encryption.exponent.c_str()), d(decryption.exponent.c_str());
    PrivateKeyParts parts;
    if (!recoverPrivateKeyParts(n, e, d, parts))
        return {std::nullopt, "not a key pair of two primes: the modulus cannot be factored from the exponents"};
    return privateKeyPem({hexOf(n), hexOf(e), hexOf(d), hexOf(parts.p), hexOf(parts.q), hexOf(parts.dP),
                          hexOf(parts.dQ), hexOf(parts.qInv)});
}

}  // namespace

int runExport(std::vector<char*> args) {
    std::string encryptionFile, decryptionFile, output = "-";
    bool help = false;
    const auto operands = parseOptions("export", std::move(args),
                                       {{"encryption-key", true, 'e'},
                                        {"decryption-key", true, 'd'},
                                        {"output", true, 'o'},
                                        {"help", false, 'h'}},
                                       [&](int code, const char* argument) {
                                           if (code == 'e') encryptionFile = argument;
                                           if (code == 'd') decryptionFile = argument;
                                           if (code == 'o') output = argument;
                                           if (code == 'h') help = true;
                                       });
    if (help) return printHelp(ExportHelp);
    if (!operands.empty()) throw UsageError("unexpected argument " + operands.front());
    if (encryptionFile.empty()) throw UsageError("the encryption key file is required: -e FILE");

    const std::optional<LoadedKey> encryption = loadOrReport(encryptionFile, KeyUse::Encryption);
    if (!encryption) return ExitFailed;
    std::optional<LoadedKey> decryption;
    if (!decryptionFile.empty() && !(decryption = loadOrReport(decryptionFile, KeyUse::Decryption))) return ExitFailed;

    const PemResult pem = decryption ? privatePem(*encryption, *decryption)
                                     : publicKeyPem(encryption->modulus, encryption->exponent);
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
    bool help = false;
    const auto operands = parseOptions("import", std::move(args),
                                       {{"encryption-key", true, 'e'},
                                        {"decryption-key", true, 'd'},
                                        {"force", false, 'f'},
                                        {"help", false, 'h'}},
                                       [&](int code, const char* argument) {
                                           if (code == 'e') paths.encryptionKey = argument;
                                           if (code == 'd') paths.decryptionKey = argument;
                                           if (code == 'f') paths.replace = true;
                                           if (code == 'h') help = true;
                                       });
    if (help) return printHelp(ImportHelp);
    if (operands.size() != 1) throw UsageError("one PEM file is needed");
    requireTwoFiles(paths);
    const std::string& pemFile = operands.front();

    FileBytes pem;
    if (auto failure = readInput(pemFile, 0, LargestPemFile, pem)) {
        reportFailure(inputName(pemFile), *failure);
        return ExitFailed;
    }
    const ImportResult imported = readRsaPrivateKey(std::string(reinterpret_cast<const char*>(pem.bytes.get()), pem.length));
    if (!imported.key) {
        reportFailure(inputName(pemFile), imported.reason);
        return ExitFailed;
    }
    const ImportedKey& key = *imported.key;
    if (!keySizeOfBits(key.bits)) {
        reportFailure(inputName(pemFile),
                      "a " + std::to_string(key.bits) + "-bit key; key files hold 512, 1024, 1536 or 2048 bits");
        return ExitFailed;
    }
    for (const std::string* exponent : {&key.publicExp, &key.privateExp}) {
        if (auto problem = keyTextsProblem(key.bits, *exponent, key.modulus)) {
            reportFailure(inputName(pemFile), "cannot be a key file: " + *problem);
            return ExitFailed;
        }
    }
    return writeKeyPairFiles({key.bits, key.publicExp, key.privateExp, key.modulus}, paths) ? ExitOk : ExitFailed;
}
