#include "app/qt/qt_file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <filesystem>

namespace {

// The path of a local file's URL, byte for byte: a name that is not UTF-8
// keeps its bytes, which QUrl keeps percent-encoded (toLocalFile would turn
// them into U+FFFD and name a file that does not exist).
std::string localPath(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// The local files a drag carries; empty when anything else rides along (a
// folder, a web address) or when their number does not suit the target.
std::vector<std::string> droppedFiles(const QMimeData* data, FileDropTarget::Files files) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || !url.host().isEmpty()) return {};
        std::string path = localPath(url);
        std::error_code error;
        if (path.empty() || path.front() != '/' || std::filesystem::is_directory(path, error)) return {};
        paths.push_back(std::move(path));
    }
    if (files == FileDropTarget::Files::One && paths.size() != 1) return {};
    return paths;
}

}  // namespace

FileDropTarget::FileDropTarget(QWidget* target, Files files, Callback onDrop)
    : QObject(target), m_files(files), m_onDrop(std::move(onDrop)) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    std::vector<std::string> paths = droppedFiles(drop->mimeData(), m_files);
    // A refused event is ignored (Qt then tells the source "ignore") and
    // consumed here, so the widget's own handling never sees it.
    if (paths.empty()) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) m_onDrop(paths);
    return true;
}
