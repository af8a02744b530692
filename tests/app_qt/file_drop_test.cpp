// Files dragged onto the real window: the attached-file list takes one entry
// per file, a file-name box takes the file's path, and drags that carry a
// folder or a web address are turned away. The file dialog opens in the
// folder of the file chosen last in this run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <filesystem>
#include <string>
#include <utility>

#include "app/dialog/control_ids.h"
#include "app/qt/qt_main_window.h"
#include "testing/temp_dir.h"
#include "tests/app_qt/qt_text.h"

namespace {

// Drags the URLs over a widget and drops them there, as a file manager does;
// returns whether the widget accepted the drag.
bool dragAndDrop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QList<QUrl> localFiles(const std::vector<std::string>& paths) {
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(qs(path));
    return urls;
}

QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

struct FileDropTest : testing::Test {
    TempDir dir;
    TessarinWindow window;
    QListWidget* list = qobject_cast<QListWidget*>(window.control(IdAttachList));
};

TEST_F(FileDropTest, DropOnTheListAddsOneEntryPerFile) {
    const std::string a = dir.write("a.txt", "a"), b = dir.write("写真.jpg", "b");
    qobject_cast<QLineEdit*>(window.control(IdAttachEntry))->setText(QStringLiteral("typed"));
    ASSERT_TRUE(dragAndDrop(list->viewport(), localFiles({a, b})));
    EXPECT_EQ(entries(list), (QStringList{qs(a), qs(b)}));
    EXPECT_EQ(window.text(IdAttachEntry), "typed");
    ASSERT_TRUE(dragAndDrop(list->viewport(), localFiles({a})));
    EXPECT_EQ(entries(list), (QStringList{qs(a), qs(b), qs(a)}));
}

TEST_F(FileDropTest, DropOnAFileNameBoxSetsThatBox) {
    for (int id : FileNameBoxes) {
        const std::string path = dir.write(std::to_string(id) + ".bin", "k");
        ASSERT_TRUE(dragAndDrop(window.control(id), localFiles({path}))) << id;
        EXPECT_EQ(window.text(id), path) << id;
    }
    EXPECT_EQ(list->count(), 0);
}

TEST_F(FileDropTest, DragsOfFoldersWebAddressesOrSeveralFilesOnABoxAreTurnedAway) {
    const std::string a = dir.write("a.txt", "a"), b = dir.write("b.txt", "b");
    const struct {
        int target;  // IdAttachList or a file-name box
        QList<QUrl> urls;
    } cases[] = {
        {IdAttachList, localFiles({dir.path().string()})},
        {IdAttachList, localFiles({a}) << QUrl(QStringLiteral("https://example.org/a.txt"))},
        {IdPlainFile, localFiles({a, b})},
        {IdPlainFile, localFiles({dir.path().string()})},
    };
    for (const auto& c : cases) {
        QWidget* target = c.target == IdAttachList ? list->viewport() : window.control(c.target);
        EXPECT_FALSE(dragAndDrop(target, c.urls)) << c.target;
    }
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(window.text(IdPlainFile), "plane.txt");
}

// Answers the next file dialog when it is on screen: notes the folder it
// opened in, then chooses a file, or cancels. It acts on that dialog, from
// the dialog's own event loop, so it needs no guess at when the dialog is up.
class FileDialogAnswer : public QObject {
public:
    explicit FileDialogAnswer(std::string choose) : m_choose(std::move(choose)) { qApp->installEventFilter(this); }
    ~FileDialogAnswer() override { qApp->removeEventFilter(this); }

    bool answered = false;
    QString openedIn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog && event->type() == QEvent::Show && !m_dialog) {
            m_dialog = dialog;
            QMetaObject::invokeMethod(this, [this] { answer(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void answer() {
        answered = true;
        openedIn = m_dialog->directory().absolutePath();
        if (m_choose.empty()) {
            m_dialog->reject();
            return;
        }
        m_dialog->selectFile(QString::fromStdString(m_choose));
        static_cast<QDialog*>(m_dialog.data())->accept();  // QFileDialog hides it
    }

    std::string m_choose;
    QPointer<QFileDialog> m_dialog;
};

TEST_F(FileDropTest, FileDialogOpensInTheFolderOfTheLastChoice) {
    std::filesystem::create_directories(dir.path() / "one");
    std::filesystem::create_directories(dir.path() / "two");
    const std::string inOne = dir.write("one/a.txt", "a"), inTwo = dir.write("two/b.bin", "b");
    WorkingDirectory start(dir.path());

    // Each step: the file to choose ("" to cancel), and the folder the dialog
    // must open in.
    const struct {
        std::string choose;
        std::string expectedFolder;
        const char* initialName;
    } steps[] = {
        {inOne, dir.path().string(), ""},
        {inTwo, (dir.path() / "one").string(), "*.bin"},
        {"", (dir.path() / "two").string(), ""},
        {inOne, (dir.path() / "two").string(), ""},
    };
    for (const auto& step : steps) {
        FileDialogAnswer answer(step.choose);
        OpenFileRequest request;
        request.initialName = step.initialName;
        request.filter = "*";
        const std::optional<std::string> chosen = window.openFileDialog(request);
        ASSERT_TRUE(answer.answered) << "no file dialog was shown";
        EXPECT_EQ(chosen.value_or(""), step.choose);
        EXPECT_EQ(answer.openedIn, qs(step.expectedFolder)) << step.choose;
    }
}

}  // namespace
