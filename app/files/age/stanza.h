#pragma once
// A recipient stanza: "-> " and space-separated arguments on one line (the
// first argument names the recipient type), then a body in unpadded base64
// wrapped at 64 columns and ended by a line shorter than 64, which may be
// empty.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace age {

struct Stanza {
    std::vector<std::string> arguments;
    std::vector<unsigned char> body;
};

// Columns of a full body line.
constexpr std::size_t StanzaColumns = 64;

// The stanza's lines, each ended by a line feed. Arguments are 1*VCHAR.
std::string stanzaText(const Stanza& stanza);

// The next line of the header without its line feed; throws Failure when
// there is none.
using NextLine = std::function<std::string()>;

// Parses a stanza from the text after "-> " of its first line, then its body
// lines from nextLine up to and including the first one shorter than 64
// columns. Throws Failure(MalformedHeader) on an empty argument, a character
// that is not VCHAR, a body line with more than 64 columns or a character
// outside the base64 alphabet, or a body that is not canonical base64.
Stanza parseStanza(std::string_view argumentText, const NextLine& nextLine);

}  // namespace age
