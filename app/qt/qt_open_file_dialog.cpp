#include "app/qt/qt_open_file_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>

#include "app/qt/qt_files_not_utf8_model.h"

namespace {

// Whether the event opens the view's item, as Qt's views emit activated().
bool activates(const QAbstractItemView& view, const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseButtonRelease:
            return view.style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, &view);
        case QEvent::KeyPress: {
            const int key = static_cast<const QKeyEvent&>(event).key();
            return key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        default:
            return false;
    }
}

}  // namespace

OpenFileDialog::OpenFileDialog(QWidget* parent) : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    m_model = new FilesNotUtf8Model(this);
    setProxyModel(m_model);
    m_name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    m_selection = list->selectionModel();
    // Connected after Qt's own handlers, so these run once Qt's have.
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] { followChoice(false); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { followChoice(true); });
    // Qt's views keep a selected row across a new order by its place in Qt's
    // model: an added file loses its selection when Qt sorts its rows.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { followChoice(true); });
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list),
                                    static_cast<QAbstractItemView*>(findChild<QTreeView*>(QStringLiteral("treeView")))}) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
}

std::string OpenFileDialog::chosenFile() const {
    if (m_chosen) return *m_chosen;
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::string() : QFileInfo(files.first()).absoluteFilePath().toStdString();
}

QModelIndex OpenFileDialog::chosenAdded() const {
    const QModelIndexList rows = m_selection->selectedRows();
    if (rows.isEmpty()) return m_model->addedNamed(m_name->text());
    return rows.size() == 1 && m_model->isAdded(rows.first()) ? rows.first() : QModelIndex();
}

// Qt's handlers leave the name box empty for an added file (its row maps to
// no file of Qt's model), find no row for its name typed, and disable the
// open button (the shown name names no file).
void OpenFileDialog::followChoice(bool select) {
    const QModelIndex added = chosenAdded();
    if (!added.isValid()) return;
    if (select && !m_selection->isSelected(added))
        m_selection->select(added, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QString name = added.data().toString();
    if (!m_name->hasFocus() && m_name->text() != name) m_name->setText(name);
    if (QPushButton* open = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open))
        open->setEnabled(true);
}

// Qt's own accept looks the file up by its shown name, which names no file.
void OpenFileDialog::accept() {
    m_chosen = m_model->pathOf(chosenAdded());
    if (m_chosen)
        QDialog::accept();
    else
        QFileDialog::accept();
}

// Qt opens an activated item as a folder when its row maps to no file of its
// model (an added file would take the dialog to the list of drives): an
// added file is opened here instead.
bool OpenFileDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view) view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (!view || !activates(*view, *event)) return QFileDialog::eventFilter(watched, event);
    const QModelIndex item = event->type() == QEvent::KeyPress
                                 ? view->currentIndex()
                                 : view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (!m_model->isAdded(item)) return QFileDialog::eventFilter(watched, event);
    m_selection->select(item, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    accept();
    return true;
}
