// The window's open-file dialogs: each kind opens in the folder of its own
// last choice, and files whose names are not UTF-8 (which Qt's listing
// leaves out) are listed with U+FFFD and chosen by their own bytes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "app/dialog/control_ids.h"
#include "app/qt/qt_main_window.h"
#include "testing/temp_dir.h"
#include "testing/test_keys.h"
#include "tests/app_qt/qt_text.h"

namespace {

// The window starts in a folder of its own, where the batch writes.
struct FileDialogTest : testing::Test {
    TempDir dir;
    WorkingDirectory start{dir.path()};
    TessarinWindow window;
};

// Answers the next file dialog when it is on screen: notes the folder it
// opened in, then acts on it (chooses a file, or cancels). It acts on that
// dialog, from the dialog's own event loop, so it needs no guess at when the
// dialog is up.
class FileDialogAnswer : public QObject {
public:
    using Action = std::function<void(QFileDialog&)>;
    explicit FileDialogAnswer(Action act) : m_act(std::move(act)) { qApp->installEventFilter(this); }
    // Chooses the file of this path, or cancels for "".
    explicit FileDialogAnswer(const std::string& choose) : FileDialogAnswer(Action([choose](QFileDialog& dialog) {
        if (choose.empty()) {
            dialog.reject();
            return;
        }
        dialog.selectFile(QString::fromStdString(choose));
        static_cast<QDialog&>(dialog).accept();  // QFileDialog hides it
    })) {}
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
        m_act(*m_dialog);
        if (m_dialog && m_dialog->isVisible()) m_dialog->reject();  // an action that chose nothing
    }

    Action m_act;
    QPointer<QFileDialog> m_dialog;
};

// Key dialogs and the list's dialog each open where their own last choice
// lay (the key dialogs once opened in the folder of the last batch file).
TEST_F(FileDialogTest, EachKindOfFileDialogOpensInTheFolderOfItsLastChoice) {
    std::filesystem::create_directories(dir.path() / "one");
    std::filesystem::create_directories(dir.path() / "two");
    const std::string inOne = dir.write("one/a.txt", "a"), inTwo = dir.write("two/b.bin", "b");

    // Each step: the kind of dialog, the file to choose ("" to cancel), and
    // the folder the dialog must open in.
    const struct {
        FileKind kind;
        std::string choose;
        std::string expectedFolder;
        const char* initialName;
    } steps[] = {
        {FileKind::AttachedFile, inOne, dir.path().string(), ""},
        {FileKind::KeyFile, inTwo, dir.path().string(), "*.bin"},
        {FileKind::AttachedFile, "", (dir.path() / "one").string(), ""},
        {FileKind::KeyFile, "", (dir.path() / "two").string(), "*.bin"},
        {FileKind::AttachedFile, inTwo, (dir.path() / "one").string(), ""},
        {FileKind::KeyFile, inOne, (dir.path() / "two").string(), "*.bin"},
        {FileKind::KeyFile, "", (dir.path() / "one").string(), "*.bin"},
    };
    for (const auto& step : steps) {
        FileDialogAnswer answer(step.choose);
        OpenFileRequest request;
        request.initialName = step.initialName;
        request.filter = "*";
        request.kind = step.kind;
        const std::optional<std::string> chosen = window.openFileDialog(request);
        ASSERT_TRUE(answer.answered) << "no file dialog was shown";
        EXPECT_EQ(chosen.value_or(""), step.choose);
        EXPECT_EQ(answer.openedIn, qs(step.expectedFolder)) << step.choose;
    }
}

using Rows = std::map<QString, QModelIndex>;

// The view the dialog shows its folder in: the list, or the detail view the
// window's dialogs open in (they share one model and one selection).
QAbstractItemView* shownView(QFileDialog& dialog) {
    if (dialog.viewMode() == QFileDialog::Detail) return dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    return dialog.findChild<QListView*>(QStringLiteral("listView"));
}

// The rows of the list a file dialog shows, by their shown names, once they
// are as the test expects (Qt's model reads the folder on a thread of its
// own, and the rows it cannot name follow it).
Rows rowsOnce(QFileDialog& dialog, const std::function<bool(const Rows&)>& expected) {
    QAbstractItemView* view = shownView(dialog);
    Rows rows;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        rows.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            rows[index.data().toString()] = index;
        }
        if (expected(rows) || waited.elapsed() > 10000) return rows;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Once all the names are listed.
