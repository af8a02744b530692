#pragma once
// Lets a widget take files dragged from a file manager. A drag that carries
// local files (no folders, and exactly one file unless several are allowed)
// is accepted; its drop hands the files' absolute paths to a callback, byte
// for byte as the file system names them (UTF-8 or not). Every other drag is
// refused, the source told so, and never reaches the widget's own drop
// handling (a text box would insert the dragged text into its own).

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QWidget;

class FileDropTarget : public QObject {
public:
    using Callback = std::function<void(const std::vector<std::string>& paths)>;
    enum class Files { One, Several };

    // Owned by target; watches its drag and drop events.
    FileDropTarget(QWidget* target, Files files, Callback onDrop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Files m_files;
    Callback m_onDrop;
};
