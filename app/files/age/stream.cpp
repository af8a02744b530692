#include "app/files/age/stream.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "app/files/age/failure.h"

namespace age {

namespace {

using PayloadNonce = std::array<unsigned char, PayloadNonceBytes>;

ChaCha20Poly1305::Nonce chunkNonce(std::uint64_t index, bool final) {
    ChaCha20Poly1305::Nonce nonce{};
    // Bytes 0..10: the index, big-endian (its top three bytes stay 0 here).
    for (int i = 0; i < 8; ++i) nonce[10 - i] = static_cast<unsigned char>(index >> (8 * i));
    nonce[11] = final ? 1 : 0;
    return nonce;
}

std::unique_ptr<ChaCha20Poly1305> payloadCipher(const FileKey& fileKey, const PayloadNonce& nonce) {
    return std::make_unique<ChaCha20Poly1305>(hkdfSha256(fileKey.bytes(), nonce, "payload"));
}

}  // namespace

PayloadWriter::PayloadWriter(const FileKey& fileKey, ByteSink& out)
    : out_(out), plain_(ChunkBytes), sealed_(SealedChunkBytes) {
    PayloadNonce nonce;
    fillRandom(nonce);
    aead_ = payloadCipher(fileKey, nonce);
    out_.write(nonce);
}

PayloadWriter::~PayloadWriter() { OPENSSL_cleanse(plain_.data(), plain_.size()); }

void PayloadWriter::write(std::span<const unsigned char> plain) {
    while (!plain.empty()) {
        // A full chunk is sealed only once more plaintext comes: until then
        // it may be the final one.
        if (filled_ == ChunkBytes) sealChunk(false);
        const std::size_t take = std::min(plain.size(), ChunkBytes - filled_);
        std::memcpy(plain_.data() + filled_, plain.data(), take);
        filled_ += take;
        plain = plain.subspan(take);
    }
}

void PayloadWriter::finish() { sealChunk(true); }

void PayloadWriter::sealChunk(bool final) {
    aead_->seal(chunkNonce(counter_, final), std::span(plain_).first(filled_), sealed_.data());
    out_.write(std::span(sealed_).first(filled_ + ChaCha20Poly1305::TagBytes));
    ++counter_;
    filled_ = 0;
}

PayloadReader::PayloadReader(const FileKey& fileKey, ByteSource& in)
    : in_(in), sealed_(SealedChunkBytes + 1), plain_(ChunkBytes) {
    PayloadNonce nonce;
    if (readFull(in_, nonce) < nonce.size()) throw Failure(Reason::Truncated);
    aead_ = payloadCipher(fileKey, nonce);
}

PayloadReader::~PayloadReader() { OPENSSL_cleanse(plain_.data(), plain_.size()); }

bool PayloadReader::openChunk(std::span<const unsigned char> sealed, bool final) {
    return aead_->open(chunkNonce(counter_, final), sealed, plain_.data());
}

std::span<const unsigned char> PayloadReader::next() {
    const std::size_t have = carried_ + readFull(in_, std::span(sealed_).subspan(carried_));
    const std::size_t length = std::min(have, SealedChunkBytes);
    const std::span<const unsigned char> sealed(sealed_.data(), length);
    // Chunks are numbered from 1 in messages.
    const auto number = static_cast<long long>(counter_) + 1;
    if (have > length) {
        // More input follows: a full chunk that is not the final one.
        if (openChunk(sealed, false)) {
            sealed_[0] = sealed_[length];
            carried_ = 1;
            ++counter_;
            return std::span(plain_).first(ChunkBytes);
        }
        if (openChunk(sealed, true)) throw Failure(Reason::DataAfterEnd);
        throw Failure(Reason::Damaged, number);
    }
    // The input ends with this chunk: it must be the final one. (Nothing at
    // all follows only a nonce: any chunk before carried a byte here.)
    if (length == 0) throw Failure(Reason::Truncated);
    const bool full = length == SealedChunkBytes;
    if (length >= ChaCha20Poly1305::TagBytes && openChunk(sealed, true)) {
        if (length == ChaCha20Poly1305::TagBytes && counter_ > 0) throw Failure(Reason::EmptyLastChunk);
        finished_ = true;
        return std::span(plain_).first(length - ChaCha20Poly1305::TagBytes);
    }
    // A full chunk that opens as a middle one: the file was cut after it.
    if (full && openChunk(sealed, false)) throw Failure(Reason::Truncated);
    throw Failure(full ? Reason::Damaged : Reason::DamagedOrCut, number);
}

}  // namespace age
