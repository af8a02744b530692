// Fuzz target: loading a key file of any content through the dialog's two load
// handlers. Each load ends in exactly one way: one refusal message with
// nothing changed, or the key size's radio and the two whole key lines
// without their line ends, exactly when an independent reading of the file
// finds a usable key: hexadecimal texts of at most keyBits / 4 characters, an
// odd modulus of the key's size, an exponent above 1, odd when public.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/dialog/control_ids.h"
#include "app/dialog/strings.h"
#include "app/dialog/tessarin_dlg.h"
#include "app/files/key_file.h"
#include "testing/fake_host.h"
#include "testing/temp_dir.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The file as a text-mode stream reads it: a CR right before an LF is dropped.
std::string textModeContent(const std::string& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    return text;
}

// The next whole line without its line feed, ended by a zero byte.
std::string nextLine(const std::string& text, std::size_t& at) {
    const std::size_t start = std::min(at, text.size());
    const std::size_t end = std::min(text.find('\n', start), text.size());
    at = end + 1;
    const std::string line = text.substr(start, end - start);
    return line.substr(0, line.find('\0'));
}

// A hexadecimal digit's value, 16 for any other character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 16;
}

// The bit length of a hexadecimal text; -1 when it is empty or not one.
int bitLength(const std::string& text) {
    if (text.empty()) return -1;
    int bits = 0;
    for (char c : text) {
        const int v = hexValue(c);
        if (v > 15) return -1;
        if (bits > 0) bits += 4;
        else bits = v >= 8 ? 4 : v >= 4 ? 3 : v >= 2 ? 2 : v;
    }
    return bits;
}

bool usable(long keyBits, bool publicKey, const std::string& exponent, const std::string& modulus) {
    const std::size_t keyChars = static_cast<std::size_t>(keyBits / 4);
    const int e = bitLength(exponent), n = bitLength(modulus);
    return e >= 0 && n > keyBits - 8 && n <= keyBits && hexValue(modulus.back()) % 2 == 1 &&
           exponent.size() <= keyChars && modulus.size() <= keyChars && e > 1 &&
           (!publicKey || hexValue(exponent.back()) % 2 == 1);
}

// atoi of line 1, saturating far above any key size.
long sizeOfLine(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos) return 0;
    long sign = line[i] == '-' ? -1 : 1;
    if (line[i] == '+' || line[i] == '-') ++i;
    long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) value = std::min(value * 10 + (line[i] - '0'), 1L << 40);
    return sign * value;
}

std::optional<int> radioOf(long bits) {
    switch (bits) {
        case 512: return IdKeySize512;
        case 1024: return IdKeySize1024;
        case 1536: return IdKeySize1536;
        case 2048: return IdKeySize2048;
        default: return std::nullopt;
    }
}

void checkLoad(const std::string& path, const std::string& bytes, bool encryptionKey) {
    FakeHost host;
    CTessarinDlg dialog(host);
    host.fileAnswers.push_back(path);
    encryptionKey ? dialog.OnLoadEncryptionKey() : dialog.OnLoadDecryptionKey();

    // Only the first KeyFileBytesRead bytes are read.
    std::string text = textModeContent(bytes.substr(0, KeyFileBytesRead));
    std::size_t at = 0;
    std::string line1 = nextLine(text, at);
    std::string line2 = nextLine(text, at);
    std::string line3 = nextLine(text, at);
    const long keyBits = sizeOfLine(line1);
    std::optional<int> radio = radioOf(keyBits);
    int loaded = encryptionKey ? dialog.m_encKeyLoaded : dialog.m_decKeyLoaded;
    int exponentBox = encryptionKey ? IdPublicExp : IdPrivateExp;
    int modulusBox = encryptionKey ? IdEncModulus : IdDecModulus;
    if (!radio) {
        FUZZ_CHECK(host.messages.size() == 1 && host.messages[0] == str::BadKeyLength);
        FUZZ_CHECK(loaded == 0 && host.checked == 0 && host.texts.empty());
        return;
    }
    if (!usable(keyBits, encryptionKey, line2, line3)) {
        FUZZ_CHECK(host.messages.size() == 1 && !host.messages[0].empty());
        FUZZ_CHECK(loaded == 0 && host.checked == 0 && host.texts.empty());
        return;
    }
    FUZZ_CHECK(host.messages.empty());
    FUZZ_CHECK(loaded == 1 && host.checked == *radio);
    FUZZ_CHECK(host.texts[exponentBox] == line2);
    FUZZ_CHECK(host.texts[modulusBox] == line3);
    FUZZ_CHECK(host.texts[encryptionKey ? IdEncKeyFile : IdDecKeyFile] == "key.bin");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static TempDir folder;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string path = folder.write("key.bin", bytes);
    checkLoad(path, bytes, true);
    checkLoad(path, bytes, false);
    return 0;
}
