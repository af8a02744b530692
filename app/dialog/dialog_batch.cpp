// The attached-file list and its batch: every entry encrypted into
// ./Encrypted/ or decrypted into ./Decrypted/ under its own file name, with
// the quiet logging of the single-file handlers.

#include <unistd.h>

#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_host.h"
#include "app/dialog/file_messages.h"
#include "app/dialog/strings.h"
#include "app/dialog/tessarin_dlg.h"

namespace {

constexpr char EncryptedFolder[] = "./Encrypted/";
constexpr char DecryptedFolder[] = "./Decrypted/";

// Outputs go below the folder the program started in. When it can no longer
// be entered the working directory stays as it was: the program changes it
// nowhere else, so it is that folder already.
void returnToStartFolder(const std::string& startDir) {
    const int failed = ::chdir(startDir.c_str());
    static_cast<void>(failed);
}

}  // namespace

void CTessarinDlg::OnBrowseAttached() {
    OpenFileRequest request;
    request.filter = str::AttachedFileFilter;
    request.mustExist = true;
    if (std::optional<std::string> path = m_host.openFileDialog(request)) m_host.listAdd(*path);
}

void CTessarinDlg::OnAddAttached() {
    m_attachEntry = m_host.text(IdAttachEntry);
    m_host.listAdd(m_attachEntry);
    m_attachEntry.clear();
    m_host.setText(IdAttachEntry, m_attachEntry);
}

void CTessarinDlg::OnDeleteAttached() {
    const int selected = m_host.listSelection();
    if (selected >= 0 && selected < m_host.listCount()) m_host.listDelete(selected);
}

// A failing entry stops the batch without the closing line; the entries
// before it are done, the later ones untouched.
void CTessarinDlg::OnEncryptAttached() {
    if (!StartFileHandler(m_keysMade || m_encKeyLoaded)) return;
    const std::string exponent = m_host.text(IdPublicExp);
    const std::string modulus = m_host.text(IdEncModulus);
    AppendLog(keyLines(PublicExpLabel, exponent, modulus));
    returnToStartFolder(m_startDir);
    const int count = m_host.listCount();
    for (int i = 0; i < count; ++i) {
        m_host.listSelect(i);
        m_plainFile = m_host.listText(i);
        if (!EncryptNamedFile(exponent, modulus, EncryptedFolder + FileNamePart(m_plainFile), false)) return;
    }
    AppendLog(std::string(EncryptionDoneText));
}

void CTessarinDlg::OnDecryptAttached() {
    if (!StartFileHandler(m_keysMade || m_decKeyLoaded)) return;
    const std::string exponent = m_host.text(IdPrivateExp);
    const std::string modulus = m_host.text(IdDecModulus);
    AppendLog(keyLines(PrivateExpLabel, exponent, modulus));
    returnToStartFolder(m_startDir);
    const int count = m_host.listCount();
    for (int i = 0; i < count; ++i) {
        m_host.listSelect(i);
        m_cipherFile = m_host.listText(i);
        if (!DecryptNamedFile(exponent, modulus, DecryptedFolder + FileNamePart(m_cipherFile), false)) return;
    }
    AppendLog(std::string(DecryptionDoneText));
}
