// One named file encrypted or decrypted, with or without the log display, and
// the round-trip test through three files.

#include <limits>
#include <optional>

#include "app/dialog/block_calls.h"
#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_host.h"
#include "app/dialog/file_messages.h"
#include "app/files/file_record.h"
#include "app/files/input_file.h"
#include "app/files/output_file.h"
#include "app/files/same_file.h"
#include "app/files/size_limits.h"
#include "app/dialog/strings.h"
#include "app/dialog/tessarin_dlg.h"
#include "rsa/engine.h"

namespace {

// "ファイル ", the name and the ending, appended as three texts.
void logFileLine(CTessarinDlg& dialog, const std::string& name, std::string_view ending) {
    dialog.AppendLog(str::FilePrefix);
    dialog.AppendLog(name);
    dialog.AppendLog(std::string(ending));
}

// Logs why a file could not be read into memory; true when it was read.
bool readSucceeded(CTessarinDlg& dialog, ReadOutcome outcome, const std::string& name) {
    if (outcome == ReadOutcome::NoMemory) dialog.AppendLog(blockResultLine(ResultNoMemory));
    if (outcome == ReadOutcome::ReadFailed) logFileLine(dialog, name, NotOpenedEnding);
    return outcome == ReadOutcome::Read;
}

// Logs the refusal of a file too large for the engine's 32-bit lengths.
bool refusedAsTooLarge(CTessarinDlg& dialog, const InputFile& file, std::int64_t largest,
                       const std::string& name) {
    if (file.size() <= largest) return false;
    logFileLine(dialog, name, TooLargeEnding);
    return true;
}

void logResult(CTessarinDlg& dialog, int result) {
    const std::string line = blockResultLine(result);
    if (!line.empty()) dialog.AppendLog(line);
}

int intLength(const FileBytes& bytes) { return static_cast<int>(bytes.length); }

}  // namespace

bool CTessarinDlg::StartFileHandler(bool keyAvailable) {
    m_host.setLogLimit(std::numeric_limits<int>::max());
    SelectedKeySize();
    if (!keyAvailable) m_host.messageBox(std::string(NoKeyMessage));
    return keyAvailable;
}

void CTessarinDlg::ShowUnless(bool succeeded, std::string_view message) {
    if (!succeeded) m_host.messageBox(std::string(message));
}

// An output that would be the input itself is refused before it is created,
// so the input is never truncated.
bool CTessarinDlg::RefusedOutput(const std::string& input, const std::string& output) {
    if (!namesSameFile(input, output)) return false;
    logFileLine(*this, output, SameAsInputEnding);
    return true;
}

void CTessarinDlg::OnEncryptFile() { EncryptFileHandler(true); }
void CTessarinDlg::OnEncryptFileQuiet() { EncryptFileHandler(false); }
void CTessarinDlg::OnDecryptFile() { DecryptFileHandler(true); }
void CTessarinDlg::OnDecryptFileQuiet() { DecryptFileHandler(false); }

void CTessarinDlg::EncryptFileHandler(bool display) {
    if (!StartFileHandler(m_keysMade || m_encKeyLoaded)) return;
    const std::string exponent = m_host.text(IdPublicExp);
    const std::string modulus = m_host.text(IdEncModulus);
    AppendLog(keyLines(PublicExpLabel, exponent, modulus));
    m_plainFile = m_host.text(IdPlainFile);
    if (!EncryptNamedFile(exponent, modulus, m_host.text(IdCipherFile), display)) return;
    AppendLog(std::string(EncryptionDoneText));
}

// The decryption handlers open the last ciphertext name kept in m_cipherFile;
// box 1010 is read only by the encryption handlers.
void CTessarinDlg::DecryptFileHandler(bool display) {
    if (!StartFileHandler(m_keysMade || m_decKeyLoaded)) return;
    const std::string exponent = m_host.text(IdPrivateExp);
    const std::string modulus = m_host.text(IdDecModulus);
    AppendLog(keyLines(PrivateExpLabel, exponent, modulus));
    if (!DecryptNamedFile(exponent, modulus, m_host.text(IdDecryptedFile), display)) return;
    AppendLog(std::string(DecryptionDoneText));
}

