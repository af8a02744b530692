#pragma once
// Runs a call on the thread of a Qt object and gives back what it returns: at
// once when the caller is on that thread, else queued to it while the caller
// waits. The window's host operations go through it, so that the dialog logic
// may run on a worker thread while only the window's thread touches widgets.

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <type_traits>

template <typename Call>
std::invoke_result_t<Call&> onThreadOf(const QObject* object, Call call) {
    using Result = std::invoke_result_t<Call&>;
    // The object only names the thread: nothing of it changes here.
    QObject* context = const_cast<QObject*>(object);
    if (QThread::currentThread() == context->thread()) return call();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(context, call, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(context, [&] { result = call(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}
