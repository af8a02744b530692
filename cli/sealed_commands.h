#pragma once
// encrypt and decrypt in the sealed (age) format: recipients from -k, -r and
// -R; the decryption key from a key file, a PEM or an OpenSSH private key;
// each input streamed into its output (with a progress line), which a
// decryption puts in place only once the last chunk authenticated.

#include <optional>
#include <string>
#include <vector>

#include "app/files/age/ssh_rsa.h"
#include "app/files/block_stream.h"
#include "cli/file_jobs.h"

// The options of encrypt that choose the sealed format; any of -r, -R and
// -a implies --age.
struct SealedOptions {
    bool age = false;
    bool armor = false;
    std::vector<std::string> recipientLines;  // -r
    std::vector<std::string> recipientFiles;  // -R
    bool wanted() const { return age || armor || !recipientLines.empty() || !recipientFiles.empty(); }
};

// Encrypts every job of the plan for the recipients of keyFile (may be
// empty) and the options; the exit status. quiet: no progress line.
int runSealedEncrypt(const std::string& keyFile, const SealedOptions& options, const FilePlan& plan, bool quiet);

// The identity of decrypt -k: a decryption key file, a PEM private key
// (PKCS#1 or PKCS#8) or an unencrypted OpenSSH private key. Nothing after
// reporting why.
std::optional<age::SshRsaIdentity> loadIdentity(const std::string& keyFile);

// Decrypts the job's sealed input into its output: the input is read through
// `read` from its first byte and holds inputBytes (-1 when known only at its
// end, as a pipe's). False after reporting the failure.
bool openSealedJob(const age::SshRsaIdentity& identity, const FileJob& job, std::int64_t inputBytes,
                   const ReadNext& read, bool quiet);
