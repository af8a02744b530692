#include "cli/report.h"

#include <cstdio>
#include <cstring>

#include "cli/progress.h"

int printHelp(const char* text) {
    std::fputs(text, stdout);
    std::fputs("\n"
               "Exit status: 0 on success, 1 when an operation failed (the message on\n"
               "standard error names the file and the reason), 2 on a usage error.\n",
               stdout);
    return ExitOk;
}

void reportFailure(const std::string& name, const std::string& reason) {
    ProgressLine::clearShown();
    std::fprintf(stderr, "%s: %s: %s\n", ProgramName, name.c_str(), reason.c_str());
}

void reportNote(const std::string& text) {
    ProgressLine::clearShown();
    std::fprintf(stderr, "%s: %s\n", ProgramName, text.c_str());
}

std::string systemReason(int errorNumber) { return std::strerror(errorNumber); }

std::string inputName(const std::string& operand) { return operand == "-" ? "standard input" : operand; }

std::string outputName(const std::string& operand) { return operand == "-" ? "standard output" : operand; }
