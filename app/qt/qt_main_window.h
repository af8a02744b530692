#pragma once
// The main window: built from the dialog template, it is the host of the
// dialog logic and routes every button and radio to its handler.

#include <QDialog>
#include <QElapsedTimer>
#include <QList>

#include <map>
#include <string>

#include "app/dialog/dialog_host.h"
#include "app/dialog/dialog_template.h"
#include "app/dialog/tessarin_dlg.h"
#include "app/qt/qt_work_progress.h"

class QAction;
class QButtonGroup;
class QListWidget;
class QMenu;
class LogPane;
class QThread;
class WorkPanel;

class TessarinWindow : public QDialog, public DialogHost {
    Q_OBJECT

public:
    explicit TessarinWindow(QWidget* parent = nullptr);
    // Work still running is asked to stop and waited for.
    ~TessarinWindow() override;

    CTessarinDlg& dialog() { return m_dialog; }
    // The control with this id; nullptr for an unknown id.
    QWidget* control(int id) const;
    // The context menu, in place of the window menu: minimise, close, a
    // separator and the about item.
    QMenu* contextMenu() const { return m_contextMenu; }
    // Whether a handler runs on the worker thread now.
    bool isWorking() const { return m_worker != nullptr; }
    WorkPanel* workPanel() const { return m_workPanel; }
    // Runs the event loop until no handler is working.
    void waitUntilIdle();

    // DialogHost, from any thread: a call from the worker thread runs on the
    // window's thread while the worker waits. Progress and the cancel
    // question are answered on the caller's thread.
    std::string text(int controlId) const override;
    void setText(int controlId, const std::string& text) override;
    void setMaxLength(int controlId, int limit) override;
    void checkRadio(int checkedId) override;
    int checkedRadio() const override;
    int listCount() const override;
    std::string listText(int index) const override;
    void listAdd(const std::string& text) override;
    void listDelete(int index) override;
    int listSelection() const override;
    void listSelect(int index) override;
    void appendToLog(const std::string& text) override;
    void setLogLimit(int characters) override;
    void messageBox(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    std::optional<std::string> openFileDialog(const OpenFileRequest& request) override;
    void workStarted(bool cancellable) override;
    void progress(long long done, long long total, WorkUnit unit) override;
    bool cancelRequested() override;
    void workEnded() override;
    void addAboutMenuItem(const std::string& text) override;
    void setWindowIcon() override;
    void endDialog(int result) override;

signals:
    // A handler that ran on the worker thread has returned.
    void workFinished();

protected:
    // Escape and the close box: while work runs, and for a moment after it
    // ended, they only stop the work; else they close (OnCancel).
    void reject() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildControls(const DialogTemplate& layout);
    QWidget* createControl(const ControlDefinition& control);
    void connectHandlers();
    void acceptFileDrops();
    void buildWindowMenu();
    void runHandler(void (CTessarinDlg::*handler)());
    void startWorker(void (CTessarinDlg::*handler)());
    void workerDone();
    // Disables every control that could start other work, or enables them again.
    void setControlsEnabled(bool enabled);
    void showAbout();

    std::map<int, QWidget*> m_controls;
    std::map<int, int> m_lengthLimits;
    QButtonGroup* m_keySizeRadios = nullptr;
    QListWidget* m_attachList = nullptr;
    LogPane* m_log = nullptr;
    QMenu* m_contextMenu = nullptr;
    std::map<FileKind, QString> m_lastFolders;  // where each kind's last choice lay; none at start
    // Texts set by a handler that are not UTF-8: their bytes, and what the
    // box shows for them. The box gives the bytes back while it shows that.
    std::map<int, std::pair<std::string, QString>> m_byteTexts;
    QElapsedTimer m_sinceWorkEnded;  // invalid until work ended once
    WorkProgress m_workProgress;
    WorkPanel* m_workPanel = nullptr;
    QThread* m_worker = nullptr;
    CTessarinDlg m_dialog;
};
