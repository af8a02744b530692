#pragma once
// The main dialog: its state and every handler. It touches no widget; it reads
// and writes controls, the list, the log and message boxes through its host.
// The list box and the log pane are the host's controls themselves.

#include <string>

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

    // --- keys and key files (dialog_keys.cpp) ---

    // --- single-file and batch handlers (dialog_files.cpp, dialog_batch.cpp) ---
};
