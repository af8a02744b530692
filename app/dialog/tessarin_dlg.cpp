#include "app/dialog/tessarin_dlg.h"

#include <unistd.h>

#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_host.h"
#include "app/dialog/key_sizes.h"
#include "app/dialog/strings.h"
#include "app/dialog/text_limits.h"
#include "bignum/storage.h"

namespace {

// The working directory, of any length; empty when it cannot be read.
std::string workingDirectory() {
    MallocPtr<char> dir(getcwd(nullptr, 0));
    return dir ? std::string(dir.get()) : std::string();
}

// One text binding and its length check. Towards the controls it sets the text
// and the typing limit; from the controls it takes the text and then refuses it
// with the validation message when it is longer than the limit.
bool exchangeText(DialogHost& host, bool fromControls, int id, std::string& field, int limit) {
    if (!fromControls) {
        host.setText(id, field);
        host.setMaxLength(id, limit);
        return true;
    }
    field = host.text(id);
    return withinLimit(host, field, limit);
}

// The radio group as an index into the key-size table; -1 when none is checked.
void exchangeKeySizeIndex(DialogHost& host, bool fromControls, int& index) {
    if (!fromControls) {
        if (index >= 0 && index < static_cast<int>(std::size(KeySizeRadios)))
            host.checkRadio(KeySizeRadios[index]);
        return;
    }
    int checked = host.checkedRadio();
    index = -1;
    for (int i = 0; i < static_cast<int>(std::size(KeySizeRadios)); ++i)
        if (KeySizeRadios[i] == checked) index = i;
}

}  // namespace

CTessarinDlg::CTessarinDlg(DialogHost& host) : m_startDir(workingDirectory()), m_host(host) {}

bool CTessarinDlg::OnInitDialog() {
    DoDataExchange(false);
    std::string aboutItem = str::AboutMenuItem;
    if (!aboutItem.empty()) m_host.addAboutMenuItem(aboutItem);
    m_host.setWindowIcon();
    return true;
}

// The order is that of the controls' bindings; the list box and the log pane
// are the host's controls themselves and need no exchange.
bool CTessarinDlg::DoDataExchange(bool fromControls) {
    auto text = [&](int id, std::string& field, int limit) {
        return exchangeText(m_host, fromControls, id, field, limit);
    };
    if (!text(IdAttachEntry, m_attachEntry, AttachEntryLimit)) return false;
    exchangeKeySizeIndex(m_host, fromControls, m_keySizeIndex);
    return text(IdEncModulus, m_encModulus, KeyTextLimit) && text(IdPublicExp, m_publicExp, KeyTextLimit) &&
           text(IdDecModulus, m_decModulus, KeyTextLimit) && text(IdPrivateExp, m_privateExp, KeyTextLimit) &&
           text(IdPlainFile, m_plainFile, FileNameLimit) && text(IdCipherFile, m_cipherFile, FileNameLimit) &&
           text(IdDecryptedFile, m_decryptedFile, FileNameLimit) &&
           text(IdEncKeyFile, m_encKeyFile, FileNameLimit) && text(IdDecKeyFile, m_decKeyFile, FileNameLimit);
}

void CTessarinDlg::AppendLog(const std::string& text) { m_host.appendToLog(text); }

void CTessarinDlg::SelectedKeySize() {
    int checked = m_host.checkedRadio();
    for (const KeySize& size : KeySizes) {
        if (size.inWindow && radioOfKeySize(size) == checked) {
            m_keyBits = size.bits;
            m_keyBitsText = size.text;
        }
    }
}

// '/' is a single byte that never occurs inside a UTF-8 multi-byte character,
// so a byte search finds exactly the separators.
std::string CTessarinDlg::FileNamePart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void CTessarinDlg::SetKeySize(int index) {
    m_keyBits = windowKeySize(index).bits;
    m_keyBitsText = windowKeySize(index).text;
}

void CTessarinDlg::OnKeySize512() { SetKeySize(0); }
void CTessarinDlg::OnKeySize1024() { SetKeySize(1); }
void CTessarinDlg::OnKeySize1536() { SetKeySize(2); }
void CTessarinDlg::OnKeySize2048() { SetKeySize(3); }

// Keys made and not saved are lost on closing: the user is asked first.
void CTessarinDlg::OnCancel() {
    if (m_keysUnsaved && !m_host.askYesNo(str::CloseWithUnsavedKeys)) return;
    m_host.endDialog(IdCancel);
}
