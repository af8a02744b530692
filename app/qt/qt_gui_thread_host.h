#pragma once
// A DialogHost that hands every call on to the window's own host on the
// window's thread: the dialog logic may then run on a worker thread while
// only the window's thread touches widgets. A call from the worker waits
// until the window's thread has carried it out. Progress and the cancel
// question go straight through: the window answers them from any thread.

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <type_traits>

#include "app/dialog/dialog_host.h"

class GuiThreadHost : public DialogHost {
public:
    // window: the host that does the work, and the object whose thread it
    // lives on.
    template <typename Window>
    explicit GuiThreadHost(Window& window) : m_host(window), m_gui(&window) {}

    std::string text(int controlId) const override;
    void setText(int controlId, const std::string& text) override;
    void setMaxLength(int controlId, int limit) override;
    void checkRadio(int firstId, int lastId, int checkedId) override;
    int checkedRadio(int firstId, int lastId) const override;
    int listCount() const override;
    std::string listText(int index) const override;
    void listAdd(const std::string& text) override;
    void listDelete(int index) override;
    int listSelection() const override;
    void listSelect(int index) override;
    void appendToLog(const std::string& text) override;
    void setLogLimit(int characters) override;
    void messageBox(const std::string& text) override;
    std::optional<std::string> openFileDialog(const OpenFileRequest& request) override;
    void workStarted(bool cancellable) override;
    void progress(long long done, long long total, WorkUnit unit) override;
    bool cancelRequested() override;
    void workEnded() override;
    void addAboutMenuItem(const std::string& text) override;
    void setWindowIcon() override;
    void endDialog(int result) override;

private:
    // Runs call on the window's thread and gives back what it returns.
    template <typename Call>
    std::invoke_result_t<Call&> onGuiThread(Call call) const {
        using Result = std::invoke_result_t<Call&>;
        if (QThread::currentThread() == m_gui->thread()) return call();
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(m_gui, call, Qt::BlockingQueuedConnection);
        } else {
            Result result{};
            QMetaObject::invokeMethod(m_gui, [&] { result = call(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

    DialogHost& m_host;
    QObject* m_gui;
};
