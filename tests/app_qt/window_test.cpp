// The real window on the offscreen platform: its controls, the key button,
// Enter and Escape, the about item and the log pane's display.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_template.h"
#include "app/qt/qt_about_dlg.h"
#include "app/qt/qt_log_pane.h"
#include "app/qt/qt_main_window.h"
#include "testing/temp_dir.h"
#include "tests/app_qt/qt_text.h"

namespace {

// Dialog units through the dialog font, as Windows measures it: the average of
// the 52 Latin letters, and the line height.
struct ExpectedUnits {
    // The dialog base units: charWidth is the average width of a Latin letter, rounded half up in
    // integers; lineHeight is the font's full line height.
    double charWidth, lineHeight;
    explicit ExpectedUnits(const QFont& font) {
        QFontMetrics metrics(font);
        // For example, if the 52 letters advance 338 pixels, 338 / 26 = 13 is twice the average,
        // and (13 + 1) / 2 = 7 rounds the average of 6.5 up.
        charWidth = (metrics.horizontalAdvance(qs("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
        lineHeight = metrics.height();
    }
    // A horizontal dialog unit is a quarter of charWidth and a vertical one an eighth of
    // lineHeight; with charWidth 7 and lineHeight 16, a width of 545 units gives lround(953.75) =
    // 954 pixels and a height of 355 units gives 710.
    int x(int du) const { return static_cast<int>(std::lround(du * charWidth / 4)); }
    int y(int du) const { return static_cast<int>(std::lround(du * lineHeight / 8)); }
};

// Whether a widget built for an id matches the kind the template gives it. A default button and a
// plain button are told apart only by isDefault, and a list box must keep its vertical scroll bar
// always on. Labels and group boxes give false, so a template control with an id must not be of
// either kind.
bool hasKind(QWidget* widget, ControlKind kind) {
    switch (kind) {
        case ControlKind::DefaultButton: {
            auto* button = qobject_cast<QPushButton*>(widget);
            return button && button->isDefault();
        }
        case ControlKind::Button: {
            auto* button = qobject_cast<QPushButton*>(widget);
            return button && !button->isDefault();
        }
        case ControlKind::TextBox: return qobject_cast<QLineEdit*>(widget);
        case ControlKind::LogBox: return dynamic_cast<LogPane*>(widget);
        case ControlKind::Radio: return qobject_cast<QRadioButton*>(widget);
        case ControlKind::ListBox: {
            auto* list = qobject_cast<QListWidget*>(widget);
            return list && list->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
        }
        case ControlKind::Label:
        case ControlKind::GroupBox: return false;
    }
    // Reached only for a kind value outside the enumerators.
    return false;
}

// Radio buttons fall under QAbstractButton here. Any other widget gives an empty string, which
// matches a template control whose caption is empty.
QString captionOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    return QString();
}

TEST(Window, BuildsEveryControlOfTheTemplate) {
    TessarinWindow window;
    const DialogTemplate& layout = mainDialogTemplate();
    ExpectedUnits units(window.font());
    EXPECT_EQ(window.windowTitle(), qs("Orvanel"));
    EXPECT_EQ(window.font().family(), qs("IPAPGothic"));
    EXPECT_EQ(window.size(), QSize(units.x(545), units.y(355)));

    // Captions of the window's own labels and group boxes. They are compared, sorted, with the
    // template's id-0 controls, so their order does not matter but their count does.
    QStringList unnamedCaptions, expectedUnnamed;
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLabel*>(child) || qobject_cast<QGroupBox*>(child)) unnamedCaptions << captionOf(child);

    for (const ControlDefinition& spec : layout.controls) {
        SCOPED_TRACE(spec.caption);
        // Id 0 marks a control that control() cannot reach, so it is checked only through its
        // caption.
        if (spec.id == 0) {
            expectedUnnamed << qs(spec.caption);
            continue;
        }
        QWidget* widget = window.control(spec.id);
        ASSERT_TRUE(widget) << spec.id;
        EXPECT_TRUE(hasKind(widget, spec.kind)) << spec.id;
        EXPECT_EQ(captionOf(widget), qs(spec.caption)) << spec.id;
        // Position and height must match the template exactly; the width may only be larger.
        EXPECT_EQ(widget->pos(), QPoint(units.x(spec.rect.x), units.y(spec.rect.y))) << spec.id;
        EXPECT_EQ(widget->height(), units.y(spec.rect.height)) << spec.id;
        EXPECT_GE(widget->width(), units.x(spec.rect.width)) << spec.id;
    }
    unnamedCaptions.sort();
    expectedUnnamed.sort();
    EXPECT_EQ(unnamedCaptions, expectedUnnamed);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(window.control(IdKeySize512))->isChecked());
}

TEST(Window, LimitsWhatCanBeTyped) {
    TessarinWindow window;
    // Each box with the typing limit it must have.
    const std::pair<int, int> limits[] = {
        {IdAttachEntry, 100}, {IdEncModulus, 520}, {IdPublicExp, 520},    {IdDecModulus, 520}, {IdPrivateExp, 520},
        {IdPlainFile, 128},   {IdCipherFile, 128}, {IdDecryptedFile, 128}, {IdEncKeyFile, 128}, {IdDecKeyFile, 128},
    };
    for (auto [id, limit] : limits) {
        auto* edit = qobject_cast<QLineEdit*>(window.control(id));
        ASSERT_TRUE(edit) << id;
        EXPECT_EQ(edit->maxLength(), limit) << id;
        // The box is emptied first, so the insert of limit + 1 letters starts from nothing and
        // must keep exactly limit of them.
        edit->setText(QString());
        edit->insert(QString(limit + 1, u'A'));  // typing goes through the limit
        EXPECT_EQ(edit->text().size(), limit) << id;
    }
}

// A handler may set a text longer than the typing limit: it is shown whole, so
// the data exchange can refuse it instead of the box cutting it silently.
TEST(Window, TextSetByAHandlerIsNotCut) {
    TessarinWindow window;
    auto* edit = qobject_cast<QLineEdit*>(window.control(IdEncKeyFile));
    std::string longName(200, 'n');
    window.setText(IdEncKeyFile, longName);
    EXPECT_EQ(window.text(IdEncKeyFile), longName);
    window.setText(IdEncKeyFile, "short.bin");
    // After a handler's long text, the box keeps its typing limit of 128.
    EXPECT_EQ(edit->maxLength(), 128);
}

// Follows the focus chain from the first template control round to itself. It records only
// template controls, in the order met, so any other widget in the chain is skipped.
TEST(Window, TabOrderIsTemplateOrder) {
    TessarinWindow window;
    std::vector<int> expected;
    for (const ControlDefinition& spec : mainDialogTemplate().controls)
        if (spec.id != 0) expected.push_back(spec.id);
    std::vector<int> chain;
    QWidget* first = window.control(expected.front());
    QWidget* widget = first;
    // A do-while, so the first control is recorded before the stop test sees it.
    do {
        for (int id : expected)
            if (window.control(id) == widget) chain.push_back(id);
        widget = widget->nextInFocusChain();
    } while (widget != first);
    EXPECT_EQ(chain, expected);
}

TEST(Window, MakeKeysButtonFillsTheFourBoxes) {
    TessarinWindow window;
    // Clicking 1024 and then 512 makes the selection change twice before the keys are made at 512
    // bits.
    qobject_cast<QRadioButton*>(window.control(IdKeySize1024))->click();
    qobject_cast<QRadioButton*>(window.control(IdKeySize512))->click();
    qobject_cast<QPushButton*>(window.control(IdMakeKeys))->click();
    // The key work is still running when click() returns; waitUntilIdle waits until it has ended.
    EXPECT_TRUE(window.isWorking());
    window.waitUntilIdle();
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);  // the busy cursor is gone again

