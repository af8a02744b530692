// The application's set-up: its desktop file name is the desktop entry's id,
// Qt's own dialogs speak Japanese like the window, and the files named on the
// command line become absolute paths.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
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

// A platform theme's file dialog (GTK's under GNOME) would not: it is never
// asked for.
TEST_F(ApplicationTest, UsesQtsOwnFileDialogOnEveryDesktop) {
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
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

TEST(CommandLineFilesTest, AreTheArgumentsAfterTheProgramAsAbsolutePaths) {
    const std::string here = QDir::currentPath().toStdString();
    struct Case {
        QStringList arguments;
        std::vector<std::string> files;
    } cases[] = {
        {{qs("tessarin")}, {}},
        {{qs("tessarin"), qs("/srv/a.enc")}, {"/srv/a.enc"}},
        {{qs("tessarin"), qs("plane.txt"), qs("./sub/../暗号.enc")}, {here + "/plane.txt", here + "/暗号.enc"}},
        {{qs("tessarin"), qs("-x"), qs("a b")}, {here + "/-x", here + "/a b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandLineFiles(c.arguments), c.files) << c.arguments.join(u' ').toStdString();
}

}  // namespace
