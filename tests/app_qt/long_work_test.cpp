// Long work in the real window: the handler runs on a worker thread, so the
// event loop goes on while it works. A timer that fires during the work finds
// the controls disabled, clicks and types into them to no effect, and cancels
// with Escape; the handler then stops, logs one line and writes nothing. An
// Escape right after the work ended does not close the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "app/dialog/control_ids.h"
#include "app/qt/qt_main_window.h"
#include "app/qt/qt_work_panel.h"
#include "testing/fake_host.h"
#include "testing/temp_dir.h"
#include "testing/test_keys.h"

namespace {

// A ciphertext of a few MiB: seconds of decryption at 2048 bits.
std::string bigCiphertext(const TempDir& dir, const TestKey& key) {
    std::mt19937_64 rng(20261214);
    std::string plain(std::size_t{3} << 20, '\0');
    for (char& c : plain) c = static_cast<char>(rng());
    dir.write("big.bin", plain);
    FakeHost host;
    CTessarinDlg dialog(host);
    host.texts[IdPublicExp] = key.publicExp;
    host.texts[IdEncModulus] = key.modulus;
    host.texts[IdPlainFile] = dir.file("big.bin");
    host.texts[IdCipherFile] = dir.file("big.enc");
    host.checked = key.radioId;
    dialog.m_keysMade = 1;
    dialog.OnEncryptFileQuiet();
    return dir.file("big.enc");
}

void sendKey(QWidget* widget, Qt::Key key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

TEST(LongWork, TheEventLoopRunsWhileAHandlerWorksAndEscapeCancelsIt) {
    TempDir dir;
    const TestKey& key = testKey2048();
    const std::string cipher = bigCiphertext(dir, key);
    dir.write("out.bin", "previous");

    TessarinWindow window;
    window.show();
    useKeyPair(window, window.dialog(), key);
    window.dialog().m_cipherFile = cipher;
    window.setText(IdDecryptedFile, dir.file("out.bin"));
    const QString plainBox = qobject_cast<QLineEdit*>(window.control(IdPlainFile))->text();

    bool ranDuringWork = false, controlsDisabled = false;
    QTimer::singleShot(0, &window, [&] {
        ranDuringWork = window.isWorking();
        controlsDisabled =
            !window.control(IdEncryptFileQuiet)->isEnabled() && !window.control(IdPlainFile)->isEnabled();
        qobject_cast<QPushButton*>(window.control(IdDecryptFileQuiet))->click();  // a second click
        sendKey(window.control(IdPlainFile), Qt::Key_X, QStringLiteral("x"));     // typing meanwhile
        sendKey(&window, Qt::Key_Escape);
    });
    qobject_cast<QPushButton*>(window.control(IdDecryptFileQuiet))->click();
    window.waitUntilIdle();

    EXPECT_TRUE(ranDuringWork);
    EXPECT_TRUE(controlsDisabled);
    EXPECT_TRUE(window.isVisible());  // Escape stopped the work; it did not close the window
    const std::string log = window.text(IdLog);
    const std::string keyLines = "秘密鍵   = " + key.privateExp + "\r\n共通法鍵 = " + key.modulus + "\r\n\r\n";
    EXPECT_EQ(log, keyLines + "処理を中止しました。\r\n");  // one run, stopped
    EXPECT_EQ(TempDir::read(dir.file("out.bin")), "previous");
    EXPECT_EQ(qobject_cast<QLineEdit*>(window.control(IdPlainFile))->text(), plainBox);
    EXPECT_TRUE(window.control(IdDecryptFileQuiet)->isEnabled());
    EXPECT_TRUE(window.workPanel()->isHidden());

    // An Escape that comes just as the work ends was meant for the work: it
    // once closed the window. Closing takes a second action afterwards.
    sendKey(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    sendKey(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