    std::string modulus = window.text(IdEncModulus);
    // 128 characters for a 512-bit key, one character for every four bits.
    EXPECT_EQ(modulus.size(), 128u);
    EXPECT_EQ(window.text(IdDecModulus), modulus);
    EXPECT_FALSE(window.text(IdPublicExp).empty());
    EXPECT_FALSE(window.text(IdPrivateExp).empty());
    EXPECT_EQ(window.dialog().m_keysMade, 1);
    EXPECT_EQ(window.dialog().m_keyBitsText, "512");

    auto* log = dynamic_cast<LogPane*>(window.control(IdLog));
    EXPECT_EQ(log->shownText(),
              qs("鍵を作成中です。 しばらくお待ちください。乱数を使っていますので遅いこともあります。\n"
                 "鍵を作成しました。\n"));
}

// Enter in a single-line box clicks "鍵を保存して終了": the keys are saved
// and the window closes with the OK result.
TEST(Window, EnterInASingleLineBoxActsAsTheDefaultButton) {
    // Boxes from different groups of the window. Each run has its own folder and window, because
    // Enter closes the window.
    for (int box : {IdPlainFile, IdPublicExp, IdAttachEntry}) {
        SCOPED_TRACE(box);
        TempDir dir;
        TessarinWindow window;
        // The keys are marked as made and a key size is chosen, so saving has a key to write.
        window.dialog().m_keysMade = 1;
        window.dialog().SelectedKeySize();
        window.setText(IdPublicExp, "10001");
        window.setText(IdEncKeyFile, dir.file("enc.bin"));
        window.setText(IdDecKeyFile, dir.file("dec.bin"));
        window.show();
        QWidget* edit = window.control(box);
        edit->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.result(), IdOk);
        // The saved encryption key file begins with the key size and the public exponent, each
        // ending in CR LF.
        EXPECT_TRUE(TempDir::read(dir.file("enc.bin")).starts_with("512\r\n10001\r\n"));
        EXPECT_TRUE(std::filesystem::exists(dir.file("dec.bin")));
    }
}