bool CTessarinDlg::EncryptNamedFile(const std::string& exponent, const std::string& modulus,
                                    const std::string& cipherName, bool display) {
    std::optional<InputFile> plain = InputFile::open(m_plainFile);
    if (!plain) {
        logFileLine(*this, m_plainFile, NotOpenedEnding);
        return false;
    }
    m_cipherFile = cipherName;
    if (refusedAsTooLarge(*this, *plain, largestPlainFile(m_keyBits), m_plainFile)) return false;
    if (RefusedOutput(m_plainFile, m_cipherFile)) return false;
    std::optional<OutputFile> cipher = OutputFile::create(m_cipherFile);
    if (!cipher) {
        logFileLine(*this, m_cipherFile, NotOpenedEnding);
        return false;
    }
    FileBytes record;
    if (!readSucceeded(*this, readRecord(*plain, record), m_plainFile)) return false;
    const unsigned char* fileBytes = record.bytes.get() + RecordSizeField;
    if (display) AppendLog(plaintextReport(intLength(record), fileBytes, record.length - RecordSizeField));

    const BlockOutput output = encryptWithKey(m_keyBits, {exponent, modulus}, record.bytes.get(), intLength(record));
    logResult(*this, output.result);
    const std::span<const unsigned char> ciphertext(output.bytes.get(), static_cast<std::size_t>(output.length));
    if (display) AppendLog(ciphertextReport(ciphertext.data(), ciphertext.size()));
    cipher->write(ciphertext);
    ShowUnless(plain->close(), DataNotClosedMessage);
    ShowUnless(cipher->close(), DataNotClosedMessage);
    return true;
}

bool CTessarinDlg::DecryptNamedFile(const std::string& exponent, const std::string& modulus,
                                    const std::string& decryptedName, bool display) {
    std::optional<InputFile> cipher = InputFile::open(m_cipherFile);
    if (!cipher) {
        m_host.messageBox(std::string(CipherNotOpenedMessage));
        return false;
    }
    m_decryptedFile = decryptedName;
    if (refusedAsTooLarge(*this, *cipher, largestCiphertext(m_keyBits), m_cipherFile)) return false;
    if (RefusedOutput(m_cipherFile, m_decryptedFile)) return false;
    std::optional<OutputFile> decrypted = OutputFile::create(m_decryptedFile);
    if (!decrypted) {
        logFileLine(*this, m_decryptedFile, NotOpenedEnding);
        return false;
    }
    FileBytes ciphertext;
    if (!readSucceeded(*this, readIntoMemory(*cipher, 0, ciphertext), m_cipherFile)) return false;
    if (display) AppendLog(ciphertextReport(ciphertext.bytes.get(), ciphertext.length));

    const BlockOutput output =
        decryptWithKey(m_keyBits, {exponent, modulus}, publicExponentFor(m_host, modulus),
                       ciphertext.bytes.get(), intLength(ciphertext));
    logResult(*this, output.result);
    const std::span<const unsigned char> payload = recordPayload(output.bytes.get(), output.length);
    if (display) AppendLog(decryptedReport(payload.data(), payload.size()));
    decrypted->write(payload);
    ShowUnless(cipher->close(), DataNotClosedMessage);
    ShowUnless(decrypted->close(), DecryptedNotClosedMessage);
    return true;
}

// The round-trip test keeps its three files from one step to the next.
struct CTessarinDlg::RoundTripFiles {
    std::optional<InputFile> plain;
    std::optional<OutputFile> cipher;
    std::optional<OutputFile> decrypted;
};

void CTessarinDlg::OnRoundTripTest() {
    if (!StartFileHandler(m_keysMade)) return;
    const std::string publicExp = m_host.text(IdPublicExp);
    const std::string privateExp = m_host.text(IdPrivateExp);
    const std::string modulus = m_host.text(IdEncModulus);
    AppendLog(std::string(PublicExpLabel) + publicExp + "\r\n" + keyLines(PrivateExpLabel, privateExp, modulus));
    RoundTripFiles files;
    if (!RoundTripOpen(files)) return;
    if (!RoundTripEncrypt(files, publicExp, modulus)) return;
    RoundTripDecrypt(files, privateExp, modulus);
}

