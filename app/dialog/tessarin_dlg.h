#pragma once
// The main dialog: its state and every handler. It touches no widget; it reads
// and writes controls, the list, the log and message boxes through its host.
// The list box and the log pane are the host's controls themselves.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialog/block_calls.h"
#include "app/dialog/strings.h"
#include "app/files/input_file.h"
#include "app/files/output_file.h"
#include "app/files/parsed_key.h"

class DialogHost;
struct FileDirection;

// A key checked and prepared for one handler's job; null when it was refused.
using KeyHandle = std::shared_ptr<const ParsedKey>;

class CTessarinDlg {
public:
    explicit CTessarinDlg(DialogHost& host);

    // Start-up: data exchange towards the controls, about item, icon.
    bool OnInitDialog();
    // Both directions of the data exchange; from the controls it stops at the
    // first over-long text (after the validation message) and returns false.
    bool DoDataExchange(bool fromControls);

    void AppendLog(const std::string& text);
    void SelectedKeySize();
    static std::string FileNamePart(const std::string& path);

    void OnKeySize512();
    void OnKeySize1024();
    void OnKeySize1536();
    void OnKeySize2048();
    void OnCancel();

    // Keys and key files.
    void OnMakeKeys();
    void OnLoadEncryptionKey();
    void OnLoadDecryptionKey();
    void OnOK();

    // One named file, and the round-trip test.
    void OnEncryptFile();
    void OnEncryptFileQuiet();
    void OnDecryptFile();
    void OnDecryptFileQuiet();
    void OnRoundTripTest();

    // The attached-file batch.
    void OnBrowseAttached();
    void OnAddAttached();
    void OnDeleteAttached();
    void OnEncryptAttached();
    void OnDecryptAttached();

    // Files dropped on the window (dialog_drops.cpp): on the list, one entry
    // each, as "追加" adds them; on a file-name box, that box's text.
    void OnDropAttached(const std::vector<std::string>& paths);
    void OnDropFileName(int controlId, const std::string& path);

    // State, in declaration order of the dialog's data model.
    std::string m_startDir;
    std::string m_attachEntry;
    int m_keysMade = 0;
    int m_encKeyLoaded = 0;
    int m_decKeyLoaded = 0;
    // Keys were made and not yet saved: leaving then asks first.
    bool m_keysUnsaved = false;
    int m_keyBits = 512;  // always set from the radios before it is read
    int m_keySizeIndex = 0;
    std::string m_keyBitsText;
    std::string m_encModulus;
    std::string m_publicExp;
    std::string m_decModulus;
    std::string m_privateExp;
    std::string m_plainFile = str::DefaultPlainFile;
    std::string m_cipherFile = str::DefaultCipherFile;
    std::string m_decryptedFile = str::DefaultDecryptedFile;
    std::string m_encKeyFile = str::DefaultEncKeyFile;
    std::string m_decKeyFile = str::DefaultDecKeyFile;

private:
    DialogHost& m_host;

    // Sets m_keyBits and m_keyBitsText from row index of the key-size table.
    void SetKeySize(int index);

    // --- keys and key files (dialog_keys.cpp) ---
    // The load procedure shared by both load buttons.
    void LoadKey(bool encryptionKey);
    // Shows "ファイル <path> は書き込めませんでした。" when a step failed.
    bool KeyFileStep(bool succeeded, const std::string& path);
    // True when saving loses no other key: neither key file exists with
    // other content, or the user said "はい" to replacing them.
    bool ReplacingKeyFilesAgreed();

    // --- single-file and batch handlers (dialog_files.cpp, dialog_batch.cpp) ---
    struct RoundTripFiles;
    // "ファイル ", the name and the ending, appended as three texts.
    void LogFileLine(const std::string& name, std::string_view ending);
    void ShowUnless(bool succeeded, std::string_view message);
    // Raises the log limit, takes the key size; false (after the no-key
    // message box) when keyAvailable is false.
    bool StartFileHandler(bool keyAvailable);
    // The opening of a handler that works in one direction: the flag test,
    // the key from its boxes (refused when it cannot work), the key lines.
    KeyHandle StartKeyedHandler(const FileDirection& direction);
    // The key of the texts, checked for its role at the selected size and
    // prepared; null after the message box that says why it cannot work.
    KeyHandle CheckedKey(KeyRole role, const std::string& exponent, const std::string& modulus);
    // Each Refused... and failure test reports what it refuses in the log
    // and returns true; the job then ends.
    bool ReadSucceeded(ReadOutcome outcome, const std::string& name);
    bool WriteFailed(bool written, const std::string& outputName);
    bool RefusedAsTooLarge(const InputFile& file, std::int64_t largest, const std::string& name);
    bool RefusedAsSameFile(bool same, const std::string& outputName);
    bool RefusedCiphertext(bool sound, const std::string& name);
    bool EngineFailed(int result);
    // The engine on a whole file in memory, reporting to the host.
    BlockOutput Decrypt(const ParsedKey& key, const FileBytes& ciphertext);
    BlockOutput Encrypt(const ParsedKey& key, const FileBytes& record);
    bool StreamedFile(const FileDirection& direction, const ParsedKey& key, InputFile& input, OutputFile& output);
    void FileHandler(const FileDirection& direction, bool display);
    void BatchHandler(const FileDirection& direction);
    // The file named by the direction's input field into outputName (kept in
    // its output field); false when the job stopped on a failure it reported
    // (a batch then stops too).
    bool TransformNamedFile(const FileDirection& direction, const ParsedKey& key, const std::string& outputName,
                            bool display);
    bool RoundTripOpen(RoundTripFiles& files);
    bool RoundTripEncrypt(RoundTripFiles& files, const ParsedKey& key);
    void RoundTripDecrypt(RoundTripFiles& files, const ParsedKey& key);
};