TEST(Window, EscapeClosesWithTheCancelResult) {
    TessarinWindow window;
    window.show();
    window.control(IdPlainFile)->setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape is sent to a text box, not to the window, and still closes it.
    QApplication::sendEvent(window.control(IdPlainFile), &escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), IdCancel);
}

// The context menu stands in for the window menu: the window's items, a
// separator, the about item. The separator once had nothing above it, and
// a menu does not draw such a one.
TEST(Window, ContextMenuAndF1OpenTheAboutBox) {
    TessarinWindow window;
    window.show();
    QMenu* menu = window.contextMenu();
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), qs("最小化(&N)"));
    EXPECT_EQ(actions[1]->text(), qs("閉じる(&C)"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), qs("Tessarin のﾊﾞｰｼﾞｮﾝ情報(&A)..."));
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(Qt::Key_F1));
    // The menu is popped up so that its items have geometry. The separator must have a height and
    // lie between "閉じる" and the about item.
    menu->popup(QPoint(0, 0));
    EXPECT_GT(menu->actionGeometry(actions[2]).height(), 0);
    EXPECT_LE(menu->actionGeometry(actions[1]).bottom(), menu->actionGeometry(actions[2]).top());
    EXPECT_LE(menu->actionGeometry(actions[2]).bottom(), menu->actionGeometry(actions[3]).top());
    menu->hide();

    actions[1]->trigger();  // "閉じる" closes as the close box does
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), IdCancel);
    bool aboutShown = false;
    // A zero timer runs inside the about box's modal loop, which trigger() starts. It notes
    // whether that box is the about dialog and accepts it, so trigger() can return.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        aboutShown = dynamic_cast<CAboutDlg*>(about) != nullptr;
        if (about) about->accept();
    });
    actions[3]->trigger();
    EXPECT_TRUE(aboutShown);
}

TEST(LogPaneDisplay, CrLfBreaksALineAndALoneLineFeedDoesNot) {
    LogPane log(nullptr);
    log.append("鍵を作成しました。\n");
    log.append("続き\r\n");
    log.append("x\r");
    log.append("\ny\rz");
    EXPECT_EQ(log.exactText(), "鍵を作成しました。\n続き\r\nx\r\ny\rz");
    // The exact text keeps every byte. The shown text breaks only at CR LF, even when the pair
    // spans two appends ("x\r", then "\ny"). A lone LF or CR is dropped, so "y\rz" shows as "yz".
    EXPECT_EQ(log.shownText(), qs("鍵を作成しました。続き\nx\nyz"));
}

