#include "cli/key_load.h"

#include "app/files/key_file.h"
#include "cli/file_io.h"

namespace {

std::string notHexadecimal(int line, const std::string& text, const char* holds) {
    const std::string number = "line " + std::to_string(line);
    if (text.empty()) return number + " holds no " + holds;
    return number + " (" + holds + ") is not hexadecimal";
}

std::string tooLong(int line, int bits, const char* holds) {
    return "line " + std::to_string(line) + " (" + holds + ") is longer than " + std::to_string(keyTextChars(bits)) +
           " characters";
}

}  // namespace

std::string keyFaultReason(KeyFault fault, int bits, const std::string& exponent, const std::string& modulus) {
    switch (fault) {
        case KeyFault::None: return {};
        case KeyFault::Unreadable: return "cannot be read";
        case KeyFault::NotAKeySize: return "line 1 is not a key size of " + keySizeWords() + " bits";
        case KeyFault::ExponentNotHexadecimal: return notHexadecimal(2, exponent, "exponent");
        case KeyFault::ModulusNotHexadecimal: return notHexadecimal(3, modulus, "modulus");
        case KeyFault::ModulusSize: {
            const int modulusBits = hexBitLength(modulus);
            return "the modulus has " + std::to_string(modulusBits) + " bits, too " +
                   (modulusBits > bits ? "many" : "few") + " for a " + std::to_string(bits) + "-bit key";
        }
        case KeyFault::EvenModulus: return "the modulus is even";
        case KeyFault::ModulusTooLong: return tooLong(3, bits, "modulus");
        case KeyFault::ExponentTooLong: return tooLong(2, bits, "exponent");
        case KeyFault::ExponentZero: return "the exponent is zero";
        case KeyFault::ExponentOne: return "the exponent is 1, which leaves every block as it is";
        case KeyFault::EvenPublicExponent: return "the public exponent is even: no private exponent inverts it";
        case KeyFault::SizesDiffer: return "their key sizes differ";
        case KeyFault::ModuliDiffer: return "their moduli differ";
        case KeyFault::NotInverse: return "a random block does not come back through both";
    }
    return {};
}

KeyLoad loadKeyFile(const std::string& path, KeyRole role) {
    KeyLoad load;
    const KeyFileCheck check = checkKeyFile(path, role);
    if (check.fault == KeyFault::Unreadable) {
        load.reason = whyNotReadable(path);
    } else if (check.fault != KeyFault::None) {
        load.reason = keyFaultReason(check.fault, check.size ? check.size->bits : 0, check.exponent, check.modulus);
    } else {
        load.key = LoadedKey{path, ParsedKey::parse(check.size->bits, role, check.exponent, check.modulus).key};
    }
    return load;
}
