// Leaving the real window: Enter over key files that hold other keys, and
// Escape, the close box or "ｷｬﾝｾﾙ" with keys made and not saved, ask first in
// a question box whose default is "いいえ"; "いいえ" keeps the files and the
// window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <string>
#include <vector>

#include "app/dialog/control_ids.h"
#include "app/qt/qt_main_window.h"
#include "testing/temp_dir.h"
#include "testing/test_keys.h"
#include "tests/app_qt/qt_text.h"

namespace {

// Answers every question box shown while it lives, from the box's own event
// loop: notes its text and buttons, then presses Enter (the default button)
// or clicks the button with the given caption.
class QuestionAnswer : public QObject {
public:
    explicit QuestionAnswer(QString button = QString()) : m_button(std::move(button)) {
        qApp->installEventFilter(this);
    }
    ~QuestionAnswer() override { qApp->removeEventFilter(this); }

    struct Seen {
        QString text;
        QStringList buttons;
        QString defaultButton;
    };
    std::vector<Seen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show)
            QMetaObject::invokeMethod(this, [this, box = QPointer<QMessageBox>(box)] { answer(box); },
                                      Qt::QueuedConnection);
        return false;
    }

private:
    void answer(QMessageBox* box) {
        if (!box) return;
        Seen s{box->text(), {}, box->defaultButton() ? box->defaultButton()->text() : QString()};
        for (QAbstractButton* button : box->buttons()) s.buttons << button->text();
        seen.push_back(s);
        if (m_button.isEmpty()) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(box, &enter);
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (button->text() == m_button) button->click();
    }

    QString m_button;
};

void pressKey(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

const QString Replace = qs(
    "鍵ファイル %1 はすでにあり、中身が違います。\n"
    "置き換えると、前の鍵で暗号化したファイルは復号化できなくなります。\n"
    "置き換えますか?");
const QString Unsaved = qs(
    "作った鍵はまだ保存されていません。\n"
    "この鍵で暗号化したファイルは、この鍵がないと復号化できません。\n"
    "保存せずに終了しますか?");

TEST(Closing, EnterOverOtherKeyFilesAsksAndEnterKeepsThemAndTheWindow) {
    TempDir dir;
    const std::string enc = dir.write("enc.bin", "512\r\nOLD\r\nN\r\n");
    TessarinWindow window;
    window.show();
    useKeyPair(window, window.dialog(), testKey512());
    window.dialog().SelectedKeySize();
    window.setText(IdEncKeyFile, enc);
    window.setText(IdDecKeyFile, dir.file("dec.bin"));
    {
        QuestionAnswer enter;
        pressKey(window.control(IdPlainFile), Qt::Key_Return);
        ASSERT_EQ(enter.seen.size(), 1u);
        EXPECT_EQ(enter.seen[0].text, Replace.arg(qs(enc)));
        EXPECT_EQ(enter.seen[0].buttons.size(), 2);
        EXPECT_TRUE(enter.seen[0].buttons.contains(qs("はい")));
        EXPECT_EQ(enter.seen[0].defaultButton, qs("いいえ"));
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(TempDir::read(enc), "512\r\nOLD\r\nN\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("dec.bin")));

    QuestionAnswer yes(qs("はい"));
    pressKey(window.control(IdPlainFile), Qt::Key_Return);
    EXPECT_EQ(yes.seen.size(), 1u);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), IdOk);
    EXPECT_EQ(TempDir::read(enc), "512\r\n" + testKey512().publicExp + "\r\n" + testKey512().modulus + "\r\n");
}

// Each way out asks once keys were made; "いいえ" (here by Enter, the
// default) keeps the window, "はい" closes it with the cancel result.
TEST(Closing, EscapeTheCloseBoxAndCancelAskWithUnsavedKeys) {
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    TessarinWindow window;
    window.show();
    window.dialog().OnMakeKeys();
    const struct {
        const char* name;
        std::function<void()> leave;
    } ways[] = {
        {"Escape", [&] { pressKey(window.control(IdPlainFile), Qt::Key_Escape); }},
        {"close box", [&] { window.close(); }},
        {"ｷｬﾝｾﾙ", [&] { qobject_cast<QPushButton*>(window.control(IdCancel))->click(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QuestionAnswer enter;
        way.leave();
        ASSERT_EQ(enter.seen.size(), 1u);
        EXPECT_EQ(enter.seen[0].text, Unsaved);
        EXPECT_EQ(enter.seen[0].defaultButton, qs("いいえ"));
        EXPECT_TRUE(window.isVisible());
    }
    QuestionAnswer yes(qs("はい"));
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), IdCancel);
    EXPECT_FALSE(std::filesystem::exists(dir.file("RSAkeyEC1.bin")));
}

}  // namespace
