#pragma once
// Inputs and outputs of the command line, by file name or "-" for standard
// input and output, with the reason when they fail. Inputs may be files,
// pipes, FIFOs (process substitution too) and devices; outputs are written as
// they come, into a temporary file beside a named one that takes its place
// only when all of it was written.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/files/block_stream.h"
#include "app/files/input_file.h"
#include "app/files/output_file.h"
#include "app/files/stream_input.h"

// Why `path` cannot be opened as a file to read: the system's text, or that it
// is a folder.
std::string whyNotReadable(const std::string& path);

struct OpenedInput {
    std::optional<StreamInput> input;
    std::string reason;  // why there is no input
};

// Opens the operand ("-": standard input) for reading.
OpenedInput openInput(const std::string& operand);

// What ReadNext reads from the input.
ReadNext readerOf(StreamInput& input);

// Reads the operand whole into out after `prefix` zero bytes (FileBytes keeps a
// zero byte after the contents). Inputs of more than `largest` bytes are
// refused. For small inputs: key files in PEM. Returns why it failed, or
// nothing.
std::optional<std::string> readInput(const std::string& operand, std::size_t prefix, std::int64_t largest,
                                     FileBytes& out);

// The refusal of an input of more than `largest` bytes.
std::string tooLarge(std::int64_t largest);

// An output written piece by piece: standard output ("-"), or a named file
// that finish() puts in place.
class OutputStream {
public:
    // The output, or nothing after setting `reason`.
    static std::optional<OutputStream> open(const std::string& operand, FileAccess access, std::string& reason);

    // False after a failed write; the reason is then kept for finish().
    bool write(std::span<const unsigned char> bytes);
    // Completes the output: why it failed, or nothing when every byte is in place.
    std::optional<std::string> finish();
    bool toStandardOutput() const { return !m_file; }

private:
    explicit OutputStream(std::optional<OutputFile> file) : m_file(std::move(file)) {}

    std::optional<OutputFile> m_file;  // none: standard output
    int m_error = 0;                   // errno of a failed write to standard output
};

// Writes bytes whole to the output; why it failed, or nothing.
std::optional<std::string> writeOutput(const std::string& operand, std::span<const unsigned char> bytes,
                                       FileAccess access);

// Why the last system call failed, from errno (cleared before the attempt),
// or `fallback` when it gave no reason.
std::string failureReason(const char* fallback);
