#pragma once
// Option parsing for one subcommand with getopt_long.

#include <getopt.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// One option: its long name, whether it takes an argument, its short letter
// (or a code above 255 for a long-only option).
struct OptionSpec {
    const char* name;
    bool takesArgument;
    int code;
};

// Parses args (args[0] is the subcommand's name) and calls onOption(code,
// argument) for each option in order; returns the operands. An unknown option
// or a missing argument throws UsageError after getopt's own message.
std::vector<std::string> parseOptions(const std::string& command, std::vector<char*> args,
                                      std::initializer_list<OptionSpec> options,
                                      const std::function<void(int code, const char* argument)>& onOption);

// The key size of --bits, one of KeySizes; anything else throws UsageError.
int parseKeyBits(const char* text);
