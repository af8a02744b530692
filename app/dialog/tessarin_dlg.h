#pragma once
// The main dialog: its state and every handler. It touches no widget; it reads
// and writes controls, the list, the log and message boxes through its host.
// The list box and the log pane are the host's controls themselves.

#include <string>
#include <vector>

class DialogHost;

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
    int m_keyBits = 512;  // always set from the radios before it is read
    int m_keySizeIndex = 0;
    std::string m_keyBitsText;
    std::string m_encModulus;
    std::string m_publicExp;
    std::string m_decModulus;
    std::string m_privateExp;
    std::string m_plainFile = "plane.txt";
    std::string m_cipherFile = "encrypt.enc";
    std::string m_decryptedFile = "decrypt.txt";
    std::string m_encKeyFile = "RSAkeyEC1.bin";
    std::string m_decKeyFile = "RSAkeyDC1.bin";

private:
    DialogHost& m_host;

    // Sets m_keyBits and m_keyBitsText from row index of the key-size table.
    void SetKeySize(int index);

    // --- keys and key files (dialog_keys.cpp) ---
    // The load procedure shared by both load buttons.
    void LoadKey(bool encryptionKey);
    // Saves one key file; on failure says so in a message box and returns false.
    bool SaveKeyFile(const std::string& path, const std::string& exponent, const std::string& modulus,
                     bool ownerOnly);

    // --- single-file and batch handlers (dialog_files.cpp, dialog_batch.cpp) ---
    struct RoundTripFiles;
    // Raises the log limit, takes the key size; false (after the no-key
    // message box) when keyAvailable is false.
    bool StartFileHandler(bool keyAvailable);
    void ShowUnless(bool succeeded, std::string_view message);
    void EncryptFileHandler(bool display);
    void DecryptFileHandler(bool display);
    // m_plainFile into cipherName (kept in m_cipherFile); false when the job
    // stopped on a failure it reported (a batch then stops too).
    bool EncryptNamedFile(const std::string& exponent, const std::string& modulus,
                          const std::string& cipherName, bool display);
    // m_cipherFile into decryptedName (kept in m_decryptedFile); false as above.
    bool DecryptNamedFile(const std::string& exponent, const std::string& modulus,
                          const std::string& decryptedName, bool display);
    bool RefusedOutput(const std::string& input, const std::string& output);
    bool RoundTripOpen(RoundTripFiles& files);
    bool RoundTripEncrypt(RoundTripFiles& files, const std::string& exponent, const std::string& modulus);
    void RoundTripDecrypt(RoundTripFiles& files, const std::string& exponent, const std::string& modulus);
};
