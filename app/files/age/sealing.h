#pragma once
// Sealing one input into one output and opening it again, a chunk at a time,
// with the failures of the input, of the output and of the format told apart:
// what both front ends (the window and tessarin-cli) run on a file.

#include <string>
#include <vector>

#include "app/files/age/age_file.h"
#include "app/files/age/byte_io.h"
#include "app/files/age/failure.h"

namespace age {

// How sealing or opening ended: Done, or where it failed and why.
struct SealedOutcome {
    enum Side { Done, Input, Output, Format } side = Done;
    std::string reason;  // Format: the format's own failure in words
    Reason formatReason = Reason::NotAgeFile;
    long long chunk = 0;  // Format: the chunk of Damaged and DamagedOrCut, from 1
};

// Seals everything `read` gives into `write` (ASCII armor on request).
SealedOutcome sealStream(const std::vector<SshRsaRecipient>& recipients, bool armored,
                         const FunctionSource::Read& read, const FunctionSink::Write& write);

// Opens the sealed file that `in` holds (binary or armored) into `write`,
// which receives each chunk only after the chunk authenticated.
SealedOutcome openStream(const SshRsaIdentity& identity, BufferedSource& in, const FunctionSink::Write& write);

}  // namespace age
