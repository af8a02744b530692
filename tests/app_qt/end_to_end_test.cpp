// One user session through the real window: make 512-bit keys, encrypt a file,
// decrypt it, and get the very same bytes back.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>

#include <string>

#include "app/dialog/control_ids.h"
#include "app/qt/qt_main_window.h"
#include "testing/temp_dir.h"

namespace {

// Waits until the window is idle after each click, so a later step starts only after the earlier
// one's work (such as making keys) has finished.
void click(TessarinWindow& window, int id) {
    auto* button = qobject_cast<QAbstractButton*>(window.control(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
    window.waitUntilIdle();
}

TEST(EndToEnd, MakeKeysEncryptAndDecryptAFileThroughTheWindow) {
    TempDir dir;
    // The explicit length of 24 keeps the embedded zero byte, which would otherwise end the
    // literal.
    std::string plain("Tessarin \x00\xff end to end\r\n", 24);
    for (int i = 0; i < 200; ++i) plain += static_cast<char>(i * 7);
    dir.write("plain.bin", plain);

    TessarinWindow window;
    window.show();
    click(window, IdKeySize512);
    click(window, IdMakeKeys);
    window.setText(IdPlainFile, dir.file("plain.bin"));
    window.setText(IdCipherFile, dir.file("cipher.enc"));
    window.setText(IdDecryptedFile, dir.file("plain.out"));
    click(window, IdEncryptFile);
    click(window, IdDecryptFile);

    std::string cipher = TempDir::read(dir.file("cipher.enc"));
    // At 512 bits each 64-byte cipher block carries 63 bytes of a record that is the plain bytes
    // plus a 4-byte size field: 224 + 4 = 228 bytes round up to 4 blocks, which is 256 bytes.
    EXPECT_EQ(cipher.size(), 64u * ((plain.size() + 4 + 62) / 63));
    EXPECT_EQ(TempDir::read(dir.file("plain.out")), plain);
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
