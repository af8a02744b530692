#include "app/dialog/text_limits.h"

#include "app/dialog/dialog_host.h"
#include "app/dialog/strings.h"

// Characters of a UTF-8 text: every byte that does not continue a sequence.
bool fitsLimit(const std::string& text, int limit) {
    int count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count <= limit;
}

std::string tooLongMessage(int limit) {
    std::string message = str::TooLongValidation;
    message.replace(message.find("%1"), 2, std::to_string(limit));
    return message;
}

bool withinLimit(DialogHost& host, const std::string& text, int limit) {
    if (fitsLimit(text, limit)) return true;
    host.messageBox(tooLongMessage(limit));
    return false;
}