// Opens the plain file and creates the other two, logging each attempt. The
// three names are compared, and the plain file's size checked, before anything
// is created.
bool CTessarinDlg::RoundTripOpen(RoundTripFiles& files) {
    m_plainFile = m_host.text(IdPlainFile);
    files.plain = InputFile::open(m_plainFile);
    logFileLine(*this, m_plainFile, files.plain ? OpenedEnding : NotOpenedEnding);
    if (!files.plain) return false;
    m_cipherFile = m_host.text(IdCipherFile);
    const std::string decryptedName = m_host.text(IdDecryptedFile);
    if (refusedAsTooLarge(*this, *files.plain, largestPlainFile(m_keyBits), m_plainFile)) return false;
    if (RefusedOutput(m_plainFile, m_cipherFile) || RefusedOutput(m_plainFile, decryptedName) ||
        RefusedOutput(m_cipherFile, decryptedName))
        return false;
    files.cipher = OutputFile::create(m_cipherFile);
    logFileLine(*this, m_cipherFile, files.cipher ? OpenedEnding : NotOpenedEnding);
    if (!files.cipher) return false;
    m_decryptedFile = decryptedName;
    files.decrypted = OutputFile::create(m_decryptedFile);
    logFileLine(*this, m_decryptedFile, files.decrypted ? OpenedEnding : NotOpenedEnding);
    return files.decrypted.has_value();
}

bool CTessarinDlg::RoundTripEncrypt(RoundTripFiles& files, const std::string& exponent, const std::string& modulus) {
    FileBytes record;
    if (!readSucceeded(*this, readRecord(*files.plain, record), m_plainFile)) return false;
    ShowUnless(files.plain->close(), TestPlainNotClosedMessage);
    AppendLog(plaintextReport(intLength(record), record.bytes.get() + RecordSizeField,
                              record.length - RecordSizeField));
    const BlockOutput output = encryptWithKey(m_keyBits, {exponent, modulus}, record.bytes.get(), intLength(record));
    logResult(*this, output.result);
    const std::span<const unsigned char> ciphertext(output.bytes.get(), static_cast<std::size_t>(output.length));
    AppendLog(ciphertextReport(ciphertext.data(), ciphertext.size()));
    files.cipher->write(ciphertext);
    ShowUnless(files.cipher->close(), TestCipherNotClosedMessage);
    return true;
}

// Reads the ciphertext back from its file and decrypts it. The log shows the
// decrypted bytes from byte 4 up to the first zero byte; the file gets the
// bytes the record's size field announces.
void CTessarinDlg::RoundTripDecrypt(RoundTripFiles& files, const std::string& exponent, const std::string& modulus) {
    std::optional<InputFile> cipher = InputFile::open(m_cipherFile);
    if (!cipher) {
        m_host.messageBox(std::string(TestCipherNotReopenedMessage));
        return;  // the decrypted file, still empty, closes with `files`
    }
    if (refusedAsTooLarge(*this, *cipher, largestCiphertext(m_keyBits), m_cipherFile)) return;
    FileBytes ciphertext;
    if (!readSucceeded(*this, readIntoMemory(*cipher, 0, ciphertext), m_cipherFile)) return;
    ShowUnless(cipher->close(), TestCipherNotClosedMessage);

    const BlockOutput output =
        decryptWithKey(m_keyBits, {exponent, modulus}, publicExponentFor(m_host, modulus),
                       ciphertext.bytes.get(), intLength(ciphertext));
    logResult(*this, output.result);
    const unsigned char* bytes = output.bytes.get();
    const int shown = output.length > RecordSizeField ? output.length - RecordSizeField : 0;
    AppendLog(decryptedReport(shown > 0 ? bytes + RecordSizeField : bytes, static_cast<std::size_t>(shown)));
    files.decrypted->write(recordPayload(output.bytes.get(), output.length));
    ShowUnless(files.decrypted->close(), DecryptedNotClosedMessage);
}
