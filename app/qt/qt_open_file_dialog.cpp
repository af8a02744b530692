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

OpenFileDialog::OpenFileDialog(QWidget* parent) : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    m_model = new FilesNotUtf8Model(this);
    setProxyModel(m_model);
    m_name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    // The list and the detail view share it.
    m_selection = list->selectionModel();
    // Connected after Qt's own handlers, so these run once Qt's have.
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] { followChoice(false); });
    connect(m_selection, &QItemSelectionModel::currentChanged, this, [this] { followChoice(false); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { followChoice(true); });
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

QModelIndex OpenFileDialog::selectedAdded() const {
    const QModelIndexList rows = m_selection->selectedRows();
    return rows.size() == 1 && m_model->isAdded(rows.first()) ? rows.first() : QModelIndex();
}

// Qt's handlers leave the name box empty for an added file (its row maps to
// no file of Qt's model), find no row for its name typed, and disable the
// open button (the shown name names no file).
void OpenFileDialog::followChoice(bool typed) {
    QModelIndex added = selectedAdded();
    if (typed && !added.isValid()) {
        added = m_model->addedNamed(m_name->text());
        if (added.isValid()) m_selection->select(added, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (!added.isValid()) return;
    const QString name = added.data().toString();
    if (!m_name->hasFocus() && m_name->text() != name) m_name->setText(name);
    if (QPushButton* open = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open))
        open->setEnabled(true);
}

// Qt's own accept looks the file up by its shown name, which names no file.
void OpenFileDialog::accept() {
    const QModelIndex added = selectedAdded();
    m_chosen = m_model->pathOf(added);
    if (m_chosen)
        QDialog::accept();
    else
        QFileDialog::accept();
}

bool OpenFileDialog::activates(QAbstractItemView* view, QEvent* event) const {
    switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseButtonRelease:
            return view->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, view);
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        default:
            return false;
    }
}

// Qt opens an activated item as a folder when its row maps to no file of
// its model (an added file would take the dialog to the list of drives): an
// added file is opened here instead.
bool OpenFileDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view) view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (!view || !activates(view, event)) return QFileDialog::eventFilter(watched, event);
    const QModelIndex item = event->type() == QEvent::KeyPress
                                 ? view->currentIndex()
                                 : view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (!m_model->isAdded(item) || selectedAdded().siblingAtColumn(0) != item.siblingAtColumn(0))
        return QFileDialog::eventFilter(watched, event);
    accept();
    return true;
}
