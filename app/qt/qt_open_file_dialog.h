#pragma once
// Qt's own open-file dialog, which also lists and opens the files whose names
// are not UTF-8 (Qt's listing leaves them out): they show with U+FFFD and are
// chosen by their own bytes. Such a file is chosen as any other: selected
// (its name then fills the name box), or named in the name box while nothing
// is selected, then opened with the open button, Enter or a double click.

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
    // The added file chosen now, or invalid: the one selected, or when
    // nothing is selected the one the name box names (Qt's rule for its own
    // files).
    QModelIndex chosenAdded() const;
    // Follows Qt's own handling of a selection, a name typed or a new order,
    // which cannot see the added files: fills the name box, selects the
    // chosen file (when select), and lets the open button take it.
    void followChoice(bool select);

    FilesNotUtf8Model* m_model;
    QLineEdit* m_name;
    QItemSelectionModel* m_selection;  // shared by the list and the detail view
    std::optional<std::string> m_chosen;  // an added file, when one was chosen
};
