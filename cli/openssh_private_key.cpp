#include "cli/openssh_private_key.h"

#include <optional>
#include <string_view>
#include <vector>

#include "app/files/age/base64.h"
#include "app/files/age/rsa_bytes.h"
#include "app/files/age/ssh_key.h"
#include "app/files/age/ssh_wire.h"
#include "bignum/bignum.h"

namespace {

constexpr std::string_view BeginLine = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view EndLine = "-----END OPENSSH PRIVATE KEY-----";
constexpr std::string_view Magic{"openssh-key-v1\0", 15};

ImportResult refused(std::string reason) {
    ImportResult result;
    result.reason = std::move(reason);
    return result;
}

// The base64 between the begin and end lines, line ends dropped.
std::optional<std::string> armoredBody(std::string_view text) {
    const std::size_t begin = text.find(BeginLine);
    const std::size_t end = text.find(EndLine);
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) return std::nullopt;
    std::string body;
    for (char c : text.substr(begin + BeginLine.size(), end - begin - BeginLine.size()))
        if (c != '\n' && c != '\r') body += c;
    return body;
}

// A key text: upper-case hexadecimal, four characters per 16-bit digit.
std::string keyTextOf(const std::vector<unsigned char>& bigEndian) {
    return keyTextOfBytes(bigEndian.data(), bigEndian.size());
}

// The RSA key of the private section, or why there is none.
ImportResult keyOfPrivateSection(std::string_view section, const std::string& publicBlob) {
    age::SshWireReader reader(section);
    const std::optional<std::uint32_t> check1 = reader.readUint32(), check2 = reader.readUint32();
    if (!check1 || !check2 || *check1 != *check2)
        return refused("a damaged OpenSSH private key (its check numbers differ)");
    const std::optional<std::string_view> type = reader.readString();
    if (!type || *type != age::SshRsaType)
        return refused("not an RSA key but " + std::string(type ? *type : "an unreadable type"));
    std::vector<std::vector<unsigned char>> numbers;  // n, e, d, iqmp, p, q
    for (int i = 0; i < 6; ++i) {
        std::optional<std::vector<unsigned char>> number = reader.readPositiveMpint();
        if (!number || number->empty()) return refused("a damaged OpenSSH private key (its RSA numbers)");
        numbers.push_back(std::move(*number));
    }
    // The private numbers must belong to the public key stored beside them.
    const age::RsaPublicKey publicKey{age::numberOfBigEndian(numbers[0]), age::numberOfBigEndian(numbers[1])};
    if (age::sshRsaBlob(publicKey) != publicBlob)
        return refused("a damaged OpenSSH private key (its public key differs from the private one)");
    ImportedKey key;
    key.modulus = keyTextOf(numbers[0]);
    key.publicExp = keyTextOf(numbers[1]);
    key.privateExp = keyTextOf(numbers[2]);
    key.bits = publicKey.modulus.bitLength();
    ImportResult result;
    result.key = std::move(key);
    return result;
}

}  // namespace

bool isOpenSshPrivateKey(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string::npos && text.compare(start, BeginLine.size(), BeginLine) == 0;
}

ImportResult readOpenSshPrivateKey(const std::string& text, const std::string& keyPath) {
    const std::optional<std::string> body = armoredBody(text);
    const std::optional<std::vector<unsigned char>> bytes = body ? age::decodeBase64Padded(*body) : std::nullopt;
    if (!bytes) return refused("not an OpenSSH private key (its base64 does not decode)");
    const std::string_view binary(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!binary.starts_with(Magic)) return refused("not an OpenSSH private key of version 1");
    age::SshWireReader reader(binary.substr(Magic.size()));
    const std::optional<std::string_view> cipher = reader.readString();
    const std::optional<std::string_view> kdf = reader.readString();
    const std::optional<std::string_view> kdfOptions = reader.readString();
    const std::optional<std::uint32_t> keys = reader.readUint32();
    if (!cipher || !kdf || !kdfOptions || !keys) return refused("a damaged OpenSSH private key (its header)");
    if (*cipher != "none")
        return refused("the OpenSSH private key is protected by a passphrase; remove it with: ssh-keygen -p -N \"\" -f " +
                       keyPath);
    if (*keys != 1) return refused("an OpenSSH key file with " + std::to_string(*keys) + " keys; one is taken");
    const std::optional<std::string_view> publicBlob = reader.readString();
    const std::optional<std::string_view> section = reader.readString();
    if (!publicBlob || !section) return refused("a damaged OpenSSH private key (its sections)");
    return keyOfPrivateSection(*section, std::string(*publicBlob));
}
