#pragma once
// Brackets a handler's long work for its host: workStarted when made,
// workEnded when it goes, whichever way the handler leaves.

#include "app/dialog/dialog_host.h"

class WorkSpan {
public:
    WorkSpan(DialogHost& host, bool cancellable) : m_host(host) { m_host.workStarted(cancellable); }
    ~WorkSpan() { m_host.workEnded(); }
    WorkSpan(const WorkSpan&) = delete;
    WorkSpan& operator=(const WorkSpan&) = delete;

private:
    DialogHost& m_host;
};
