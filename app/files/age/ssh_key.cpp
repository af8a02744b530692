/*
 * Writes and reads OpenSSH ssh-rsa public keys. A blob holds the type string, then the exponent
 * and the modulus as mpints; the one-line form adds the blob in padded base64 and an optional
 * comment. parseSshRsaLine splits the line into fields, decodes the base64 and hands the blob to
 * parseSshRsaBlob, returning a message for each way it can fail.
 */
#include "app/files/age/ssh_key.h"

#include <vector>

#include "app/files/age/base64.h"
#include "app/files/age/rsa_bytes.h"
#include "app/files/age/ssh_wire.h"

namespace age {

namespace {

bool isLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next field of a line, white space before it skipped.
std::string_view nextField(std::string_view& rest) {
    while (!rest.empty() && isLineSpace(rest.front())) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !isLineSpace(rest[end])) ++end;
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

}  // namespace

std::string sshRsaBlob(const RsaPublicKey& key) {
    std::string blob;
    appendSshString(blob, SshRsaType);
    // The exponent comes before the modulus, which is the order parseSshRsaBlob reads them in.
    appendSshMpint(blob, minimalBigEndian(key.exponent));
    appendSshMpint(blob, minimalBigEndian(key.modulus));
    return blob;
}

std::string sshRsaLine(const RsaPublicKey& key, std::string_view comment) {
    const std::string blob = sshRsaBlob(key);
    std::string line = std::string(SshRsaType) + ' ' +
                       encodeBase64Padded({reinterpret_cast<const unsigned char*>(blob.data()), blob.size()});
    if (!comment.empty()) line += ' ' + std::string(comment);
    return line;
}

std::optional<RsaPublicKey> parseSshRsaBlob(std::string_view blob) {
    SshWireReader reader(blob);
    const std::optional<std::string_view> type = reader.readString();
    if (!type || *type != SshRsaType) return std::nullopt;
    const std::optional<std::vector<unsigned char>> e = reader.readPositiveMpint();
    // The modulus is read only once the exponent was read.
    const std::optional<std::vector<unsigned char>> n = e ? reader.readPositiveMpint() : std::nullopt;
    // Trailing bytes after the modulus, or a zero exponent or modulus (empty minimal bytes),
    // refuse the blob.
    if (!n || !reader.atEnd() || e->empty() || n->empty()) return std::nullopt;
    return RsaPublicKey{numberOfBigEndian(*n), numberOfBigEndian(*e)};
}

SshKeyLine parseSshRsaLine(std::string_view line) {
    std::string_view rest = line;
    const std::string_view type = nextField(rest);
    if (type != SshRsaType)
        return {std::nullopt, type.empty() ? "an empty line, not an ssh-rsa key"
                                           : "not an ssh-rsa key (" + std::string(type.substr(0, 40)) + ")"};
    const std::string_view data = nextField(rest);
    if (data.empty()) return {std::nullopt, "the ssh-rsa line has no key data"};
    const std::optional<std::vector<unsigned char>> blob = decodeBase64Padded(data);
    if (!blob) return {std::nullopt, "the ssh-rsa key is not canonical base64"};
    std::optional<RsaPublicKey> key =
        parseSshRsaBlob({reinterpret_cast<const char*>(blob->data()), blob->size()});
    if (!key) return {std::nullopt, "the ssh-rsa key's data is not an RSA public key"};
    return {std::move(key), {}};
}

}  // namespace age
