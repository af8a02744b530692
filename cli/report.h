#pragma once
// How tessarin-cli speaks: exit codes, messages on standard error that name
// the file and the reason, and the usage errors of option parsing.

#include <stdexcept>
#include <string>

inline constexpr char ProgramName[] = "tessarin-cli";

enum ExitCode : int {
    ExitOk = 0,
    ExitFailed = 1,  // an operation failed; the message says which and why
    ExitUsage = 2,   // the command line itself is wrong
};

// A wrong command line, caught by main: the message, then a pointer to --help.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prints a help text and the paragraph on exit statuses on standard output;
// returns ExitOk.
int printHelp(const char* text);

// "tessarin-cli: NAME: REASON" on standard error.
void reportFailure(const std::string& name, const std::string& reason);

// "tessarin-cli: TEXT" on standard error.
void reportNote(const std::string& text);

// The operating system's text for an errno value ("No such file or directory").
std::string systemReason(int errorNumber);

// How a file operand is named in messages: "-" reads as standard input or
// output.
std::string inputName(const std::string& operand);
std::string outputName(const std::string& operand);
