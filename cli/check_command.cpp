// tessarin-cli check: what each key file is, and whether an encryption and a
// decryption key belong together.

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bignum/bignum.h"
#include "cli/block_run.h"
#include "cli/commands.h"
#include "cli/key_load.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "rsa/engine.h"

namespace {

constexpr char CheckHelp[] =
    "Usage: tessarin-cli check KEYFILE...\n"
    "\n"
    "Says what each key file is (encryption or decryption key, size) and refuses\n"
    "broken ones with the reason: line format, modulus bit length, even modulus.\n"
    "Given one encryption and one decryption key file, also checks that they\n"
    "belong together: same size and modulus, and a random block encrypted with\n"
    "the one decrypts with the other.\n"
    "\n"
    "  -h, --help   show this help\n";

void describe(const LoadedKey& key) {
    if (holdsPrivateExponent(key))
        std::printf("%s: decryption key, %d bits\n", key.path.c_str(), key.bits);
    else
        std::printf("%s: encryption key, %d bits, public exponent %s\n", key.path.c_str(), key.bits,
                    key.exponent.c_str());
}

bool randomBytes(std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Why the two keys are not one pair, or nothing when a random plaintext block
// comes back through both.
std::optional<std::string> pairProblem(const LoadedKey& encryption, const LoadedKey& decryption) {
    if (encryption.bits != decryption.bits) return std::string("their key sizes differ");
    if (BigNum(encryption.modulus.c_str()) != BigNum(decryption.modulus.c_str()))
        return std::string("their moduli differ");
    std::vector<unsigned char> block(static_cast<std::size_t>((encryption.bits + 7) / 8 - 1));
    if (!randomBytes(block)) return "no random block: " + systemReason(errno);
    ProgressLine silent(false, "");
    const BlockOutput ciphertext = encryptWithProgress(encryption, block.data(), static_cast<int>(block.size()), silent);
    if (ciphertext.result != ResultOk) return engineFailure(ciphertext.result);
    const BlockOutput back = decryptWithProgress(decryption, ciphertext.bytes.get(), ciphertext.length, silent);
    if (back.result != ResultOk) return engineFailure(back.result);
    if (!std::equal(block.begin(), block.end(), back.bytes.get()))
        return std::string("a random block does not come back through both");
    return std::nullopt;
}

}  // namespace

int runCheck(std::vector<char*> args) {
    bool help = false;
    const auto files = parseOptions("check", std::move(args), {{"help", false, 'h'}},
                                    [&](int code, const char*) { help = help || code == 'h'; });
    if (help) return printHelp(CheckHelp);
    if (files.empty()) throw UsageError("no key file given");

    int status = ExitOk;
    std::vector<LoadedKey> encryptionKeys, decryptionKeys;
    for (const std::string& file : files) {
        const KeyLoad load = loadKeyFile(file);
        if (!load.key) {
            reportFailure(file, load.reason);
            status = ExitFailed;
            continue;
        }
        describe(*load.key);
        (holdsPrivateExponent(*load.key) ? decryptionKeys : encryptionKeys).push_back(*load.key);
    }
    if (encryptionKeys.size() == 1 && decryptionKeys.size() == 1) {
        const LoadedKey& encryption = encryptionKeys.front();
        const LoadedKey& decryption = decryptionKeys.front();
        const std::string both = encryption.path + " and " + decryption.path;
        if (auto problem = pairProblem(encryption, decryption)) {
            reportFailure(both, "not a key pair: " + *problem);
            return ExitFailed;
        }
        std::printf("%s: a key pair\n", both.c_str());
    }
    return status;
}
