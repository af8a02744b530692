// The application's set-up: its desktop file name is the desktop entry's id,
// and Qt's own dialogs speak Japanese like the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "app/qt/qt_app.h"
#include "tests/app_qt/qt_text.h"

namespace {

// InitApplication for one test; Qt's English comes back afterwards, for the
// tests that follow.
struct ApplicationTest : testing::Test {
    void SetUp() override { CTessarinApp::InitApplication(*qApp); }
    void TearDown() override {
        for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
};

TEST_F(ApplicationTest, NamesItselfAfterItsDesktopEntry) {
    EXPECT_EQ(QGuiApplication::desktopFileName(), qs(TESSARIN_APP_ID));
    EXPECT_EQ(QCoreApplication::applicationName(), qs("Tessarin"));
}

TEST_F(ApplicationTest, MessageBoxButtonsAndFileDialogSpeakJapanese) {
    QMessageBox box(QMessageBox::NoIcon, qs("Tessarin"), qs("x"), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), qs("キャンセル"));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(qs("ファイル名(&N):"))) << labels.join(u'|').toStdString();
}

}  // namespace
