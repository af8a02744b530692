#pragma once
// Qt's own open-file dialog, which also lists and opens the files whose names
// are not UTF-8 (Qt's listing leaves them out): they show with U+FFFD and are
// chosen by their own bytes. Selected, such a file's name fills the name box,
// the open button takes it, and a double click or Enter opens it, as for any
// other file.

#include <QFileDialog>

#include <optional>
#include <string>

class FilesNotUtf8Model;
class QAbstractItemView;
class QItemSelectionModel;
class QLineEdit;

class OpenFileDialog : public QFileDialog {
public:
    explicit OpenFileDialog(QWidget* parent);

    // After exec() accepted: the chosen file's absolute path, byte for byte.
    std::string chosenFile() const;

protected:
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The added file selected in the list, or invalid.
    QModelIndex selectedAdded() const;
    // Follows Qt's own handling of a selection or of a name typed (typed),
    // which cannot see the added files: fills the name box, selects the file
    // typed, and lets the open button take it.
    void followChoice(bool typed);
    // Whether the event activates (opens) the view's item.
    bool activates(QAbstractItemView* view, QEvent* event) const;

    FilesNotUtf8Model* m_model;
    QLineEdit* m_name;
    QItemSelectionModel* m_selection;
    std::optional<std::string> m_chosen;  // an added file, when one was chosen
};
