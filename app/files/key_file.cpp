#include "app/files/key_file.h"

#include <algorithm>
#include <string_view>

#include "app/files/input_file.h"

namespace {

constexpr char LineEnd[] = "\r\n";  // key files end each line as the log does

// Lines of a file's bytes as a text-mode stream gives them: CR LF reads as LF.
class TextModeReader {
public:
    explicit TextModeReader(std::string_view bytes) : m_bytes(bytes) {}

    // The next line without its line end; empty at the end of the bytes.
    std::string line() {
        std::string text;
        while (m_next < m_bytes.size()) {
            char c = m_bytes[m_next++];
            if (c == '\r' && m_next < m_bytes.size() && m_bytes[m_next] == '\n') c = m_bytes[m_next++];
            if (c == '\n') break;
            text += c;
        }
        // A zero byte ends the text, as it ends the text the engine is given.
        text.resize(std::min(text.size(), text.find('\0')));
        return text;
    }

private:
    std::string_view m_bytes;
    std::size_t m_next = 0;
};

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<KeyFileLines> readKeyFileLines(const std::string& path) {
    std::optional<InputFile> file = InputFile::open(path);
    if (!file) return std::nullopt;
    std::string bytes(KeyFileBytesRead, '\0');
    std::int64_t got = file->readFromStart(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    if (got < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    TextModeReader reader(bytes);
    KeyFileLines lines;
    lines.size = reader.line();
    lines.exponent = reader.line();
    lines.modulus = reader.line();
    return lines;
}

long keySizeOfLine(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && isSpace(line[i])) ++i;
    bool negative = i < line.size() && line[i] == '-';
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
    // Saturates well below LONG_MAX: any such value is no key size anyway.
    long value = 0;
    for (; i < line.size() && isDigit(line[i]); ++i)
        if (value < 100000000) value = value * 10 + (line[i] - '0');
    return negative ? -value : value;
}

KeyFileCheck checkKeyFile(const std::string& path, KeyRole role, KeySizesTaken sizes) {
    std::optional<KeyFileLines> lines = readKeyFileLines(path);
    if (!lines) return {KeyFault::Unreadable, nullptr, {}, {}};
    const KeySize* size = keySizeOfBits(keySizeOfLine(lines->size));
    if (size == nullptr || (sizes == KeySizesTaken::Window && !size->inWindow))
        return {KeyFault::NotAKeySize, nullptr, {}, {}};
    const KeyFault fault = keyFault(size->bits, role, lines->exponent, lines->modulus);
    return {fault, size, std::move(lines->exponent), std::move(lines->modulus)};
}

std::string keyFileBytes(const std::string& sizeText, const std::string& exponent, const std::string& modulus) {
    return sizeText + LineEnd + exponent + LineEnd + modulus + LineEnd;
}