Rows rowsOnceListed(QFileDialog& dialog, const QStringList& names) {
    return rowsOnce(dialog, [&](const Rows& rows) {
        return std::all_of(names.begin(), names.end(), [&](const QString& name) { return rows.count(name) > 0; });
    });
}

QStringList namesOf(const Rows& rows) {
    QStringList names;
    for (const auto& [name, index] : rows) names << name;
    return names;
}

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& at) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void sendKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// A click on a row of the dialog's view, as the mouse gives it: the view
// takes the focus (Qt gives it on a real click), then the press and release.
void clickRow(QFileDialog& dialog, const QModelIndex& row) {
    QAbstractItemView* view = shownView(dialog);
    view->setFocus(Qt::MouseFocusReason);
    const QPoint at = view->visualRect(row).center();
    sendMouse(view->viewport(), QEvent::MouseButtonPress, at);
    sendMouse(view->viewport(), QEvent::MouseButtonRelease, at);
}

QPushButton* openButton(QFileDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open);
}

// Qt's listing leaves out a name that is not UTF-8 (the file could once be
// had only by dragging it). The dialog lists such a file with U+FFFD, under
// the filter and the hidden-files rule of the other files, and every way of
// choosing it gives its own bytes: the name box and the open button take it
// as for any other file.
TEST_F(FileDialogTest, FileDialogsListAndOpenFilesWhoseNamesAreNotUtf8) {
    const std::string cafe = dir.write("caf\xE9.txt", "plain bytes");
    const std::string key = dir.write("key\xE9.bin", "key bytes");
    dir.write("plain.txt", "p");
    dir.write(".hidden\xE9.txt", "h");
    std::filesystem::create_directories(dir.path() / "folder\xE9");
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "broken\xE9.txt");
    const QString cafeShown = qs("caf\uFFFD.txt"), keyShown = qs("key\uFFFD.bin");

    // Each way a user chooses a file; each must end the dialog with its bytes.
    const struct {
        const char* way;
        std::function<void(QFileDialog&, const QModelIndex&)> choose;
    } ways[] = {
        {"click, then the open button",
         [&](QFileDialog& dialog, const QModelIndex& row) {
             clickRow(dialog, row);
             EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), cafeShown);
             ASSERT_TRUE(openButton(dialog)->isEnabled());
             openButton(dialog)->click();
         }},
        {"click, Qt sorts its rows anew, then the open button",
         [&](QFileDialog& dialog, const QModelIndex& row) {
             clickRow(dialog, row);
             dialog.findChild<QTreeView*>(QStringLiteral("treeView"))->sortByColumn(0, Qt::DescendingOrder);
             const QModelIndex sorted = rowsOnceListed(dialog, {cafeShown})[cafeShown];
             EXPECT_TRUE(shownView(dialog)->selectionModel()->isSelected(sorted));
             ASSERT_TRUE(openButton(dialog)->isEnabled());
             openButton(dialog)->click();
         }},
        {"double click",
         [](QFileDialog& dialog, const QModelIndex& row) {
             clickRow(dialog, row);
             QAbstractItemView* view = shownView(dialog);
             sendMouse(view->viewport(), QEvent::MouseButtonDblClick, view->visualRect(row).center());
         }},
        {"click, then Enter in the view",
         [](QFileDialog& dialog, const QModelIndex& row) {
             clickRow(dialog, row);
             sendKey(shownView(dialog), Qt::Key_Return);
         }},
        {"the name typed, then Enter",
         [&](QFileDialog& dialog, const QModelIndex&) {
             auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             name->setFocus();
             name->setText(cafeShown);
             ASSERT_TRUE(openButton(dialog)->isEnabled());
             sendKey(name, Qt::Key_Return);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        QStringList listed;
        FileDialogAnswer answer([&](QFileDialog& dialog) {
            const auto rows = rowsOnceListed(dialog, {qs("plain.txt"), cafeShown, keyShown});
            listed = namesOf(rows);
            if (rows.count(cafeShown)) way.choose(dialog, rows.at(cafeShown));
        });
        OpenFileRequest request;
        request.filter = "All files (*)";
        const std::optional<std::string> chosen = window.openFileDialog(request);
        EXPECT_EQ(listed, (QStringList{cafeShown, keyShown, qs("plain.txt")}));
        EXPECT_EQ(chosen.value_or("(cancelled)"), cafe);
    }

    // The added files follow the dialog's name filter.
    QStringList listed, filtered;
    FileDialogAnswer answer([&](QFileDialog& dialog) {
        listed = namesOf(rowsOnceListed(dialog, {qs("plain.txt"), cafeShown, keyShown}));
        dialog.setNameFilter(qs("*.bin"));
        const Rows rows = rowsOnce(dialog, [&](const Rows& shown) { return shown.size() == 1; });
        filtered = namesOf(rows);
        if (rows.count(keyShown)) clickRow(dialog, rows.at(keyShown));
        openButton(dialog)->click();
    });
    const std::optional<std::string> chosen =
        window.openFileDialog({"*.bin", "*", /*mustExist=*/true, FileKind::KeyFile});
    EXPECT_EQ(listed, (QStringList{cafeShown, keyShown, qs("plain.txt")}));
    EXPECT_EQ(filtered, (QStringList{keyShown}));
    EXPECT_EQ(chosen.value_or("(cancelled)"), key);
}

