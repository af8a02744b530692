// Files dragged onto the real window: the attached-file list takes one entry
// per file, a file-name box takes the file's path, names keep their bytes,
// and drags that carry a folder, a web address or several files for one box
// are refused.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include <map>
#include <string>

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

}  // namespace
