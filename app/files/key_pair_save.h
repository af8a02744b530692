#pragma once
// Saving the two key files of a pair so that no single failure or kill leaves
// a split pair (a new encryption key beside the old decryption key, or the
// other way round) in place: both files are written to temporaries of fixed
// names beside their targets and flushed, then renamed one right after the
// other with interrupts held back. A kill between the two renames cannot be
// held back; the next save of the same names finds the decryption key's
// temporary, sees that it completes the encryption key now in place (the same
// modulus) and puts it in place before anything else. A failed second rename
// leaves that temporary the same way. Any other leftover temporary is from a
// save that put nothing in place, and is removed.

#include <string>

#include "app/files/output_file.h"

struct KeyFileToSave {
    std::string path;
    std::string bytes;
    FileAccess access = FileAccess::Shared;
};

// What a save found of an earlier one that did not end.
enum class LeftoverPair {
    None,       // nothing
    Completed,  // the decryption key of a pair cut between its renames, now in place
    Removed,    // temporaries of a save that put nothing in place, removed
    Stuck,      // a decryption key that completes the pair could not be put in
                // place: the save fails at the decryption key file
};

struct KeyPairSaved {
    bool saved = false;
    // The file that could not be written when not saved: its path, and the
    // system's error number (0 when the system gave none, as for two names
    // of one file).
    std::string failedPath;
    int error = 0;
    LeftoverPair leftover = LeftoverPair::None;
};

// Looks for what an earlier save of these two names left and resolves it as
// above. saveKeyPair does it first; a front end that checks the names before
// saving calls it before that check.
LeftoverPair resolveLeftoverKeyPair(const std::string& encryptionPath, const std::string& decryptionPath);

// Saves both files or neither; two names of one file fail at the decryption
// key file.
KeyPairSaved saveKeyPair(const KeyFileToSave& encryption, const KeyFileToSave& decryption);

// The name of a key file's temporary in its folder: ".tsk" and a hash of
// the file's name, short enough beside any name.
std::string keyTemporaryName(const std::string& leaf);
