#include "app/qt/qt_main_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/dialog/control_ids.h"
#include "app/qt/qt_about_dlg.h"
#include "app/qt/qt_file_drop.h"
#include "app/qt/qt_gui_thread.h"
#include "app/qt/qt_log_pane.h"
#include "app/qt/qt_open_file_dialog.h"
#include "app/qt/qt_scoped_cursor.h"
#include "app/qt/qt_work_panel.h"
#include "app/dialog/strings.h"

namespace {

QString qs(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string utf8(const QString& text) { return text.toStdString(); }
// Whether qs(text) shows every byte of text: false when it is not UTF-8.
bool showsAllBytes(const std::string& text, const QString& shown) { return utf8(shown) == text; }

// The bytes of a list entry, kept apart from its shown text: a name that is
// not UTF-8 is shown with U+FFFD and opened by its own bytes.
constexpr int EntryBytesRole = Qt::UserRole;

// The most the log pane takes in one turn of the event loop: it lays out
// that much in a few milliseconds.
constexpr std::size_t LogPieceBytes = 64 * 1024;

// Escape or the close box within this long after the work ended belongs to
// that work (pressed to stop it just as it ended): it does not close.
constexpr qint64 ClosingPauseAfterWorkMs = 500;

// Which handler each command runs.
using Handler = void (CTessarinDlg::*)();
const std::pair<int, Handler> CommandHandlers[] = {
    {IdOk, &CTessarinDlg::OnOK},
    {IdCancel, &CTessarinDlg::OnCancel},
    {IdMakeKeys, &CTessarinDlg::OnMakeKeys},
    {IdLoadEncryptionKey, &CTessarinDlg::OnLoadEncryptionKey},
    {IdLoadDecryptionKey, &CTessarinDlg::OnLoadDecryptionKey},
    {IdRoundTripTest, &CTessarinDlg::OnRoundTripTest},
    {IdEncryptFile, &CTessarinDlg::OnEncryptFile},
    {IdDecryptFile, &CTessarinDlg::OnDecryptFile},
    {IdEncryptFileQuiet, &CTessarinDlg::OnEncryptFileQuiet},
    {IdDecryptFileQuiet, &CTessarinDlg::OnDecryptFileQuiet},
    {IdKeySize512, &CTessarinDlg::OnKeySize512},
    {IdKeySize1024, &CTessarinDlg::OnKeySize1024},
    {IdKeySize1536, &CTessarinDlg::OnKeySize1536},
    {IdKeySize2048, &CTessarinDlg::OnKeySize2048},
    {IdBrowseAttached, &CTessarinDlg::OnBrowseAttached},
    {IdAddAttached, &CTessarinDlg::OnAddAttached},
    {IdDeleteAttached, &CTessarinDlg::OnDeleteAttached},
    {IdEncryptAttached, &CTessarinDlg::OnEncryptAttached},
    {IdDecryptAttached, &CTessarinDlg::OnDecryptAttached},
};

// The handlers that may take long: they run on a worker thread.
const Handler LongHandlers[] = {
    &CTessarinDlg::OnMakeKeys,        &CTessarinDlg::OnEncryptFile,     &CTessarinDlg::OnEncryptFileQuiet,
    &CTessarinDlg::OnDecryptFile,     &CTessarinDlg::OnDecryptFileQuiet, &CTessarinDlg::OnRoundTripTest,
    &CTessarinDlg::OnEncryptAttached, &CTessarinDlg::OnDecryptAttached,
};

bool isLong(Handler handler) {
    return std::find(std::begin(LongHandlers), std::end(LongHandlers), handler) != std::end(LongHandlers);
}

// The progress panel's place: the free corner under the batch column, beside
// the log.
constexpr DuRect WorkPanelRect{420, 252, 118, 94};

// Dialog units to pixels through the dialog font's character cell. The
// average character width is taken as Windows takes it for dialog units, over
// the 52 Latin letters, rounded: the template was laid out against that width
// (a font's own average, pulled down by narrow glyphs, clips the Japanese
// captions).
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        QFontMetrics metrics(font);
        int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        m_charWidth = (letters / 26 + 1) / 2;
        m_lineHeight = metrics.height();
    }
    int x(int du) const { return static_cast<int>(std::lround(du * m_charWidth / 4.0)); }
    int y(int du) const { return static_cast<int>(std::lround(du * m_lineHeight / 8.0)); }
    QRect rect(const DuRect& r) const { return QRect(x(r.x), y(r.y), x(r.width), y(r.height)); }

private:
    int m_charWidth;
    int m_lineHeight;
};

// Makes a list's entries at most as wide as the list, so that a longer one is
// elided instead of running past the edge.
class ListWidthDelegate : public QStyledItemDelegate {
public:
    explicit ListWidthDelegate(QListWidget* list) : QStyledItemDelegate(list), m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width(), m_list->viewport()->width()));
        return size;
    }