// Two names that show alike are told apart by the row chosen; typed, the
// shown name names neither.
TEST_F(FileDialogTest, FilesWhoseNamesShowAlikeAreChosenByTheirRows) {
    const std::string files[] = {dir.write("caf\xE8.txt", "e8"), dir.write("caf\xE9.txt", "e9")};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        FileDialogAnswer answer([&](QFileDialog& dialog) {
            QAbstractItemView* view = shownView(dialog);
            rowsOnce(dialog, [&](const Rows&) { return view->model()->rowCount(view->rootIndex()) == 2; });
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setFocus();
            name->setText(qs("caf\uFFFD.txt"));
            EXPECT_FALSE(openButton(dialog)->isEnabled());
            name->clear();
            clickRow(dialog, view->model()->index(i, 0, view->rootIndex()));
            openButton(dialog)->click();
        });
        EXPECT_EQ(window.openFileDialog(OpenFileRequest{}).value_or("(cancelled)"), files[i]);
    }
}

// A file chosen in the list's dialog by a name that is not UTF-8 goes
// through the batch buttons under its own bytes, there and back.
TEST_F(FileDialogTest, AFileWhoseNameIsNotUtf8RoundTripsThroughTheListsDialog) {
    std::string plain("caf\xE9 au lait\0\r\n", 15);
    const std::string name = "caf\xE9.txt";
    dir.write(name, plain);
    useKeyPair(window, window.dialog(), testKey512());
    const QString shown = qs("caf\uFFFD.txt");
    auto chooseIn = [&](const std::filesystem::path& folder) {
        return FileDialogAnswer([&, folder](QFileDialog& dialog) {
            dialog.setDirectory(qs(folder.string()));
            const Rows rows = rowsOnceListed(dialog, {shown});
            if (!rows.count(shown)) return;
            clickRow(dialog, rows.at(shown));
            openButton(dialog)->click();
        });
    };
    auto click = [&](int id) {
        qobject_cast<QAbstractButton*>(window.control(id))->click();
        window.waitUntilIdle();
    };

    {
        FileDialogAnswer answer = chooseIn(dir.path());
        click(IdBrowseAttached);
    }
    ASSERT_EQ(window.listCount(), 1);
    EXPECT_EQ(window.listText(0), dir.file(name));
    click(IdEncryptAttached);
    EXPECT_EQ(TempDir::read(dir.file("Encrypted/" + name)).size(), 64u) << window.text(IdLog);

    window.listDelete(0);
    {
        FileDialogAnswer answer = chooseIn(dir.path() / "Encrypted");
        click(IdBrowseAttached);
    }
    click(IdDecryptAttached);
    EXPECT_EQ(TempDir::read(dir.file("Decrypted/" + name)), plain) << window.text(IdLog);
}

}  // namespace
