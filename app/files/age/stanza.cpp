/*
 * Turns stanzas into header text and back. stanzaText writes the argument line and wraps the
 * unpadded base64 body. parseStanza splits the arguments, pulls body lines from nextLine until a
 * short one, and decodes them. It throws MalformedHeader at the first broken rule.
 */
#include "app/files/age/stanza.h"

#include <algorithm>
#include <optional>

#include "app/files/age/base64.h"
#include "app/files/age/failure.h"

namespace age {

namespace {

bool isVisibleChar(char c) { return c >= 0x21 && c <= 0x7E; }

[[noreturn]] void malformedStanza(const std::string& detail) { throw Failure(Reason::MalformedHeader, 0, detail); }

std::vector<std::string> stanzaArguments(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (true) {
        // find gives npos for the last argument; min makes that argument run to the end of the
        // text.
        const std::size_t space = std::min(text.find(' ', start), text.size());
        const std::string_view argument = text.substr(start, space - start);
        // Empty text, a leading or trailing space, or two spaces in a row each give an empty
        // argument, so every parsed stanza has at least one argument.
        if (argument.empty()) malformedStanza("an empty stanza argument");
        if (!std::all_of(argument.begin(), argument.end(), isVisibleChar))
            malformedStanza("a stanza argument with a character that is not visible ASCII");
        arguments.emplace_back(argument);
        if (space == text.size()) return arguments;
        start = space + 1;
    }
}

}  // namespace

std::string stanzaText(const Stanza& stanza) {
    std::string text = "->";
    for (const std::string& argument : stanza.arguments) text += ' ' + argument;
    text += '\n';
    const std::string body = encodeBase64Unpadded(stanza.body);
    // Full lines, then the last line, shorter than 64 columns (empty when the
    // body fills its lines exactly).
    std::size_t at = 0;
    // A 48-byte body gives 64 characters: one full line, then an empty last line.
    for (; body.size() - at >= StanzaColumns; at += StanzaColumns) text += body.substr(at, StanzaColumns) + '\n';
    text += body.substr(at) + '\n';
    return text;
}

Stanza parseStanza(std::string_view argumentText, const NextLine& nextLine) {
    Stanza stanza;
    stanza.arguments = stanzaArguments(argumentText);
    std::string bodyText;
    while (true) {
        const std::string line = nextLine();
        if (line.size() > StanzaColumns) malformedStanza("a stanza body line longer than 64 columns");
        if (!std::all_of(line.begin(), line.end(), isBase64Char))
            malformedStanza("a stanza body line with a character outside base64");
        bodyText += line;
        // The short line is consumed too, so the next call of nextLine starts after the stanza.
        if (line.size() < StanzaColumns) break;
    }
    std::optional<std::vector<unsigned char>> body = decodeBase64Unpadded(bodyText);
    if (!body) malformedStanza("a stanza body that is not canonical base64");
    stanza.body = std::move(*body);
    return stanza;
}

}  // namespace age
