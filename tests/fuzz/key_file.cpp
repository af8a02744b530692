// Fuzz target: loading a key file of any content through the dialog's two load
// handlers. Each load ends in exactly one way: the refusal message with
// nothing changed, or the key size's radio and two key texts of at most
// keyBits / 4 characters without line ends, equal to what an independent
// reading of the file gives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/dialog/control_ids.h"
#include "app/dialog/strings.h"
#include "app/dialog/tessarin_dlg.h"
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

// fgets: up to maxChars characters, through the first line feed.
std::string nextLine(const std::string& text, std::size_t& at, std::size_t maxChars) {
    std::size_t start = at;
    while (at < text.size() && at - start < maxChars) {
        if (text[at++] == '\n') break;
    }
    return text.substr(start, at - start);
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

// A key line as a box shows it: ended by a zero byte, the line end (LF, or a
// CR LF left by CR CR LF) dropped, cut to maxChars. A CR without an LF after
// it is no line end.
std::string boxTextOf(std::string line, std::size_t maxChars) {
    line = line.substr(0, line.find('\0'));
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return line.substr(0, maxChars);
}

void checkLoad(const std::string& path, const std::string& bytes, bool encryptionKey) {
    FakeHost host;
    CTessarinDlg dialog(host);
    host.fileAnswers.push_back(path);
    encryptionKey ? dialog.OnLoadEncryptionKey() : dialog.OnLoadDecryptionKey();

    std::string text = textModeContent(bytes);
    std::size_t at = 0;
    std::string line1 = nextLine(text, at, 7);
    std::string line2 = nextLine(text, at, 519);
    std::string line3 = nextLine(text, at, 519);
    std::optional<int> radio = radioOf(sizeOfLine(line1));
    int loaded = encryptionKey ? dialog.m_encKeyLoaded : dialog.m_decKeyLoaded;
    int exponentBox = encryptionKey ? IdPublicExp : IdPrivateExp;
    int modulusBox = encryptionKey ? IdEncModulus : IdDecModulus;
    if (!radio) {
        FUZZ_CHECK(host.messages.size() == 1 && host.messages[0] == str::BadKeyLength);
        FUZZ_CHECK(loaded == 0 && host.checked == 0 && host.texts.empty());
        return;
    }
    FUZZ_CHECK(host.messages.empty());
    FUZZ_CHECK(loaded == 1 && host.checked == *radio);
    std::size_t keyChars = static_cast<std::size_t>(dialog.m_keyBits / 4);
    const std::string& exponent = host.texts[exponentBox];
    const std::string& modulus = host.texts[modulusBox];
    FUZZ_CHECK(exponent.size() <= keyChars && modulus.size() <= keyChars);
    FUZZ_CHECK(exponent.find('\n') == std::string::npos && modulus.find('\n') == std::string::npos);
    FUZZ_CHECK(exponent == boxTextOf(line2, keyChars));
    FUZZ_CHECK(modulus == boxTextOf(line3, keyChars));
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