private:
    QListWidget* m_list;
};

}  // namespace

TessarinWindow::TessarinWindow(QWidget* parent)
    : QDialog(parent), m_dialog(*this) {
    const DialogTemplate& layout = mainDialogTemplate();
    setWindowTitle(QString::fromUtf8(layout.caption));
    QFont font(QString::fromUtf8(layout.fontFamily));
    font.setPointSize(layout.fontPointSize);
    setFont(font);
    DialogUnits units(font);
    setFixedSize(units.x(layout.widthDu), units.y(layout.heightDu));
    buildControls(layout);
    m_workPanel = new WorkPanel(m_workProgress, this);
    m_workPanel->setGeometry(units.rect(WorkPanelRect));
    connectHandlers();
    acceptFileDrops();
    buildWindowMenu();
    m_dialog.OnInitDialog();
}

// Controls are made in template order, which Qt takes as the tab order.
void TessarinWindow::buildControls(const DialogTemplate& layout) {
    DialogUnits units(font());
    m_keySizeRadios = new QButtonGroup(this);
    for (const ControlDefinition& control : layout.controls) {
        QWidget* widget = createControl(control);
        QRect rect = units.rect(control.rect);
        // Qt's radio indicator is wider than the one the template was drawn
        // for; the radios have room to their right to show the whole caption.
        if (control.kind == ControlKind::Radio) rect.setWidth(std::max(rect.width(), widget->sizeHint().width()));
        widget->setGeometry(rect);
        if (control.id != 0) {
            widget->setObjectName(QStringLiteral("control%1").arg(control.id));
            m_controls[control.id] = widget;
        }
    }
}