// The pane scrolls to the end of the text at each append, down and sideways.
TEST(LogPaneDisplay, AnAppendScrollsToTheEndOfTheText) {
    LogPane log(nullptr);
    log.resize(300, 120);
    for (int line = 0; line < 50; ++line) log.append("line " + std::to_string(line) + "\r\n");
    EXPECT_GT(log.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
    // A line of 2000 characters scrolls the view sideways to its end.
    log.append(std::string(2000, 'x'));
    EXPECT_GT(log.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(log.horizontalScrollBar()->value(), log.horizontalScrollBar()->maximum());
    // The caret on a new short line brings the sideways scroll back to 0.
    log.append("\r\nshort");
    EXPECT_EQ(log.horizontalScrollBar()->value(), 0);
    log.append(std::string(2000, 'y') + "\r\n");  // the caret on the empty line after it
    EXPECT_EQ(log.horizontalScrollBar()->value(), 0);
}

// Lines of any length: a text file shown in full is one line of a million
// characters.
TEST(LogPaneDisplay, ALineOfAMillionCharactersIsKeptWhole) {
    LogPane log(nullptr);
    // The largest int value as the limit, so that the million characters are all kept.
    log.setLimit(2147483647);
    std::string line;
    // Single digits, so 1,000,000 bytes are also 1,000,000 characters.
    for (int i = 0; line.size() < 1000000; ++i) line += std::to_string(i % 10);
    log.append(line + "\r\n鍵");
    EXPECT_EQ(log.exactText(), line + "\r\n鍵");
    EXPECT_EQ(log.shownText(), qs(line + "\n鍵"));
    log.selectAll();
    // The selection holds the line, one character for the break and one for 鍵: line.size() + 2.
    EXPECT_EQ(log.selectedText().size(), static_cast<qsizetype>(line.size()) + 2);
}

// Ctrl+Z once undid the program's own lines; typing changed the record.
TEST(LogPaneDisplay, TheUserCanSelectAndCopyButNotEditOrUndo) {
    TessarinWindow window;
    window.show();
    auto* log = dynamic_cast<LogPane*>(window.control(IdLog));
    for (int line = 0; line < 10; ++line) log->append("line " + std::to_string(line) + "\r\n");
    const QString before = log->shownText();
    log->setFocus();
    struct Key {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // Keys that would edit or undo the text if the pane allowed it; after each one the shown text
    // must be unchanged.
    const Key keys[] = {
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier}, {"Ctrl+Z again", Qt::Key_Z, Qt::ControlModifier},
        {"a letter", Qt::Key_A, Qt::NoModifier},    {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
        {"Enter", Qt::Key_Return, Qt::NoModifier},  {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
    };
    for (const Key& k : keys) {
        // Only the letter key carries text to insert.
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.key == Qt::Key_A ? QStringLiteral("a") : QString());
        QApplication::sendEvent(log, &press);
        EXPECT_EQ(log->shownText(), before) << k.name;
    }
    EXPECT_TRUE(window.isVisible());  // Enter in the log clicks no button
    // Selecting all and copying still work: the clipboard receives the shown text.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(log, &selectAll);
    EXPECT_EQ(log->selectedText(), before);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(log, &copy);
    EXPECT_EQ(QApplication::clipboard()->text(), before);
}

// A long text from a handler's thread reaches the pane in pieces; what the
// log holds and shows is the same as from one append: no character, invalid
// byte or CR LF pair is split.
TEST(LogPaneDisplay, ALongTextFromAWorkerThreadArrivesWhole) {
    TessarinWindow window;
    window.setLogLimit(2147483647);
    std::string text;
    // The text mixes a three-byte character, two bytes that start no full UTF-8 character, lone
    // CRs and CR LF pairs, so a cut between pieces can fall inside any of them.
    for (int i = 0; text.size() < 300000; ++i) text += i % 3 ? "鍵\xE9\xBF\r" : "\nA\r\n";
    std::thread worker([&] { window.appendToLog(text); });
    while (window.text(IdLog).size() < text.size()) QCoreApplication::processEvents();
    worker.join();
    // A pane given the same text in one append is the reference for the shown text.
    LogPane whole(nullptr);
    whole.setLimit(2147483647);
    whole.append(text);
    auto* log = dynamic_cast<LogPane*>(window.control(IdLog));
    EXPECT_EQ(log->exactText(), text);
    EXPECT_EQ(log->shownText(), whole.shownText());
}

TEST(LogPaneDisplay, AppendsStopAtTheLimit) {
    LogPane log(nullptr);
    log.setLimit(6);
    log.append("ab\r\n");
    log.append("鍵鍵鍵");
    log.append("more");
    // The limit counts characters, with CR and LF as one each: "ab\r\n" takes 4 and two 鍵 take 2,
    // making 6. The third 鍵 and all of "more" are dropped.
    EXPECT_EQ(log.exactText(), "ab\r\n鍵鍵");
    EXPECT_EQ(log.shownText(), qs("ab\n鍵鍵"));
    log.setLimit(2147483647);
    // After the limit is raised, appends are kept again.
    log.append("!");
    EXPECT_EQ(log.exactText(), "ab\r\n鍵鍵!");
}

}  // namespace
