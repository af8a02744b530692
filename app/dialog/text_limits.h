#pragma once
// The length limits of the dialog's text boxes, in characters, and the
// validation message (str::TooLongValidation) that refuses an over-long text.

#include <string>

#include "app/files/key_sizes.h"

class DialogHost;

constexpr int AttachEntryLimit = 100;
constexpr int KeyTextLimit = 520;
// The key boxes take the key texts of every size the window offers.
static_assert([] {
    for (const KeySize& size : KeySizes)
        if (size.inWindow && keyTextChars(size.bits) > KeyTextLimit) return false;
    return true;
}());
constexpr int FileNameLimit = 128;

// True when the UTF-8 text has at most limit characters.
bool fitsLimit(const std::string& text, int limit);
// The validation message with the limit in place of %1.
std::string tooLongMessage(int limit);
// fitsLimit, and the validation message in a message box when it does not fit.
bool withinLimit(DialogHost& host, const std::string& text, int limit);
