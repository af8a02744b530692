// Making, loading and saving keys.

#include <filesystem>
#include <utility>

#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_host.h"
#include "app/dialog/file_messages.h"
#include "app/files/input_file.h"
#include "app/files/key_file.h"
#include "app/files/key_pair_save.h"
#include "app/dialog/key_sizes.h"
#include "app/dialog/strings.h"
#include "app/dialog/tessarin_dlg.h"
#include "app/dialog/work_span.h"
#include "bignum/storage.h"
#include "rsa/engine.h"

namespace {

// A text handed out by the engine, released with std::free.
using EngineText = MallocPtr<char>;

std::string textOrEmpty(const EngineText& text) { return text ? std::string(text.get()) : std::string(); }

// Whether a regular file exists under `path` (or where its link leads) and
// holds anything but `bytes`. One that cannot be read counts as different:
// what it holds is unknown. Anything else in its place is no key to lose.
bool holdsOtherBytes(const std::string& path, const std::string& bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::optional<InputFile> file = InputFile::open(path);
    if (!file || file->size() != static_cast<std::int64_t>(bytes.size())) return true;
    std::string held(bytes.size() + 1, '\0');
    const std::int64_t read = file->readFromStart(reinterpret_cast<unsigned char*>(held.data()), held.size());
    return read != static_cast<std::int64_t>(bytes.size()) || held.compare(0, bytes.size(), bytes) != 0;
}

}  // namespace

void CTessarinDlg::OnMakeKeys() {
    AppendLog(str::MakingKeys);
    AppendLog(str::MakingKeysSlowly);
    AppendLog(str::LineEnd);
    SelectedKeySize();

    char* e = nullptr;
    char* d = nullptr;
    char* n = nullptr;
    int result = [&] {
        WorkSpan work(m_host, false);
        return generateKeys(m_keyBits, &e, &d, &n);
    }();
    EngineText eText(e), dText(d), nText(n);

    if (const char* words = str::engineResultWords(result)) AppendLog(std::string(words) + "\n");
    AppendLog(str::KeysMade);
    AppendLog(str::LineEnd);

    // The engine delivers texts only on success; after a failure the boxes are emptied.
    bool ok = result == ResultOk;
    m_host.setText(IdPublicExp, ok ? textOrEmpty(eText) : std::string());
    m_host.setText(IdPrivateExp, ok ? textOrEmpty(dText) : std::string());
    m_host.setText(IdEncModulus, ok ? textOrEmpty(nText) : std::string());
    m_host.setText(IdDecModulus, ok ? textOrEmpty(nText) : std::string());
    m_keysMade = 1;
    m_keysUnsaved = ok;
}

void CTessarinDlg::OnLoadEncryptionKey() { LoadKey(true); }
void CTessarinDlg::OnLoadDecryptionKey() { LoadKey(false); }

// The open dialog only offers existing files; a file that vanished since, or
// cannot be read, gets the same message as a cancelled dialog. A key that
// cannot work (keyFault, for the role of the button) is refused with its
// message and nothing changes, as for a line 1 that is no key size.
void CTessarinDlg::LoadKey(bool encryptionKey) {
    std::optional<std::string> path =
        m_host.openFileDialog({str::KeyFileInitialName, str::KeyFileFilter, /*mustExist=*/true, FileKind::KeyFile});
    if (!path) {
        m_host.messageBox(str::KeyFileNotFound);
        return;
    }
    const KeyFileCheck check =
        checkKeyFile(*path, encryptionKey ? KeyRole::Public : KeyRole::Private, KeySizesTaken::Window);
    if (check.fault != KeyFault::None) {
        m_host.messageBox(std::string(keyFaultMessage(check.fault)));
        return;
    }
    m_keyBits = check.size->bits;
    m_keyBitsText = check.size->text;
    m_host.checkRadio(radioOfKeySize(*check.size));

    std::string name = FileNamePart(*path);
    if (encryptionKey) {
        m_host.setText(IdEncKeyFile, name);
        m_host.setText(IdPublicExp, check.exponent);
        m_host.setText(IdEncModulus, check.modulus);
        m_encKeyLoaded = 1;
    } else {
        m_host.setText(IdDecKeyFile, name);
        m_host.setText(IdPrivateExp, check.exponent);
        m_host.setText(IdDecModulus, check.modulus);
        m_decKeyLoaded = 1;
    }
}

// Closes the dialog only when both files are written: a failed save keeps the
// keys on screen so that the user can pick another name and save again. The
// pair is saved as a whole (app/files/key_pair_save.h): a failure leaves the
// previous pair as it was. Key files that hold other keys are replaced only
// when the user agrees: what those keys encrypted needs them.
void CTessarinDlg::OnOK() {
    if (!m_keysMade) {
        m_host.messageBox(str::MakeKeysFirst);
        return;
    }
    if (!DoDataExchange(true) || !ReplacingKeyFilesAgreed()) return;
    const KeyPairSaved saved =
        saveKeyPair({m_encKeyFile, keyFileBytes(m_keyBitsText, m_publicExp, m_encModulus), FileAccess::Shared},
                    {m_decKeyFile, keyFileBytes(m_keyBitsText, m_privateExp, m_decModulus), FileAccess::OwnerOnly});
    if (!KeyFileStep(saved.saved, saved.failedPath)) return;
    m_keysUnsaved = false;
    m_host.endDialog(IdOk);
}

bool CTessarinDlg::ReplacingKeyFilesAgreed() {
    std::string replaced;
    const std::pair<const std::string*, std::string> files[] = {
        {&m_encKeyFile, keyFileBytes(m_keyBitsText, m_publicExp, m_encModulus)},
        {&m_decKeyFile, keyFileBytes(m_keyBitsText, m_privateExp, m_decModulus)},
    };
    for (const auto& [path, bytes] : files) {
        if (!holdsOtherBytes(*path, bytes)) continue;
        if (!replaced.empty()) replaced += str::KeyFileJoin;
        replaced += *path;
    }
    if (replaced.empty()) return true;
    std::string question = str::ReplaceKeyFiles;
    question.replace(question.find("%1"), 2, replaced);
    return m_host.askYesNo(question);
}

bool CTessarinDlg::KeyFileStep(bool succeeded, const std::string& path) {
    if (!succeeded) m_host.messageBox(str::FilePrefix + path + str::NotWritten);
    return succeeded;
}
