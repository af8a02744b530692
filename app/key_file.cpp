#include "app/key_file.h"

#include <fstream>

#include "app/strings.h"

namespace {

constexpr std::size_t SizeLineChars = 7;  // a buffer of 8 with its terminator
constexpr std::size_t KeyLineChars = 519;  // buffers of 520

// Characters of a file as a text-mode stream gives them: CR LF reads as LF.
class TextModeReader {
public:
    explicit TextModeReader(std::ifstream& in) : m_in(in) {}

    int get() {
        int c = m_in.get();
        if (c == '\r' && m_in.peek() == '\n') c = m_in.get();
        return c;
    }

    // Up to maxChars characters, stopping after a line feed or at the end.
    std::string line(std::size_t maxChars) {
        std::string text;
        while (text.size() < maxChars) {
            int c = get();
            if (c == std::char_traits<char>::eof()) break;
            text += static_cast<char>(c);
            if (c == '\n') break;
        }
        return text;
    }

private:
    std::ifstream& m_in;
};

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<KeyFileLines> readKeyFileLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    TextModeReader reader(in);
    KeyFileLines lines;
    lines.size = reader.line(SizeLineChars);
    lines.exponent = reader.line(KeyLineChars);
    lines.modulus = reader.line(KeyLineChars);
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

std::string keyTextOfLine(std::string line, std::size_t maxChars) {
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    if (line.size() > maxChars) line.resize(maxChars);
    return line;
}

std::string keyFileBytes(const std::string& sizeText, const std::string& exponent, const std::string& modulus) {
    return sizeText + str::LineEnd + exponent + str::LineEnd + modulus + str::LineEnd;
}
