/*
 * Turns the input operands and an optional -o into a list of input and output jobs, and checks for
 * clashes before anything is written. planFileJobs decides each output name. makeOutputFolder then
 * creates the folder, which is set only when several inputs were given. outputOverInput is asked
 * for each job whether its output would replace a file being read.
 */
#include "cli/file_jobs.h"

#include <filesystem>
#include <set>

#include "app/files/same_file.h"
#include "cli/report.h"

namespace {

namespace fs = std::filesystem;

std::string ownName(const std::string& input) { return fs::path(input).filename().string(); }

std::string inFolder(const std::string& folder, const std::string& input) {
    return (fs::path(folder) / ownName(input)).string();
}

bool isFolder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

}  // namespace

FilePlan planFileJobs(std::vector<std::string> inputs, const std::optional<std::string>& output) {
    if (inputs.empty()) inputs.push_back("-");
    if (inputs.size() == 1) {
        const std::string& input = inputs.front();
        const std::string target = output.value_or("-");
        // A single input writes to the file named by -o, or into an existing folder under its own
        // name: in.txt with -o out, where out is a folder, gives out/in.txt.
        if (target == "-" || !isFolder(target)) return {{{input, target}}, std::nullopt};
        if (input == "-") throw UsageError("standard input has no name to write under in the folder " + target);
        return {{{input, inFolder(target, input)}}, std::nullopt};
    }
    if (!output || *output == "-") throw UsageError("several files need a folder: -o DIR");
    std::set<std::string> names;
    for (const std::string& input : inputs) {
        if (input == "-") throw UsageError("standard input can only be read alone");
        // Names are compared after their folders are dropped, so a/x and b/x clash.
        if (!names.insert(ownName(input)).second)
            throw UsageError("two inputs named " + ownName(input) + " would write the same output");
    }
    FilePlan plan{{}, output};
    for (const std::string& input : inputs) plan.jobs.push_back({input, inFolder(*output, input)});
    return plan;
}

bool makeOutputFolder(const FilePlan& plan) {
    if (!plan.folder) return true;
    std::error_code error;
    fs::create_directories(*plan.folder, error);
    if (!error && isFolder(*plan.folder)) return true;
    reportFailure(*plan.folder, error ? error.message() : "not a folder");
    return false;
}

std::optional<std::string> outputOverInput(const std::string& output, const std::vector<std::string>& readFiles) {
    if (output == "-") return std::nullopt;
    for (const std::string& read : readFiles)
        if (read != "-" && namesSameFile(read, output)) return "is also an input; not replaced";
    return std::nullopt;
}
