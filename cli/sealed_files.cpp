#include "cli/sealed_files.h"

#include <algorithm>
#include <new>

#include "app/files/age/failure.h"
#include "app/files/age/rsa_bytes.h"
#include "app/files/age/ssh_key.h"
#include "app/files/age/symmetric.h"
#include "app/files/parsed_key.h"
#include "cli/key_load.h"
#include "rsa/pow_mod.h"

namespace {

// The exponents a key generator picks when no public exponent is known:
// 65537, then the next odd numbers, as the engine's key generation tries them.
constexpr int FirstGuessedExponent = 65537;
constexpr int GuessedExponents = 5;

std::string tooSmall(const age::RsaPublicKey& key) {
    return "a " + std::to_string(key.modulus.bitLength()) + "-bit key; sealed files need RSA keys of " +
           std::to_string(age::MinimumRsaBits) + " bits or more";
}

RecipientLoad recipientOf(const age::RsaPublicKey& key) {
    if (key.modulus.bitLength() < age::MinimumRsaBits) return {std::nullopt, tooSmall(key)};
    return {age::SshRsaRecipient(key), {}};
}

// Whether e undoes the private key: a random number below n comes back
// through both.
bool exponentUndoes(const PreparedKey& privateKey, const BigNum& e) {
    unsigned char bytes[32];
    age::fillRandom(bytes);
    const BigNum m = age::numberOfBigEndian(bytes);
    return privateKey.power(PowerMod(privateKey.modulus())(m, e)) == m;
}

BigNum numberOfHex(const std::string& hex) { return magnitudeOf(BigNum(hex.c_str())); }

// A key text without leading zeros, as short as the key size allows.
std::string shortestKeyText(const BigNum& number) {
    std::string text(4 * static_cast<std::size_t>(number.reTop() + 1) + 1, '\0');
    number.toHex(text.data());
    text.pop_back();
    text.erase(0, std::min(text.find_first_not_of('0'), text.size()));
    return text;
}

}  // namespace

RecipientLoad recipientOfSshLine(const std::string& line) {
    const age::SshKeyLine parsed = age::parseSshRsaLine(line);
    if (!parsed.key) return {std::nullopt, parsed.reason};
    return recipientOf(*parsed.key);
}

RecipientLoad recipientOfKeyTexts(const std::string& modulusHex, const std::string& exponentHex) {
    return recipientOf({numberOfHex(modulusHex), numberOfHex(exponentHex)});
}

std::optional<std::string> readRecipientLines(const std::string& text, std::vector<age::SshRsaRecipient>& out) {
    std::size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        RecipientLoad load = recipientOfSshLine(line);
        if (!load.recipient) return "line " + std::to_string(number) + ": " + load.reason;
        out.push_back(std::move(*load.recipient));
    }
    return std::nullopt;
}

IdentityLoad identityOfKeyTexts(const std::string& modulusHex, const std::string& privateExponentHex,
                                const std::string& publicExponentHex) {
    const BigNum n = numberOfHex(modulusHex);
    if (n.bitLength() < age::MinimumRsaBits) return {std::nullopt, tooSmall({n, BigNum(0)})};
    // The key size: the modulus's bits in whole bytes.
    const int bits = (n.bitLength() + 7) / 8 * 8;
    const std::string nText = shortestKeyText(n), dText = shortestKeyText(numberOfHex(privateExponentHex));
    std::string eText = publicExponentHex.empty() ? std::string() : shortestKeyText(numberOfHex(publicExponentHex));
    ParsedKey::Parse parse = ParsedKey::parse(bits, KeyRole::Private, dText, nText, eText);
    for (int i = 0; parse.key && eText.empty() && i < GuessedExponents; ++i) {
        const BigNum e(FirstGuessedExponent + 2 * i);
        if (exponentUndoes(parse.key->prepared(), e)) eText = shortestKeyText(e);
    }
    if (!parse.key) return {std::nullopt, keyFaultReason(parse.fault, bits, dText, nText)};
    if (eText.empty())
        return {std::nullopt, "its public exponent is none of 65537 to 65545; use the PEM or OpenSSH private key"};
    const std::shared_ptr<const PreparedKey> privateKey(parse.key, &parse.key->prepared());
    return {age::SshRsaIdentity({n, numberOfHex(eText)}, privateKey), {}};
}

SealedOutcome sealStream(const std::vector<age::SshRsaRecipient>& recipients, bool armored,
                         const age::FunctionSource::Read& read, const age::FunctionSink::Write& write) {
    try {
        age::FunctionSource source(read);
        age::FunctionSink sink(write);
        age::AgeWriter writer(recipients, sink, armored);
        std::vector<unsigned char> buffer(age::ChunkBytes);
        while (const std::size_t got = source.read(buffer)) writer.write(std::span(buffer).first(got));
        writer.finish();
        return {};
    } catch (const age::InputFailed&) {
        return {SealedOutcome::Input, {}};
    } catch (const age::OutputFailed&) {
        return {SealedOutcome::Output, {}};
    }
}

SealedOutcome openStream(const age::SshRsaIdentity& identity, age::BufferedSource& in,
                         const age::FunctionSink::Write& write) {
    try {
        age::FunctionSink sink(write);
        age::AgeReader reader(identity, in);
        while (!reader.finished()) sink.write(reader.next());
        return {};
    } catch (const age::InputFailed&) {
        return {SealedOutcome::Input, {}};
    } catch (const age::OutputFailed&) {
        return {SealedOutcome::Output, {}};
    } catch (const age::Failure& failure) {
        return {SealedOutcome::Format, failure.what(), failure.reason()};
    }
}
