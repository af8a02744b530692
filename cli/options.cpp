#include "cli/options.h"

#include <cstring>

#include "app/files/key_sizes.h"
#include "cli/report.h"

namespace {

// The option getopt refused, as the user wrote it (without any "=value").
std::string refusedOption(char* const* args) {
    const std::string last = args[optind - 1] ? args[optind - 1] : "";
    if (last.rfind("--", 0) == 0) return last.substr(0, last.find('='));
    return std::string("-") + static_cast<char>(optopt);
}

}  // namespace

std::vector<std::string> parseOptions(const std::string& command, std::vector<char*> args,
                                      std::initializer_list<OptionSpec> options,
                                      const std::function<void(int code, const char* argument)>& onOption) {
    std::string shortOptions = ":";  // a leading ':' tells a missing argument from an unknown option
    std::vector<option> longOptions;
    for (const OptionSpec& spec : options) {
        longOptions.push_back({spec.name, spec.takesArgument ? required_argument : no_argument, nullptr, spec.code});
        if (spec.code < 256) {
            shortOptions += static_cast<char>(spec.code);
            if (spec.takesArgument) shortOptions += ':';
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    std::string programName = std::string(ProgramName) + " " + command;
    args[0] = programName.data();
    args.push_back(nullptr);
    const int argc = static_cast<int>(args.size()) - 1;
    opterr = 0;
    optind = 0;  // 0 also resets getopt's internal state
    for (;;) {
        const int code = getopt_long(argc, args.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) break;
        if (code == ':') throw UsageError("option " + refusedOption(args.data()) + " needs an argument");
        if (code == '?') throw UsageError("unknown option " + refusedOption(args.data()));
        onOption(code, optarg);
    }
    return std::vector<std::string>(args.begin() + optind, args.end() - 1);
}

int parseKeyBits(const char* text) {
    for (const KeySize& size : KeySizes)
        if (std::strcmp(text, size.text) == 0) return size.bits;
    throw UsageError(std::string("key size ") + text + " is not " + keySizeWords());
}
