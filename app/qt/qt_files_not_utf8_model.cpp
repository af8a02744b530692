/*
 * Shows a QFileSystemModel unchanged through an identity proxy and appends, below Qt's rows of the
 * root-path folder, one row per file from filesNotUtf8 that passes the model's filters. Added rows
 * are created with the address of addedTag as their internal pointer, which is how isAdded tells
 * them from rows mapped from Qt's model. Entry i of m_added is row qtRows()+i of the folder.
 * Changes in Qt's model queue a single relist, which rebuilds the list and swaps the rows through
 * begin and end remove and insert calls.
 */
#include "app/qt/qt_files_not_utf8_model.h"

#include <QDateTime>
#include <QDir>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>

namespace {

// The internal pointer of the added rows; Qt's rows carry their own nodes.
char addedTag;

// Decodes the raw name as UTF-8; bytes that are not UTF-8 become U+FFFD, which is what the user
// sees.
QString shown(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

// Adds a slash only when the folder lacks one, so "/" and "a" give "/a", not "//a".
QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

FilesNotUtf8Model::FilesNotUtf8Model(QObject* parent) : QIdentityProxyModel(parent) {}

void FilesNotUtf8Model::setSourceModel(QAbstractItemModel* source) {
    QIdentityProxyModel::setSourceModel(source);
    auto* model = qobject_cast<QFileSystemModel*>(source);
    if (!model) return;
    // Only rows added or removed directly under the root folder can change which added files
    // belong there.
    auto inFolder = [this, model](const QModelIndex& parent) {
        if (parent == model->index(model->rootPath())) relistSoon();
    };
    connect(model, &QFileSystemModel::rootPathChanged, this, [this] { relistSoon(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, inFolder);
    connect(model, &QAbstractItemModel::rowsRemoved, this, inFolder);
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { relistSoon(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { relistSoon(); });
    // Lists once for the model as it already stands.
    relistSoon();
}

QFileSystemModel* FilesNotUtf8Model::files() const { return qobject_cast<QFileSystemModel*>(sourceModel()); }

bool FilesNotUtf8Model::isAdded(const QModelIndex& index) const {
    // The model is checked too, since an index of another model may carry any internal pointer.
    return index.isValid() && index.model() == this && index.internalPointer() == &addedTag;
}

bool FilesNotUtf8Model::isFolder(const QModelIndex& parent) const {
    // With no added rows the folder needs no special case and every count passes straight through;
    // an added row is never the folder.
    return !m_added.empty() && m_folder.isValid() && !isAdded(parent) && mapToSource(parent) == m_folder;
}

// Qt's own rows in the folder; added rows are numbered after them.
int FilesNotUtf8Model::qtRows() const { return sourceModel()->rowCount(m_folder); }

std::optional<std::string> FilesNotUtf8Model::pathOf(const QModelIndex& index) const {
    if (!isAdded(index)) return std::nullopt;
    // With 5 Qt rows, row 6 of the folder is m_added[1].
    const std::string& name = m_added[static_cast<std::size_t>(index.row() - qtRows())].name;
    // Joined on the bytes, with a slash only when the folder path lacks one.
    return m_folderPath.ends_with('/') ? m_folderPath + name : m_folderPath + '/' + name;
}

QModelIndex FilesNotUtf8Model::addedNamed(const QString& shownName) const {
    // A shown name picks an added file only when no file of Qt's model has that name and exactly
    // one added file shows it; otherwise an invalid index.
    if (shownName.isEmpty() || m_added.empty() || !m_folder.isValid()) return QModelIndex();
    const QString folder = files()->filePath(m_folder);
    // A file Qt itself lists under that name takes the name, so nothing is returned.
    if (files()->index(joined(folder, shownName)).isValid()) return QModelIndex();
    QModelIndex named;
    for (std::size_t i = 0; i < m_added.size(); ++i) {
        if (shown(m_added[i].name) != shownName) continue;
        if (named.isValid()) return QModelIndex();  // two files show that name: it names neither
        // Built through index(), so it carries addedTag.
        named = index(qtRows() + static_cast<int>(i), 0, mapFromSource(m_folder));
    }
    return named;
}

QModelIndex FilesNotUtf8Model::index(int row, int column, const QModelIndex& parent) const {
    // Added rows are leaves.
    if (isAdded(parent)) return QModelIndex();
    // Rows past Qt's count under the folder are added rows, checked against the added count and
    // the folder's columns before they get addedTag.
    if (isFolder(parent) && row >= qtRows()) {
        if (row >= qtRows() + static_cast<int>(m_added.size()) || column < 0 || column >= columnCount(parent))
            return QModelIndex();
        return createIndex(row, column, &addedTag);
    }
    return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex FilesNotUtf8Model::parent(const QModelIndex& child) const {
    // Every added row's parent is the folder, mapped into this model.
    if (isAdded(child)) return mapFromSource(m_folder);
    return QIdentityProxyModel::parent(child);
}

QModelIndex FilesNotUtf8Model::sibling(int row, int column, const QModelIndex& index) const {
    // Built from this model's own index and parent, so a sibling of an added row is found among
    // the added rows too.
    return this->index(row, column, parent(index));
}

int FilesNotUtf8Model::rowCount(const QModelIndex& parent) const {
    if (isAdded(parent)) return 0;
    const int rows = QIdentityProxyModel::rowCount(parent);
    // The folder counts its added rows after Qt's.
    return isFolder(parent) ? rows + static_cast<int>(m_added.size()) : rows;
}

bool FilesNotUtf8Model::hasChildren(const QModelIndex& parent) const {
    if (isAdded(parent)) return false;
    return isFolder(parent) || QIdentityProxyModel::hasChildren(parent);
}

bool FilesNotUtf8Model::canFetchMore(const QModelIndex& parent) const {
    // Added rows have nothing to fetch; any other row asks Qt's model.
    return !isAdded(parent) && QIdentityProxyModel::canFetchMore(parent);
}

Qt::ItemFlags FilesNotUtf8Model::flags(const QModelIndex& index) const {
    // Selectable and enabled, but not editable, and never expandable.
    if (isAdded(index)) return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return QIdentityProxyModel::flags(index);
}

QModelIndex FilesNotUtf8Model::mapToSource(const QModelIndex& proxyIndex) const {
    // Added rows have no row in Qt's model, so they map to an invalid index.
    if (isAdded(proxyIndex)) return QModelIndex();
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant FilesNotUtf8Model::data(const QModelIndex& index, int role) const {
    if (!isAdded(index)) return QIdentityProxyModel::data(index, role);
    // The row's offset past Qt's rows picks the added file.
    return addedData(m_added[static_cast<std::size_t>(index.row() - qtRows())], index.column(), role);
}

// The columns as Qt's model fills them: name, size, type and date.
QVariant FilesNotUtf8Model::addedData(const FileNotUtf8& file, int column, int role) const {
    const QString name = shown(file.name);
    if (column == 0) {
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
            case QFileSystemModel::FileNameRole:
                return name;
            case QFileSystemModel::FilePathRole:
                // The path with U+FFFD in the name; pathOf gives the bytes.
                return joined(files()->filePath(m_folder), name);
            case Qt::DecorationRole:
                // A generic file icon, when the model has an icon provider.
                return files()->iconProvider() ? files()->iconProvider()->icon(QAbstractFileIconProvider::File)
                                               : QVariant();
            default:
                return QVariant();
        }
    }
    if (role == Qt::TextAlignmentRole && column == 1) return QVariant(Qt::AlignTrailing | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return QVariant();
    switch (column) {
        case 1:
            return QLocale::system().formattedDataSize(static_cast<qint64>(file.size));
        case 2:
            // The type comes from the name's extension only, without reading the file.
            return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
        case 3:
            // The modification time is held in seconds since the epoch.
            return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(file.modified), QLocale::ShortFormat);
        default:
            return QVariant();
    }
}

void FilesNotUtf8Model::relistSoon() {
    // While a relist is queued, further changes add nothing: a burst of signals relists once,
    // after control returns to the event loop.
    if (m_relistQueued) return;
    m_relistQueued = true;
    QMetaObject::invokeMethod(this, [this] { relist(); }, Qt::QueuedConnection);
}

// The files Qt's model would show if it could name them: not hidden unless
// hidden files are shown, and matching the name filter.
void FilesNotUtf8Model::relist() {
    // Cleared first, so a change after this point queues a new pass.
    m_relistQueued = false;
    QFileSystemModel* model = files();
    if (!model) return;
    const QString root = model->rootPath();
    // An empty root path names no folder, and then no rows are added.
    const QModelIndex folder = root.isEmpty() ? QModelIndex() : model->index(root);
    std::vector<FileNotUtf8> added;
    // Only when the model lists files at all.
    if (folder.isValid() && (model->filter() & QDir::Files)) {
        const QStringList patterns = model->nameFilters();
        const bool hiddenShown = model->filter() & QDir::Hidden;
        for (FileNotUtf8& file : filesNotUtf8(root.toStdString())) {
            // Names starting with a dot count as hidden.
            if (file.name.starts_with('.') && !hiddenShown) continue;
            // The filters match against the shown name.
            if (!patterns.isEmpty() && !QDir::match(patterns, shown(file.name))) continue;
            added.push_back(std::move(file));
        }
    }
    // Same folder and same files: no rows are removed or inserted, so views keep their selection
    // and scroll.
    if (folder == m_folder && added == m_added) return;
    setAdded(folder, std::move(added));
}

// Removes the old added rows and inserts the new ones, each between begin and end calls so
// attached views stay in step.
void FilesNotUtf8Model::setAdded(const QModelIndex& sourceFolder, std::vector<FileNotUtf8> added) {
    // Rows of a folder that left Qt's model went with it.
    if (!m_folder.isValid()) m_added.clear();
    if (!m_added.empty()) {
        // Row numbers come from the old folder, before m_folder changes.
        const int first = qtRows();
        beginRemoveRows(mapFromSource(m_folder), first, first + static_cast<int>(m_added.size()) - 1);
        m_added.clear();
        endRemoveRows();
    }
    m_folder = sourceFolder;
    // Kept as bytes; pathOf joins added names to it.
    m_folderPath = files()->filePath(sourceFolder).toStdString();
    if (added.empty()) return;
    // Inserted after Qt's rows of the new folder.
    const int first = qtRows();
    beginInsertRows(mapFromSource(m_folder), first, first + static_cast<int>(added.size()) - 1);
    m_added = std::move(added);
    endInsertRows();
}
