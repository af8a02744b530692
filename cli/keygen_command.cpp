// tessarin-cli keygen: a new key pair, saved as the dialog saves it.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/files/key_sizes.h"
#include "cli/commands.h"
#include "cli/block_run.h"
#include "cli/key_pair_files.h"
#include "cli/options.h"
#include "cli/report.h"
#include "bignum/storage.h"
#include "rsa/engine.h"

namespace {

std::string keygenHelp() {
    return "Usage: tessarin-cli keygen --bits BITS [-e FILE] [-d FILE] [--force]\n"
           "\n"
           "Makes an RSA key pair of BITS bits (" +
           keySizeWords() +
           ") and writes the\n"
           "encryption key file and the decryption key file (owner-only), both or\n"
           "neither. Existing key files are left alone unless --force is given.\n"
           "\n"
           "  -b, --bits BITS             key size: " +
           keySizeWords() +
           "\n"
           "  -e, --encryption-key FILE   encryption key file (default RSAkeyEC1.bin)\n"
           "  -d, --decryption-key FILE   decryption key file (default RSAkeyDC1.bin)\n"
           "  -f, --force                 replace existing key files\n"
           "  -h, --help                  show this help\n";
}

using EngineText = MallocPtr<char>;

}  // namespace

int runKeygen(std::vector<char*> args) {
    int bits = 0;
    bool help = false;
    KeyPairPaths paths;
    const auto operands = parseOptions("keygen", std::move(args),
                                       {{"bits", true, 'b'},
                                        {"encryption-key", true, 'e'},
                                        {"decryption-key", true, 'd'},
                                        {"force", false, 'f'},
                                        {"help", false, 'h'}},
                                       [&](int code, const char* argument) {
                                           if (code == 'b') bits = parseKeyBits(argument);
                                           if (code == 'e') paths.encryptionKey = argument;
                                           if (code == 'd') paths.decryptionKey = argument;
                                           if (code == 'f') paths.replace = true;
                                           if (code == 'h') help = true;
                                       });
    if (help) return printHelp(keygenHelp().c_str());
    if (!operands.empty()) throw UsageError("unexpected argument " + operands.front());
    if (bits == 0) throw UsageError("--bits is required");
    requireTwoFiles(paths);

    char *e = nullptr, *d = nullptr, *n = nullptr;
    const int result = generateKeys(bits, &e, &d, &n);
    const EngineText eText(e), dText(d), nText(n);
    if (result != ResultOk) {
        reportNote("cannot make a key pair: " + engineFailure(result));
        return ExitFailed;
    }
    return writeKeyPairFiles({bits, eText.get(), dText.get(), nText.get()}, paths) ? ExitOk : ExitFailed;
}
