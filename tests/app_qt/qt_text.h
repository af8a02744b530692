#pragma once
// Qt strings from the tests' UTF-8 texts.

#include <QString>

#include <string>

inline QString qs(const char* text) { return QString::fromUtf8(text); }
inline QString qs(const std::string& text) { return QString::fromStdString(text); }
