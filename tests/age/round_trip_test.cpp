// Sealing and opening through the library at the sizes where chunks begin
// and end, binary and armored, for one or several recipients.

#include <gtest/gtest.h>

#include "tests/age/age_test_support.h"

namespace {

// Each chunk, including the last, carries one tag.
constexpr std::size_t Tag = age::ChaCha20Poly1305::TagBytes;

// The payload's length for a plaintext size: the nonce, full chunks, and a
// final chunk that is empty only for an empty plaintext.
std::size_t payloadLength(std::size_t size) {
    // There are ceil(size / Chunk) chunks, with at least one. For example, size Chunk gives one
    // chunk and no empty chunk after it, size Chunk + 1 gives two chunks, and size 0 gives one
    // empty chunk.
    const std::size_t chunks = size == 0 ? 1 : (size + Chunk - 1) / Chunk;
    return age::PayloadNonceBytes + size + chunks * Tag;
}

std::size_t headerLength(const std::vector<unsigned char>& file) {
    const std::string text = textOf(file);
    // The header ends with the line that starts "---". The offset just past that line's newline is
    // where the payload begins.
    return text.find('\n', text.find("\n---") + 1) + 1;
}

class RoundTripTest : public ::testing::TestWithParam<std::size_t> {};

// The payload must have exactly the predicted length. The binary file and the armored file, which
// must begin with ArmorBegin, both open to the plaintext.
TEST_P(RoundTripTest, OpensWhatItSealsWithChunksOfSixtyFourKibibytes) {
    const AgeTestKey& key = ageTestKey(2048);
    const std::vector<unsigned char> plain = patternBytes(GetParam());
    const std::vector<unsigned char> file = sealBytes({key.recipient()}, plain);
    EXPECT_EQ(file.size() - headerLength(file), payloadLength(plain.size()));
    EXPECT_TRUE(openBytes(key.identity(), file) == plain);

    const std::vector<unsigned char> armored = sealBytes({key.recipient()}, plain, true);
    EXPECT_EQ(textOf(armored).rfind(age::ArmorBegin, 0), 0u);
    EXPECT_TRUE(openBytes(key.identity(), armored) == plain);
}

// The sizes sit on and around chunk ends, including an empty plaintext and a final chunk of 7
// bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTripTest,
                         ::testing::Values(0, 1, 100, Chunk - 1, Chunk, Chunk + 1, 2 * Chunk, 3 * Chunk + 7));

TEST(RoundTripTest, WritesAFreshFileKeyAndNonceEachTime) {
    const AgeTestKey& key = ageTestKey(2048);
    const std::vector<unsigned char> plain = patternBytes(10);
    // Two seals of the same plaintext to the same key must differ, because each seal draws a new
    // file key and nonce.
    EXPECT_NE(sealBytes({key.recipient()}, plain), sealBytes({key.recipient()}, plain));
}

TEST(RoundTripTest, EveryRecipientOpensAFileForSeveral) {
    const std::vector<age::SshRsaRecipient> recipients = {ageTestKey(2048).recipient(), ageTestKey(3072).recipient(),
                                                          ageTestKey(2048, 1).recipient()};
    const std::vector<unsigned char> plain = patternBytes(Chunk + 5);
    const std::vector<unsigned char> file = sealBytes(recipients, plain);
    for (const AgeTestKey* key : {&ageTestKey(2048), &ageTestKey(3072), &ageTestKey(2048, 1)})
        EXPECT_TRUE(openBytes(key->identity(), file) == plain);
    // A key the file was not sealed to must fail with NoMatchingKey.
    try {
        openBytes(ageTestKey(2048, 2).identity(), file);
        ADD_FAILURE() << "opened with a key it was not sealed to";
    } catch (const age::Failure& failure) {
        EXPECT_EQ(failure.reason(), age::Reason::NoMatchingKey);
    }
}

TEST(RoundTripTest, StreamsInPiecesOfAnySize) {
    const AgeTestKey& key = ageTestKey(2048);
    const std::vector<unsigned char> plain = patternBytes(2 * Chunk + 300);
    age::VectorSink sink;
    age::AgeWriter writer(std::vector{key.recipient()}, sink, false);
    // The write sizes grow as 1, 4, 13, 40, … (step × 3 + 1), so the writes cross chunk ends at
    // varying offsets. The last write is cut to what is left.
    for (std::size_t at = 0, step = 1; at < plain.size(); at += step, step = step * 3 + 1)
        writer.write(std::span(plain).subspan(at, std::min(step, plain.size() - at)));
    // finish writes the final chunk. Without it the file would lack its last chunk.
    writer.finish();
    EXPECT_TRUE(openBytes(key.identity(), sink.bytes()) == plain);
}

TEST(RoundTripTest, SkipsStanzasOfOtherTypesCoveredByTheMac) {
    const AgeTestKey& key = ageTestKey(2048);
    age::FileKey fileKey;
    age::fillRandom(fileKey.bytes());
    // The header text is built over all three stanzas, so the MAC covers the foreign X25519 stanza
    // and the unknown type too. The identity must skip them and still use its own.
    const std::vector<age::Stanza> stanzas = {{{"X25519", "O6DLx/wDIawpUC978NSPjYvrfDtJVnZApXKp4FMPHCY"}, patternBytes(32)},
                                              {{"example.com/enigma", "x"}, patternBytes(100)},
                                              key.recipient().wrap(fileKey)};
    std::vector<unsigned char> file = bytesOf(age::headerText(stanzas, fileKey));
    // A full chunk is followed by a final chunk of 9 bytes, so the plaintext is Chunk + 9 bytes.
    const std::vector<unsigned char> payload = craftPayload(fileKey, {{Chunk, false}, {9, true}});
    file.insert(file.end(), payload.begin(), payload.end());
    const std::vector<unsigned char> plain = openBytes(key.identity(), file);
    EXPECT_EQ(plain.size(), Chunk + 9);
}

}  // namespace
