#include "bench/decrypt_file_row.h"

#include <cstdio>
#include <cstdlib>

#include "app/dialog/control_ids.h"
#include "app/dialog/tessarin_dlg.h"
#include "rsa/engine.h"
#include "testing/fake_host.h"
#include "testing/temp_dir.h"

namespace {

// The dialog with a loaded 2048-bit decryption key, box 1001 naming the output
// and the ciphertext file's name kept from an earlier encryption, as a user
// leaves it before clicking "復号化非表示".
class QuietDecryption {
public:
    explicit QuietDecryption(const BlockFixture& fixture) {
        dialog_.m_cipherFile = folder_.write("encrypt.enc", fixture.ciphertext);
        host_.texts[IdPrivateExp] = fixture.key.privateHex();
        host_.texts[IdDecModulus] = fixture.key.modulusHex();
        host_.texts[IdDecryptedFile] = folder_.file("decrypt.txt");
        host_.checked = IdKeySize2048;
        dialog_.m_decKeyLoaded = 1;
    }

    void click() { dialog_.OnDecryptFileQuiet(); }

    // After a click: the file came back whole and nothing was reported.
    bool decrypted(const std::string& file) const {
        return TempDir::read(folder_.file("decrypt.txt")) == file && host_.messages.empty();
    }

private:
    TempDir folder_;
    FakeHost host_;
    CTessarinDlg dialog_{host_};
};

}  // namespace

ComparisonRow decryptFileRow(std::shared_ptr<const BlockFixture> fixture) {
    auto decryption = std::make_shared<QuietDecryption>(*fixture);
    decryption->click();
    if (!decryption->decrypted(fixture->file)) {
        std::fprintf(stderr, "OnDecryptFileQuiet did not give the file back\n");
        std::exit(1);
    }
    ComparisonRow row;
    row.work = "OnDecryptFileQuiet 2048 1 MiB";
    row.tessarin = {[decryption] { decryption->click(); }, 1, 5};
    row.part = [fixture] {
        runEntry(decryptBlocks, fixture->key.modulusHex(), fixture->key.privateHex(), fixture->ciphertext);
    };
    row.partName = "decryptBlocks of the same ciphertext";
    return row;
}
