// The RSA part of a sealed file: the ssh-rsa stanza unwrapped (RSA-OAEP
// decryption of the file key on the engine, by CRT, then our OAEP decoding)
// against OpenSSL's RSA-OAEP decryption of the same stanza body; and a whole
// 1 KiB sealed file opened, with the unwrap's share of its time.

#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/files/age/age_file.h"
#include "bench/comparison.h"
#include "testing/age_keys.h"
#include "testing/age_open.h"

namespace {

// OpenSSL's RSA-OAEP decryption with age's hash, MGF1 hash and label.
class OpenSslOaep {
public:
    // The label is copied into memory from OPENSSL_malloc because the set0 call hands the buffer
    // to the context, which frees it together with the context.
    explicit OpenSslOaep(EVP_PKEY* key) : context_(EVP_PKEY_CTX_new(key, nullptr)) {
        const std::size_t labelLength = std::strlen(age::SshRsaLabel);
        auto* label = static_cast<unsigned char*>(OPENSSL_malloc(labelLength));
        std::memcpy(label, age::SshRsaLabel, labelLength);
        // The decrypt operation must be initialised before padding, hashes and label are set; if
        // any step fails the benchmark exits rather than time a wrongly set-up decryption.
        if (EVP_PKEY_decrypt_init(context_) != 1 || EVP_PKEY_CTX_set_rsa_padding(context_, RSA_PKCS1_OAEP_PADDING) != 1 ||
            EVP_PKEY_CTX_set_rsa_oaep_md(context_, EVP_sha256()) != 1 ||
            EVP_PKEY_CTX_set_rsa_mgf1_md(context_, EVP_sha256()) != 1 ||
            EVP_PKEY_CTX_set0_rsa_oaep_label(context_, label, static_cast<int>(labelLength)) != 1) {
            std::fprintf(stderr, "OpenSSL OAEP set-up failed\n");
            std::exit(1);
        }
    }
    ~OpenSslOaep() { EVP_PKEY_CTX_free(context_); }
    OpenSslOaep(const OpenSslOaep&) = delete;
    OpenSslOaep& operator=(const OpenSslOaep&) = delete;

    // The result is discarded. 512 bytes holds the output for keys of up to 4096 bits, and any
    // length other than age::FileKeyBytes stops the program.
    void decrypt(const std::vector<unsigned char>& body) const {
        unsigned char out[512];
        std::size_t length = sizeof out;
        if (EVP_PKEY_decrypt(context_, out, &length, body.data(), body.size()) != 1 || length != age::FileKeyBytes) {
            std::fprintf(stderr, "OpenSSL OAEP decryption failed\n");
            std::exit(1);
        }
    }

private:
    EVP_PKEY_CTX* context_;
};

// For each key size the stanza is wrapped once, outside the timing, so only its unwrap is timed.
// The lambdas hold the identity and the OpenSSL context through shared pointers and copy the
// stanzas, so each row owns what it runs.
std::vector<ComparisonRow> ageUnwrapRows() {
    std::vector<ComparisonRow> rows;
    for (int bits : {2048, 3072, 4096}) {
        const AgeTestKey& key = ageTestKey(bits);
        auto identity = std::make_shared<const age::SshRsaIdentity>(key.identity());
        auto openssl = std::make_shared<const OpenSslOaep>(key.pkey.get());
        age::FileKey fileKey;
        // A fresh random file key is wrapped for each key size.
        age::fillRandom(fileKey.bytes());
        const std::vector<age::Stanza> stanzas = {key.recipient().wrap(fileKey)};
        auto unwrap = [identity, stanzas] { identity->unwrap(stanzas); };
        auto opensslUnwrap = [openssl, stanzas] { openssl->decrypt(stanzas.front().body); };
        ComparisonRow unwrapRow;
        unwrapRow.work = "age ssh-rsa unwrap " + std::to_string(bits);
        unwrapRow.tessarin.run = unwrap;
        unwrapRow.openssl.run = opensslUnwrap;
        rows.push_back(unwrapRow);
        // Only the 2048-bit key also gets the whole-file row.
        if (bits != 2048) continue;
        age::VectorSink sink;
        age::AgeWriter writer(std::vector{key.recipient()}, sink, false);
        writer.write(std::vector<unsigned char>(1024, 'x'));
        // finish() completes the file before its bytes are taken from the sink.
        writer.finish();
        const std::vector<unsigned char> file = sink.bytes();
        ComparisonRow openRow;
        openRow.work = "age open 1 KiB file " + std::to_string(bits);
        openRow.tessarin.run = [identity, file] { openBytes(*identity, file); };
        // OpenSSL's column repeats the bare decryption, while `part` makes main report how much of
        // the open time the unwrap takes.
        openRow.openssl.run = opensslUnwrap;
        openRow.part = unwrap;
        openRow.partName = "the stanza's unwrap";
        rows.push_back(openRow);
    }
    return rows;
}

// Registers the factory at static initialisation; the keys and stanzas are made only when the rows
// are built.
TESSARIN_COMPARISON_ROWS(ageUnwrapRows);

}  // namespace
