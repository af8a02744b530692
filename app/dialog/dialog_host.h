#pragma once
// What the dialog logic needs from a window. The Qt window implements it; the
// tests use an in-memory fake. Texts are UTF-8.

#include <optional>
#include <string>

// What long work counts in: bytes of the file in hand, or files of a batch.
enum class WorkUnit { Bytes, Files };

// What a file dialog picks. Each kind opens in the folder of its own last
// choice, so the key dialogs stay where the keys are whatever the list took.
enum class FileKind { KeyFile, AttachedFile };

struct OpenFileRequest {
    std::string initialName;  // "" for none
    std::string filter;       // a name-pattern filter such as "*"
    bool mustExist = true;    // only an existing file can be chosen
    FileKind kind = FileKind::AttachedFile;
};

class DialogHost {
public:
    virtual ~DialogHost() = default;

    // Text boxes (and any control with a caption).
    virtual std::string text(int controlId) const = 0;
    virtual void setText(int controlId, const std::string& text) = 0;
    virtual void setMaxLength(int controlId, int limit) = 0;

    // The key-size radio group, the dialog's only one: check one radio,
    // unchecking the others; which one is checked (0 when none).
    virtual void checkRadio(int checkedId) = 0;
    virtual int checkedRadio() const = 0;

    // The attached-file list box, entries in insertion order.
    virtual int listCount() const = 0;
    virtual std::string listText(int index) const = 0;
    virtual void listAdd(const std::string& text) = 0;
    virtual void listDelete(int index) = 0;
    virtual int listSelection() const = 0;  // -1 when nothing is selected
    virtual void listSelect(int index) = 0;

    // The log pane: appends at the very end and scrolls there; the limit is the
    // largest number of characters the pane accepts.
    virtual void appendToLog(const std::string& text) = 0;
    virtual void setLogLimit(int characters) = 0;

    // A modal message box with an OK button and the application's name as title.
    virtual void messageBox(const std::string& text) = 0;
    // A modal question with the buttons "はい" and "いいえ", "いいえ" the
    // default (Enter answers it): true when the answer is "はい".
    virtual bool askYesNo(const std::string& text) = 0;
    // The open-file dialog: the chosen file's full path, or nothing on cancel.
    virtual std::optional<std::string> openFileDialog(const OpenFileRequest& request) = 0;

    // Long work. A handler brackets the part that may take long with
    // workStarted and workEnded; in between it reports how far it is and, at
    // block boundaries, asks whether the user wants it stopped. A batch reports
    // its files and, inside each, the bytes of the file in hand. Progress and
    // the cancel question come often: a host answers them at once. A host
    // that shows no progress keeps these defaults.
    // cancellable: whether the work asks cancelRequested() at all.
    virtual void workStarted(bool /*cancellable*/) {}
    // done of total units so far; never more than total.
    virtual void progress(long long /*done*/, long long /*total*/, WorkUnit) {}
    virtual bool cancelRequested() { return false; }
    virtual void workEnded() {}

    // Window set-up and end.
    virtual void addAboutMenuItem(const std::string& text) = 0;
    virtual void setWindowIcon() = 0;
    virtual void endDialog(int result) = 0;
};
