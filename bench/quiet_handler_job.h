#pragma once
// A quiet file handler of the dialog set up as a user leaves the window
// before clicking it: keys made (both key boxes filled), the key size
// checked, the file names in their boxes. Drives CTessarinDlg through an
// in-memory host, or the real window (the caller fills its boxes the same way).

#include <string>

#include "app/dialog/tessarin_dlg.h"
#include "testing/fake_host.h"
#include "testing/test_keys.h"

// The texts a job puts into the key and file-name boxes.
struct QuietJobBoxes {
    const TestKey* key;
    std::string plainFile;
    std::string cipherFile;
    std::string decryptedFile;
};

// Fills a host's boxes and the dialog's state for either quiet handler.
inline void prepareQuietJob(DialogHost& host, CTessarinDlg& dialog, const QuietJobBoxes& boxes) {
    useKeyPair(host, dialog, *boxes.key);
    host.setText(IdPlainFile, boxes.plainFile);
    host.setText(IdCipherFile, boxes.cipherFile);
    host.setText(IdDecryptedFile, boxes.decryptedFile);
    dialog.m_cipherFile = boxes.cipherFile;
}

// The in-memory host without its record of progress calls, which would grow
// with the file (one call a block).
class QuietHost : public FakeHost {
public:
    void progress(long long, long long, WorkUnit) override {}
};

// The dialog on an in-memory host.
class QuietJob {
public:
    explicit QuietJob(const QuietJobBoxes& boxes) { prepareQuietJob(host, dialog, boxes); }
    QuietHost host;
    CTessarinDlg dialog{host};
};
