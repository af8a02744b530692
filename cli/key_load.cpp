#include "cli/key_load.h"

#include "app/files/key_check.h"
#include "app/files/key_file.h"
#include "cli/file_io.h"

namespace {

std::string withoutLineEnd(std::string line) { return keyTextOfLine(std::move(line), std::string::npos); }

// Why line `number` does not hold a key text of at most maxChars characters.
std::optional<std::string> keyLineProblem(int number, const std::string& text, std::size_t maxChars,
                                          const char* holds) {
    const std::string line = "line " + std::to_string(number);
    if (text.empty()) return line + " holds no " + holds;
    if (!isHexadecimalText(text)) return line + " (" + holds + ") is not hexadecimal";
    if (text.size() > maxChars)
        return line + " (" + holds + ") is longer than " + std::to_string(maxChars) + " characters";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> keyTextsProblem(int bits, const std::string& exponent, const std::string& modulus) {
    const std::size_t maxChars = static_cast<std::size_t>(bits / 4);
    if (auto problem = keyLineProblem(2, exponent, maxChars, "exponent")) return problem;
    if (auto problem = keyLineProblem(3, modulus, maxChars, "modulus")) return problem;
    switch (keyFault(bits, exponent, modulus)) {
        case KeyFault::None: break;
        case KeyFault::NotHexadecimal: return std::string("a key text is not hexadecimal");
        case KeyFault::ModulusSize: {
            const int modulusBits = hexBitLength(modulus);
            return "the modulus has " + std::to_string(modulusBits) + " bits, too " +
                   (modulusBits > bits ? "many" : "few") + " for a " + std::to_string(bits) + "-bit key";
        }
        case KeyFault::EvenModulus: return std::string("the modulus is even");
    }
    if (hexBitLength(exponent) == 0) return std::string("the exponent is zero");
    return std::nullopt;
}

KeyLoad loadKeyFile(const std::string& path) {
    KeyLoad load;
    std::optional<KeyFileLines> lines = readKeyFileLines(path, true);
    if (!lines) {
        load.reason = whyNotReadable(path);
        return load;
    }
    const long bits = keySizeOfLine(lines->size);
    if (!keySizeOfBits(bits)) {
        load.reason = "line 1 is not a key size of 512, 1024, 1536 or 2048 bits";
        return load;
    }
    LoadedKey key{path, static_cast<int>(bits), withoutLineEnd(lines->exponent), withoutLineEnd(lines->modulus)};
    if (auto problem = keyTextsProblem(key.bits, key.exponent, key.modulus)) {
        load.reason = *problem;
        return load;
    }
    load.key = std::move(key);
    return load;
}

bool holdsPrivateExponent(const LoadedKey& key) { return hexBitLength(key.exponent) > key.bits / 2; }

KeyLoad loadKeyFileFor(const std::string& path, KeyUse use) {
    KeyLoad load = loadKeyFile(path);
    if (!load.key || use == KeyUse::Any || holdsPrivateExponent(*load.key) == (use == KeyUse::Decryption)) return load;
    load.reason = use == KeyUse::Decryption ? "is an encryption key, not a decryption key"
                                            : "is a decryption key, not an encryption key";
    load.key.reset();
    return load;
}
