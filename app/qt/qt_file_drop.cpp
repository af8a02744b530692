#include "app/qt/qt_file_drop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// The local files a drag carries; empty when anything else rides along (a
// folder, a web address) or when their number does not suit the target.
std::vector<std::string> droppedFiles(const QMimeData* data, FileDropTarget::Files files) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        QFileInfo info(url.toLocalFile());
        if (info.isDir()) return {};
        paths.push_back(info.absoluteFilePath().toStdString());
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
    if (paths.empty()) return QObject::eventFilter(watched, event);
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) m_onDrop(paths);
    return true;
}
