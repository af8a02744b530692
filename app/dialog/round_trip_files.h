#pragma once
// The round-trip test keeps its three files from one step to the next.

#include <optional>

#include "app/dialog/tessarin_dlg.h"
#include "app/files/input_file.h"
#include "app/files/output_file.h"

struct CTessarinDlg::RoundTripFiles {
    std::optional<InputFile> plain;
    std::optional<OutputFile> cipher;
    std::optional<OutputFile> decrypted;
};
