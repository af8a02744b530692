// tessarin-cli check: what each key file is, and whether two key files are
// one pair.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/files/parsed_key.h"
#include "cli/commands.h"
#include "cli/key_load.h"
#include "cli/options.h"
#include "cli/report.h"

namespace {

constexpr char CheckHelp[] =
    "Usage: tessarin-cli check KEYFILE...\n"
    "\n"
    "Checks each key file (line format, modulus bit length, even modulus, an\n"
    "exponent of 0 or 1) and refuses a broken one with the reason. Given two key\n"
    "files, also checks that they are one pair, trying each as the encryption key:\n"
    "same size and modulus, and a random block encrypted with the one decrypts\n"
    "with the other. A pair is described as encryption and decryption key.\n"
    "\n"
    "  -h, --help   show this help\n";

void describeEncryptionKey(const LoadedKey& key) {
    std::printf("%s: encryption key, %d bits, public exponent %s\n", key.path.c_str(), key.bits(),
                key.exponent().c_str());
}

void describeDecryptionKey(const LoadedKey& key) {
    std::printf("%s: decryption key, %d bits\n", key.path.c_str(), key.bits());
}

// A key file of no known role: its size and its exponent's length.
void describeKey(const LoadedKey& key) {
    std::printf("%s: key, %d bits, exponent of %d bits\n", key.path.c_str(), key.bits(), hexBitLength(key.exponent()));
}

// Why `encryption` used as the public key and `decryption` as the private one
// are no pair, or None.
KeyFault pairFaultOf(const LoadedKey& encryption, const LoadedKey& decryption) {
    const ParsedKey::Parse publicKey =
        ParsedKey::parse(encryption.bits(), KeyRole::Public, encryption.exponent(), encryption.modulus());
    if (!publicKey.key) return publicKey.fault;
    return pairFault(*publicKey.key, *decryption.parsed);
}

// Checks two key files as a pair both ways round: each as the encryption
// key, the other as the decryption key. RSA cannot tell which way a pair is
// meant, so when both ways work the shorter exponent is called the public
// one, as key generators pick it. Describes the pair and returns true, or
// reports why the files in the order given are none.
bool checkPair(const LoadedKey& first, const LoadedKey& second) {
    const KeyFault given = pairFaultOf(first, second);
    const KeyFault reversed = pairFaultOf(second, first);
    if (given != KeyFault::None && reversed != KeyFault::None) {
        reportFailure(first.path + " and " + second.path,
                      "not a key pair: " + keyFaultReason(given, first.bits(), first.exponent(), first.modulus()));
        return false;
    }
    const bool firstEncrypts = given == KeyFault::None &&
                               (reversed != KeyFault::None ||
                                hexBitLength(first.exponent()) <= hexBitLength(second.exponent()));
    for (const LoadedKey* key : {&first, &second}) {
        if ((key == &first) == firstEncrypts) describeEncryptionKey(*key);
        else describeDecryptionKey(*key);
    }
    std::printf("%s and %s: a key pair\n", first.path.c_str(), second.path.c_str());
    return true;
}

}  // namespace

int runCheck(std::vector<char*> args) {
    bool help = false;
    const auto files = parseOptions("check", std::move(args), {{"help", false, 'h'}},
                                    [&](int code, const char*) { help = help || code == 'h'; });
    if (help) return printHelp(CheckHelp);
    if (files.empty()) throw UsageError("no key file given");

    int status = ExitOk;
    std::vector<LoadedKey> keys;
    // Every key file is first read as a private key, the check that every
    // usable key file passes; a pair's encryption key is checked as public.
    for (const std::string& file : files) {
        KeyLoad load = loadKeyFile(file, KeyRole::Private);
        if (!load.key) {
            reportFailure(file, load.reason);
            status = ExitFailed;
            continue;
        }
        keys.push_back(std::move(*load.key));
    }
    if (files.size() == 2 && keys.size() == 2) return checkPair(keys[0], keys[1]) ? status : ExitFailed;
    for (const LoadedKey& key : keys) describeKey(key);
    return status;
}
