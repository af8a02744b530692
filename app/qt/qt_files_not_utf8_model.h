#pragma once
// Qt's file model for the file dialog with the files its listing leaves out,
// those whose names are not UTF-8, added after Qt's own rows in the folder
// the model's root path names. Such a row shows its name with U+FFFD (its
// size, type and date as Qt shows them) and keeps the bytes of its path. The
// added rows are listed again whenever Qt's rows of that folder change, so
// they follow the dialog's name filter and its hidden-files choice.

#include <QIdentityProxyModel>
#include <QPersistentModelIndex>

#include <optional>
#include <string>
#include <vector>

#include "app/files/files_not_utf8.h"

class QFileSystemModel;

class FilesNotUtf8Model : public QIdentityProxyModel {
public:
    explicit FilesNotUtf8Model(QObject* parent);

    void setSourceModel(QAbstractItemModel* source) override;

    // Whether the row is one of the added files.
    bool isAdded(const QModelIndex& index) const;
    // The added file's path, byte for byte; nothing for any other row.
    std::optional<std::string> pathOf(const QModelIndex& index) const;
    // The added file shown by this name, when no other row shows that name.
    QModelIndex addedNamed(const QString& shownName) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;

private:
    QFileSystemModel* files() const;
    // Lists the added files again, soon (once, however many changes come).
    void relistSoon();
    void relist();
    void setAdded(const QModelIndex& sourceFolder, std::vector<FileNotUtf8> added);
    // Whether the proxy index is the folder that holds the added rows.
    bool isFolder(const QModelIndex& parent) const;
    int qtRows() const;
    QVariant addedData(const FileNotUtf8& file, int column, int role) const;

    QPersistentModelIndex m_folder;  // in Qt's model
    std::string m_folderPath;        // its bytes
    std::vector<FileNotUtf8> m_added;
    bool m_relistQueued = false;
};
