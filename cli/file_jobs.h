#pragma once
// Which output each input of encrypt and decrypt goes to: one input to -o OUT
// (standard output by default, into OUT when it is a folder), several inputs
// into the folder -o DIR under their own names, as the dialog's batch does.

#include <optional>
#include <string>
#include <vector>

struct FileJob {
    std::string input;   // a file name, or "-" for standard input
    std::string output;  // a file name, or "-" for standard output
};

struct FilePlan {
    std::vector<FileJob> jobs;
    std::optional<std::string> folder;  // the output folder of several inputs
};

// The jobs for the operands (none: standard input) and the -o value (if
// given). Throws UsageError for several inputs without -o, "-" among several
// inputs, and two inputs with the same file name.
FilePlan planFileJobs(std::vector<std::string> inputs, const std::optional<std::string>& output);

// Creates the plan's output folder and its parents when missing; false after
// reporting why it cannot be had.
bool makeOutputFolder(const FilePlan& plan);

// Why the output must not be written, given the files the job reads (an
// output that is one of them would replace it), or nothing.
std::optional<std::string> outputOverInput(const std::string& output, const std::vector<std::string>& readFiles);
