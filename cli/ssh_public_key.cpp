#include "cli/ssh_public_key.h"

#include <openssl/evp.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/files/key_check.h"

namespace {

constexpr char RsaKeyType[] = "ssh-rsa";

// The bytes of standard Base64 text (with its '=' padding), or nothing.
std::optional<std::vector<unsigned char>> base64Bytes(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> bytes(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
    if (padding > 2) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

// The strings of an SSH blob, each a 32-bit big-endian length and its bytes.
class BlobReader {
public:
    explicit BlobReader(const std::vector<unsigned char>& blob) : m_blob(blob) {}

    std::optional<std::string_view> next() {
        if (m_blob.size() - m_at < 4) return std::nullopt;
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length = (length << 8) | m_blob[m_at++];
        if (m_blob.size() - m_at < length) return std::nullopt;
        const std::string_view bytes(reinterpret_cast<const char*>(m_blob.data() + m_at), length);
        m_at += length;
        return bytes;
    }

private:
    const std::vector<unsigned char>& m_blob;
    std::size_t m_at = 0;
};

std::string keyTextOfMpint(std::string_view mpint) {
    return keyTextOfBytes(reinterpret_cast<const unsigned char*>(mpint.data()), mpint.size());
}

ImportResult refusal(std::string reason) {
    ImportResult result;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

bool isSshPublicKeyLine(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string::npos && text.compare(start, 4, "ssh-") == 0;
}

ImportResult readSshRsaPublicKey(const std::string& text) {
    std::istringstream line(text);
    std::string type, encoded;
    line >> type >> encoded;
    if (type != RsaKeyType) return refusal("not an RSA key but " + type);
    const std::optional<std::vector<unsigned char>> blob = base64Bytes(encoded);
    if (!blob) return refusal("not an OpenSSH public key line: the key is not Base64");
    BlobReader reader(*blob);
    const auto blobType = reader.next();
    const auto e = reader.next();
    const auto n = reader.next();
    if (!blobType || *blobType != RsaKeyType || !e || !n)
        return refusal("not an OpenSSH public key line: the key blob is not an ssh-rsa key");
    // An mpint is two's complement: a positive number whose top bit is set
    // starts with a zero byte, and a negative one is no key.
    for (std::string_view number : {*e, *n})
        if (!number.empty() && (static_cast<unsigned char>(number.front()) & 0x80) != 0)
            return refusal("not an OpenSSH public key line: a negative number");
    ImportedKey key;
    key.modulus = keyTextOfMpint(*n);
    key.publicExp = keyTextOfMpint(*e);
    key.bits = hexBitLength(key.modulus);
    ImportResult result;
    result.key = std::move(key);
    return result;
}
