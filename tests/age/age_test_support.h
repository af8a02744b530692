#pragma once
// Files and commands for the age tests: sealing and opening in memory, files
// with hand-made payloads, and the age and ssh-keygen programs run in a
// folder; the keys come from testing/age_keys.h.

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/files/age/age_file.h"
#include "app/files/age/failure.h"
#include "app/files/age/ssh_key.h"
#include "app/files/age/symmetric.h"
#include "testing/age_keys.h"
#include "testing/age_open.h"

using Bytes = std::vector<unsigned char>;
constexpr std::size_t Chunk = age::ChunkBytes;

inline std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
inline std::string textOf(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// Bytes that differ from one position to the next.
inline std::vector<unsigned char> patternBytes(std::size_t size, unsigned seed = 1) {
    std::vector<unsigned char> bytes(size);
    std::mt19937 rng(seed);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());
    return bytes;
}

inline std::vector<unsigned char> sealBytes(const std::vector<age::SshRsaRecipient>& recipients,
                                            const std::vector<unsigned char>& plain, bool armored = false) {
    age::VectorSink sink;
    age::AgeWriter writer(recipients, sink, armored);
    writer.write(plain);
    writer.finish();
    return sink.bytes();
}

// One chunk of a hand-made payload: its plaintext size and nonce flag.
struct ChunkPlan {
    std::size_t size;
    bool final;
};

// A payload made by hand: a fixed nonce, then the planned chunks, sealed
// with the payload key of fileKey and numbered in order.
inline std::vector<unsigned char> craftPayload(const age::FileKey& fileKey, const std::vector<ChunkPlan>& chunks) {
    const std::vector<unsigned char> nonce(age::PayloadNonceBytes, 0x5A);
    std::vector<unsigned char> payload = nonce;
    age::ChaCha20Poly1305 aead(age::hkdfSha256(fileKey.bytes(), nonce, "payload"));
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        age::ChaCha20Poly1305::Nonce chunkNonce{};
        for (int i = 0; i < 8; ++i) chunkNonce[10 - i] = static_cast<unsigned char>(index >> (8 * i));
        chunkNonce[11] = chunks[index].final ? 1 : 0;
        const std::vector<unsigned char> plain = patternBytes(chunks[index].size, static_cast<unsigned>(index));
        std::vector<unsigned char> sealed(plain.size() + age::ChaCha20Poly1305::TagBytes);
        aead.seal(chunkNonce, plain, sealed.data());
        payload.insert(payload.end(), sealed.begin(), sealed.end());
    }
    return payload;
}

// A whole file for a key with a hand-made payload.
inline std::vector<unsigned char> craftFile(const AgeTestKey& key, const std::vector<ChunkPlan>& chunks) {
    age::FileKey fileKey;
    age::fillRandom(fileKey.bytes());
    const std::string header = age::headerText({key.recipient().wrap(fileKey)}, fileKey);
    std::vector<unsigned char> file = bytesOf(header);
    const std::vector<unsigned char> payload = craftPayload(fileKey, chunks);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// Runs a shell command; its exit status.
inline int runShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A text quoted for the shell.
inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
