// Files dragged onto the real window: the attached-file list takes one entry
// per file, a file-name box takes the file's path, names keep their bytes,
// and drags that carry a folder, a web address or several files for one box
// are refused. Each kind of file dialog opens in the folder of its own last
// choice.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "app/dialog/control_ids.h"
#include "app/qt/qt_main_window.h"
#include "testing/temp_dir.h"
#include "testing/test_keys.h"
#include "tests/app_qt/qt_text.h"

namespace {

// How a drag ended: whether the target took it, and the action the source
// is told, as Qt's drag and drop tells it (the event's action when it was
// accepted, else Qt::IgnoreAction).
struct DropOutcome {
    bool accepted;
    Qt::DropAction action;
    DropOutcome(bool taken, Qt::DropAction eventAction)
        : accepted(taken), action(taken ? eventAction : Qt::IgnoreAction) {}
};

// Drags the URLs over a widget and drops them there, as a file manager does:
// it offers them as text too, which a text box would insert into its own text.
DropOutcome dragAndDrop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QStringList lines;
    for (const QUrl& url : urls) lines << url.toString();
    data.setText(lines.join(QStringLiteral("\r\n")));
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return {false, enter.dropAction()};
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return {drop.isAccepted(), drop.dropAction()};
}

// The drop alone, without a drag before it.
DropOutcome dropOnly(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    data.setText(urls.isEmpty() ? QString() : urls.first().toString());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return {drop.isAccepted(), drop.dropAction()};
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
    ASSERT_TRUE(dragAndDrop(list->viewport(), localFiles({a, b})).accepted);
    EXPECT_EQ(entries(list), (QStringList{qs(a), qs(b)}));
    EXPECT_EQ(window.text(IdAttachEntry), "typed");
    ASSERT_TRUE(dragAndDrop(list->viewport(), localFiles({a})).accepted);
    EXPECT_EQ(entries(list), (QStringList{qs(a), qs(b), qs(a)}));
}

TEST_F(FileDropTest, DropOnAFileNameBoxSetsThatBox) {
    for (int id : FileNameBoxes) {
        const std::string path = dir.write(std::to_string(id) + ".bin", "k");
        const DropOutcome outcome = dragAndDrop(window.control(id), localFiles({path}));
        ASSERT_TRUE(outcome.accepted) << id;
        EXPECT_EQ(outcome.action, Qt::CopyAction) << id;
        EXPECT_EQ(window.text(id), path) << id;
    }
    EXPECT_EQ(list->count(), 0);
}