QWidget* TessarinWindow::createControl(const ControlDefinition& control) {
    QString caption = QString::fromUtf8(control.caption);
    switch (control.kind) {
        case ControlKind::DefaultButton:
        case ControlKind::Button: {
            auto* button = new QPushButton(caption, this);
            button->setDefault(control.kind == ControlKind::DefaultButton);
            return button;
        }
        case ControlKind::Label: {
            auto* label = new QLabel(caption, this);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::TextBox:
            return new QLineEdit(this);
        case ControlKind::LogBox:
            m_log = new LogPane(this);
            return m_log;
        case ControlKind::Radio: {
            auto* radio = new QRadioButton(caption, this);
            m_keySizeRadios->addButton(radio, control.id);
            return radio;
        }
        case ControlKind::GroupBox: {
            // A frame only: beneath the radios it surrounds and deaf to clicks.
            auto* frame = new QGroupBox(caption, this);
            frame->setAttribute(Qt::WA_TransparentForMouseEvents);
            frame->setFocusPolicy(Qt::NoFocus);
            frame->lower();
            return frame;
        }
        case ControlKind::ListBox:
            m_attachList = new QListWidget(this);
            m_attachList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // Entries from one folder differ at the end: a long path loses
            // its middle on screen, and shows whole as the entry's tooltip.
            m_attachList->setTextElideMode(Qt::ElideMiddle);
            m_attachList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_attachList->setItemDelegate(new ListWidthDelegate(m_attachList));
            return m_attachList;
        case ControlKind::CheckBox:
            return new QCheckBox(caption, this);
    }
    return nullptr;
}

void TessarinWindow::connectHandlers() {
    for (const auto& [id, handler] : CommandHandlers) {
        auto* button = qobject_cast<QAbstractButton*>(control(id));
        connect(button, &QAbstractButton::clicked, this, [this, handler = handler] { runHandler(handler); });
    }
}

// Files dragged from a file manager: onto the list, or onto a file-name box.
void TessarinWindow::acceptFileDrops() {
    new FileDropTarget(m_attachList->viewport(), FileDropTarget::Files::Several,
                       [this](const std::vector<std::string>& paths) {
                           if (!isWorking()) m_dialog.OnDropAttached(paths);
                       });
    for (int id : FileNameBoxes)
        new FileDropTarget(control(id), FileDropTarget::Files::One,
                           [this, id](const std::vector<std::string>& paths) {
                               if (!isWorking()) m_dialog.OnDropFileName(id, paths.front());
                           });
}

// The window's thread must stay free to serve the worker's calls: it runs
// the event loop until the worker has returned.
TessarinWindow::~TessarinWindow() {
    if (m_worker == nullptr) return;
    m_workProgress.requestCancel();
    while (!m_worker->wait(10)) QCoreApplication::processEvents();
    workerDone();
}

// Short handlers run here; long ones on a worker thread, one at a time, while
// the window stays alive.
void TessarinWindow::runHandler(Handler handler) {
    if (m_worker != nullptr) return;
    if (isLong(handler)) {
        startWorker(handler);
        return;
    }
    ScopedCursor busy(Qt::WaitCursor);
    (m_dialog.*handler)();
}

void TessarinWindow::startWorker(Handler handler) {
    m_workProgress.reset();
    setControlsEnabled(false);
    setCursor(Qt::BusyCursor);
    m_worker = QThread::create([this, handler] { (m_dialog.*handler)(); });
    connect(m_worker, &QThread::finished, this, &TessarinWindow::workerDone);
    m_worker->start();
}

void TessarinWindow::workerDone() {
    if (m_worker == nullptr) return;
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    m_sinceWorkEnded.start();
    m_workPanel->end();
    unsetCursor();
    setControlsEnabled(true);
    emit workFinished();
}

void TessarinWindow::waitUntilIdle() {
    while (m_worker != nullptr) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The log stays usable: it starts nothing.
void TessarinWindow::setControlsEnabled(bool enabled) {
    for (const auto& [id, widget] : m_controls)
        if (widget != m_log) widget->setEnabled(enabled);
}

void TessarinWindow::reject() {
    if (m_worker != nullptr) {
        m_workPanel->requestCancel();
        return;
    }
    if (m_sinceWorkEnded.isValid() && m_sinceWorkEnded.elapsed() < ClosingPauseAfterWorkMs) return;
    m_dialog.OnCancel();
}

void TessarinWindow::contextMenuEvent(QContextMenuEvent* event) { m_contextMenu->exec(event->globalPos()); }

void TessarinWindow::showAbout() {
    CAboutDlg about(this);
    about.exec();
}

QWidget* TessarinWindow::control(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

std::string TessarinWindow::text(int controlId) const {
    return onThreadOf(this, [&]() -> std::string {
        QWidget* widget = control(controlId);
        if (widget == m_log) return m_log->exactText();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            auto bytes = m_byteTexts.find(controlId);
            if (bytes != m_byteTexts.end() && bytes->second.second == edit->text()) return bytes->second.first;
            return utf8(edit->text());
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) return utf8(button->text());
        return std::string();
    });
}

// A text set by a handler may be longer than the typing limit; the box then
// shows it whole (QLineEdit would cut it) and the data exchange refuses it.
void TessarinWindow::setText(int controlId, const std::string& text) {
    onThreadOf(this, [&] {
        QWidget* widget = control(controlId);
        if (widget == m_log) {
            m_log->clearAll();
            m_log->append(text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            QString value = qs(text);
            if (showsAllBytes(text, value))
                m_byteTexts.erase(controlId);
            else
                m_byteTexts[controlId] = {text, value};
            auto limit = m_lengthLimits.find(controlId);
            if (limit != m_lengthLimits.end())
                edit->setMaxLength(std::max(limit->second, static_cast<int>(value.size())));
            edit->setText(value);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(qs(text));
        }
    });
}

void TessarinWindow::setMaxLength(int controlId, int limit) {
    onThreadOf(this, [&] {
        auto* edit = qobject_cast<QLineEdit*>(control(controlId));
        if (!edit) return;
        m_lengthLimits[controlId] = limit;
        edit->setMaxLength(std::max(limit, static_cast<int>(edit->text().size())));
    });
}

// The key-size radios are the only radio group; the group keeps one checked.
void TessarinWindow::checkRadio(int checkedId) {
    onThreadOf(this, [&] {
        if (QAbstractButton* radio = m_keySizeRadios->button(checkedId)) radio->setChecked(true);
    });
}

int TessarinWindow::checkedRadio() const {
    return onThreadOf(this, [&] { return std::max(m_keySizeRadios->checkedId(), 0); });
}

bool TessarinWindow::isChecked(int controlId) const {
    return onThreadOf(this, [&] {
        auto* box = qobject_cast<QCheckBox*>(control(controlId));
        return box != nullptr && box->isChecked();
    });
}

int TessarinWindow::listCount() const {
    return onThreadOf(this, [&] { return m_attachList->count(); });
}

std::string TessarinWindow::listText(int index) const {
    return onThreadOf(this, [&] { return m_attachList->item(index)->data(EntryBytesRole).toByteArray().toStdString(); });
}

void TessarinWindow::listAdd(const std::string& text) {
    onThreadOf(this, [&] {
        auto* item = new QListWidgetItem(qs(text), m_attachList);
        item->setData(EntryBytesRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
        item->setToolTip(item->text());
    });
}

void TessarinWindow::listDelete(int index) {
    onThreadOf(this, [&] {
        delete m_attachList->takeItem(index);
        m_attachList->clearSelection();
    });
}

int TessarinWindow::listSelection() const {
    return onThreadOf(this, [&] {
        QList<QListWidgetItem*> selected = m_attachList->selectedItems();
        return selected.isEmpty() ? -1 : m_attachList->row(selected.first());
    });
}

void TessarinWindow::listSelect(int index) {
    onThreadOf(this, [&] { m_attachList->setCurrentRow(index); });
}

// A long text (a file shown in the log) goes to the pane in pieces, each a
// turn of the window's event loop of its own, so the window answers between
// them. A piece ends before a byte that starts a UTF-8 sequence, so it
// decodes exactly as its part of the whole text does.
void TessarinWindow::appendToLog(const std::string& text) {
    std::string_view rest = text;
    do {
        std::size_t size = std::min(rest.size(), LogPieceBytes);
        while (size < rest.size() && (static_cast<unsigned char>(rest[size]) & 0xC0) == 0x80) ++size;
        const std::string_view piece = rest.substr(0, size);
        onThreadOf(this, [&] { m_log->append(piece); });
        rest.remove_prefix(size);
    } while (!rest.empty());
}

void TessarinWindow::setLogLimit(int characters) {
    onThreadOf(this, [&] { m_log->setLimit(characters); });
}

void TessarinWindow::messageBox(const std::string& text) {
    onThreadOf(this, [&] {
        ScopedCursor arrow(Qt::ArrowCursor);
        QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(str::AppName), qs(text), QMessageBox::Ok, this);
        box.exec();
    });
}

bool TessarinWindow::askYesNo(const std::string& text) {
    return onThreadOf(this, [&] {
        ScopedCursor arrow(Qt::ArrowCursor);
        QMessageBox box(QMessageBox::Question, QString::fromUtf8(str::AppName), qs(text),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.button(QMessageBox::Yes)->setText(QString::fromUtf8(str::YesButton));
        box.button(QMessageBox::No)->setText(QString::fromUtf8(str::NoButton));
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    });
}

// Qt sizes the detail view's size, type and date columns for short texts;
// the C locale's dates and the file types' English names are longer, so the
// columns take their contents' width and the name column the rest.
static void fitDetailColumns(QFileDialog& dialog) {
    auto* details = dialog.findChild<QTreeView*>();
    if (!details) return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    dialog.resize(std::max(dialog.width(), dialog.fontMetrics().averageCharWidth() * 110), dialog.height());
}

std::optional<std::string> TessarinWindow::openFileDialog(const OpenFileRequest& request) {
    return onThreadOf(this, [&]() -> std::optional<std::string> {
        ScopedCursor arrow(Qt::ArrowCursor);
        OpenFileDialog dialog(this);
        dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setNameFilter(qs(request.filter));
        // The working folder until a file is chosen, not the folder Qt
        // remembers from any other file dialog of the process.
        const QString& lastFolder = m_lastFolders[request.kind];
        dialog.setDirectory(lastFolder.isEmpty() ? QDir::currentPath() : lastFolder);
        if (!request.initialName.empty()) dialog.selectFile(qs(request.initialName));
        fitDetailColumns(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        m_lastFolders[request.kind] = QFileInfo(dialog.selectedFiles().first()).absolutePath();
        return dialog.chosenFile();
    });
}

// The window manager owns the window menu, so the window's context menu
// stands in for it: the window's own items, then the about item after a
// separator as in the window menu. F1 opens the about box too.
void TessarinWindow::buildWindowMenu() {
    m_contextMenu = new QMenu(this);
    m_contextMenu->addAction(QString::fromUtf8(str::WindowMenuMinimize), this, &QWidget::showMinimized);
    m_contextMenu->addAction(QString::fromUtf8(str::WindowMenuClose), this, &QWidget::close);
}

void TessarinWindow::addAboutMenuItem(const std::string& text) {
    onThreadOf(this, [&] {
        m_contextMenu->addSeparator();
        QAction* about = m_contextMenu->addAction(qs(text), this, &TessarinWindow::showAbout);
        about->setShortcut(QKeySequence(Qt::Key_F1));
        addAction(about);
    });
}

void TessarinWindow::workStarted(bool cancellable) {
    onThreadOf(this, [&] { m_workPanel->begin(cancellable); });
}

void TessarinWindow::progress(long long done, long long total, WorkUnit unit) {
    m_workProgress.report(done, total, unit);
}

bool TessarinWindow::cancelRequested() { return m_workProgress.cancelRequested(); }

void TessarinWindow::workEnded() {
    onThreadOf(this, [&] { m_workPanel->end(); });
}

void TessarinWindow::setWindowIcon() {
    onThreadOf(this, [&] { QWidget::setWindowIcon(QIcon(QStringLiteral(":/tessarin_icon.png"))); });
}

void TessarinWindow::endDialog(int result) {
    onThreadOf(this, [&] { done(result); });
}
