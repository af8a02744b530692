#pragma once
// What tells encryption and decryption of a named file apart: the one file
// job, the single-file handlers and the batch are each written once and
// driven by a direction.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/dialog/block_calls.h"
#include "app/dialog/tessarin_dlg.h"
#include "app/files/input_file.h"

struct FileDirection {
    bool decrypts;
    int CTessarinDlg::*keyLoaded;         // the flag that a loaded key of this kind sets
    int exponentBox;
    int modulusBox;
    std::string_view exponentLabel;
    std::string CTessarinDlg::*inputName;   // the field naming the file read
    int inputBox;                          // where the single-file handler takes it; 0: the field as it is
    std::string CTessarinDlg::*outputName;  // the field naming the file written
    int outputBox;
    std::int64_t (*largestInput)(int keyBits);
    ReadOutcome (*read)(InputFile& file, FileBytes& bytes);
    std::string_view doneText;
    std::string_view batchFolder;
};

extern const FileDirection Encryption;
extern const FileDirection Decryption;
