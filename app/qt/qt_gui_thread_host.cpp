/*
 * Forwards each DialogHost call to the wrapped host through onGuiThread, so a call from a worker
 * thread blocks until the window's thread has run it and then returns its result. The lambdas
 * capture arguments by reference, which holds because the caller waits for the call to finish.
 */
#include "app/qt/qt_gui_thread_host.h"

std::string GuiThreadHost::text(int controlId) const {
    return onGuiThread([&] { return m_host.text(controlId); });
}
void GuiThreadHost::setText(int controlId, const std::string& text) {
    onGuiThread([&] { m_host.setText(controlId, text); });
}
void GuiThreadHost::setMaxLength(int controlId, int limit) {
    onGuiThread([&] { m_host.setMaxLength(controlId, limit); });
}
void GuiThreadHost::checkRadio(int firstId, int lastId, int checkedId) {
    onGuiThread([&] { m_host.checkRadio(firstId, lastId, checkedId); });
}
int GuiThreadHost::checkedRadio(int firstId, int lastId) const {
    return onGuiThread([&] { return m_host.checkedRadio(firstId, lastId); });
}
int GuiThreadHost::listCount() const {
    return onGuiThread([&] { return m_host.listCount(); });
}
std::string GuiThreadHost::listText(int index) const {
    return onGuiThread([&] { return m_host.listText(index); });
}
void GuiThreadHost::listAdd(const std::string& text) {
    onGuiThread([&] { m_host.listAdd(text); });
}
void GuiThreadHost::listDelete(int index) {
    onGuiThread([&] { m_host.listDelete(index); });
}
int GuiThreadHost::listSelection() const {
    return onGuiThread([&] { return m_host.listSelection(); });
}
void GuiThreadHost::listSelect(int index) {
    onGuiThread([&] { m_host.listSelect(index); });
}
void GuiThreadHost::appendToLog(const std::string& text) {
    onGuiThread([&] { m_host.appendToLog(text); });
}
void GuiThreadHost::setLogLimit(int characters) {
    onGuiThread([&] { m_host.setLogLimit(characters); });
}
void GuiThreadHost::messageBox(const std::string& text) {
    onGuiThread([&] { m_host.messageBox(text); });
}
// The dialog runs on the window's thread; a worker caller stays blocked until it closes and its
// answer comes back.
std::optional<std::string> GuiThreadHost::openFileDialog(const OpenFileRequest& request) {
    return onGuiThread([&] { return m_host.openFileDialog(request); });
}
void GuiThreadHost::workStarted(bool cancellable) {
    onGuiThread([&] { m_host.workStarted(cancellable); });
}
// Called on the caller's own thread, without waiting for the window's thread, so reporting
// progress never blocks the worker.
void GuiThreadHost::progress(long long done, long long total, WorkUnit unit) { m_host.progress(done, total, unit); }
// Asked straight too: a worker polling for cancel would otherwise wait each time for the window's
// thread to take the call.
bool GuiThreadHost::cancelRequested() { return m_host.cancelRequested(); }
void GuiThreadHost::workEnded() {
    onGuiThread([&] { m_host.workEnded(); });
}
void GuiThreadHost::addAboutMenuItem(const std::string& text) {
    onGuiThread([&] { m_host.addAboutMenuItem(text); });
}
void GuiThreadHost::setWindowIcon() {
    onGuiThread([&] { m_host.setWindowIcon(); });
}
void GuiThreadHost::endDialog(int result) {
    // On the window's thread like the other calls, so the window closes there.
    onGuiThread([&] { m_host.endDialog(result); });
}