// Refused drags once went on to the text box's own drop, which spliced the
// dragged text into the name ("encrypt.enfile:///...one.txt...c"), and the
// source was told "copy". A refusal now tells the source "ignore" and leaves
// every box and the list as they were, also for a drop without a drag.
TEST_F(FileDropTest, DragsOfFoldersWebAddressesOrSeveralFilesOnABoxAreRefused) {
    const std::string a = dir.write("a.txt", "a"), b = dir.write("b.txt", "b");
    const QUrl web(QStringLiteral("https://example.org/x.txt"));
    const struct {
        int target;  // IdAttachList or a file-name box
        QList<QUrl> urls;
    } cases[] = {
        {IdAttachList, localFiles({dir.path().string()})},
        {IdAttachList, localFiles({a}) << web},
        {IdCipherFile, localFiles({a, b})},
        {IdPlainFile, localFiles({dir.path().string()})},
        {IdDecryptedFile, {web}},
        {IdEncKeyFile, {}},
    };
    const std::map<int, std::string> before = {{IdPlainFile, "plane.txt"}, {IdCipherFile, "encrypt.enc"},
                                               {IdDecryptedFile, "decrypt.txt"}, {IdEncKeyFile, "RSAkeyEC1.bin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        QWidget* target = c.target == IdAttachList ? list->viewport() : window.control(c.target);
        for (const DropOutcome& outcome : {dragAndDrop(target, c.urls), dropOnly(target, c.urls)}) {
            EXPECT_FALSE(outcome.accepted);
            EXPECT_EQ(outcome.action, Qt::IgnoreAction);
        }
    }
    EXPECT_EQ(list->count(), 0);
    for (const auto& [id, text] : before) EXPECT_EQ(window.text(id), text) << id;
}

// A name that is not UTF-8 keeps its bytes: the list and the box show it
// with U+FFFD, and the handlers open the file by its own bytes (it once
// became "caf\uFFFD.txt", which does not exist).
TEST_F(FileDropTest, NamesThatAreNotUtf8AreShownWithAReplacementCharacterAndOpened) {
    const std::string path = dir.write("caf\xE9.txt", "plain bytes");
    const QUrl url = QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
    const QString shown = qs(dir.path().string() + "/caf\uFFFD.txt");

    ASSERT_TRUE(dragAndDrop(list->viewport(), {url}).accepted);
    EXPECT_EQ(list->item(0)->text(), shown);
    EXPECT_EQ(window.listText(0), path);
    ASSERT_TRUE(dragAndDrop(window.control(IdPlainFile), {url}).accepted);
    EXPECT_EQ(qobject_cast<QLineEdit*>(window.control(IdPlainFile))->text(), shown);
    EXPECT_EQ(window.text(IdPlainFile), path);

    useKeyPair(window, window.dialog(), testKey512());
    window.setText(IdCipherFile, dir.file("out.enc"));
    window.dialog().OnEncryptFileQuiet();
    EXPECT_EQ(TempDir::read(dir.file("out.enc")).size(), 64u) << window.text(IdLog);

    // Edited by hand, the box holds what it shows.
    qobject_cast<QLineEdit*>(window.control(IdPlainFile))->setText(shown + qs("x"));
    EXPECT_EQ(window.text(IdPlainFile), (shown + qs("x")).toStdString());
}

// Entries of one folder differ at their end: the list cuts a long path in
// the middle and shows it whole as the entry's tooltip.
TEST_F(FileDropTest, LongEntriesAreCutInTheMiddleWithTheWholePathAsTooltip) {
    const std::string path = "/home/user/a/rather/long/folder/name/that/does/not/fit/report-2026-12.txt";
    window.show();
    window.listAdd(path);
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    EXPECT_LE(list->visualItemRect(list->item(0)).right(), list->viewport()->rect().right());
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->item(0)->toolTip(), qs(path));
}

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
TEST_F(FileDropTest, EachKindOfFileDialogOpensInTheFolderOfItsLastChoice) {
    std::filesystem::create_directories(dir.path() / "one");
    std::filesystem::create_directories(dir.path() / "two");
    const std::string inOne = dir.write("one/a.txt", "a"), inTwo = dir.write("two/b.bin", "b");
    WorkingDirectory start(dir.path());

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

// The rows of the list a file dialog shows, by their shown names, once they
// are as the test expects (Qt's model reads the folder on a thread of its
// own, and the rows it cannot name follow it).
Rows rowsOnce(QFileDialog& dialog, const std::function<bool(const Rows&)>& expected) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    Rows rows;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        rows.clear();
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QModelIndex index = list->model()->index(row, 0, root);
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

// A click on a row of the dialog's list, as the mouse gives it.
void clickRow(QFileDialog& dialog, const QModelIndex& row) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    const QPoint at = list->visualRect(row).center();
    sendMouse(list->viewport(), QEvent::MouseButtonPress, at);
    sendMouse(list->viewport(), QEvent::MouseButtonRelease, at);
}

QPushButton* openButton(QFileDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open);
}

// Qt's listing leaves out a name that is not UTF-8 (the file could once be
// had only by dragging it). The dialog lists such a file with U+FFFD, under
// the filter and the hidden-files rule of the other files, and every way of
// choosing it gives its own bytes: the name box and the open button take it
// as for any other file.
TEST_F(FileDropTest, FileDialogsListAndOpenFilesWhoseNamesAreNotUtf8) {
    const std::string cafe = dir.write("caf\xE9.txt", "plain bytes");
    const std::string key = dir.write("key\xE9.bin", "key bytes");
    dir.write("plain.txt", "p");
    dir.write(".hidden\xE9.txt", "h");
    std::filesystem::create_directories(dir.path() / "folder\xE9");
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "broken\xE9.txt");
    WorkingDirectory start(dir.path());
    const QString cafeShown = qs("caf\uFFFD.txt"), keyShown = qs("key\uFFFD.bin");

    // Each way of choosing ends the dialog itself or leaves it open.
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
        {"double click",
         [](QFileDialog& dialog, const QModelIndex& row) {
             clickRow(dialog, row);
             auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
             sendMouse(list->viewport(), QEvent::MouseButtonDblClick, list->visualRect(row).center());
         }},
        {"click, then Enter in the list",
         [](QFileDialog& dialog, const QModelIndex& row) {
             clickRow(dialog, row);
             sendKey(dialog.findChild<QListView*>(QStringLiteral("listView")), Qt::Key_Return);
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

}  // namespace
