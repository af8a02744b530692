#pragma once
// Reading a whole input and writing a whole output, by file name or "-" for
// standard input and output, with the reason when it fails.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/files/output_file.h"
#include "app/files/input_file.h"

// Why `path` cannot be opened as a file to read: the system's text, or that it
// is a folder, a FIFO or a socket.
std::string whyNotReadable(const std::string& path);

// Reads the operand whole into out after `prefix` zero bytes (FileBytes keeps a
// zero byte after the contents). Inputs of more than `largest` bytes are
// refused. Returns why it failed, or nothing.
std::optional<std::string> readInput(const std::string& operand, std::size_t prefix, std::int64_t largest,
                                     FileBytes& out);

// Writes bytes to standard output ("-") or into a temporary file beside the
// named one, moved over it only when every byte reached the disk. Returns why
// it failed, or nothing.
std::optional<std::string> writeOutput(const std::string& operand, std::span<const unsigned char> bytes,
                                       FileAccess access);

// Why the last system call failed, from errno (cleared before the attempt),
// or `fallback` when it gave no reason.
std::string failureReason(const char* fallback);
