#include "cli/report.h"

#include <cstdio>
#include <cstring>

void reportFailure(const std::string& name, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", ProgramName, name.c_str(), reason.c_str());
}

void reportNote(const std::string& text) { std::fprintf(stderr, "%s: %s\n", ProgramName, text.c_str()); }

std::string systemReason(int errorNumber) { return std::strerror(errorNumber); }

std::string inputName(const std::string& operand) { return operand == "-" ? "standard input" : operand; }

std::string outputName(const std::string& operand) { return operand == "-" ? "standard output" : operand; }
