#pragma once
// A handler that runs out of memory ends with "メモリ不足" in the log, and the
// window stays up: no std::bad_alloc leaves a handler.

#include <new>

#include "app/dialog/file_messages.h"
#include "app/dialog/tessarin_dlg.h"
#include "rsa/engine.h"

template <class Body>
void endOnShortage(CTessarinDlg& dialog, Body body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        // The memory freed on the way out is usually enough for the line; when
        // it is not, the log cannot be written and the handler ends silently.
        try {
            dialog.AppendLog(blockResultLine(ResultNoMemory));
        } catch (const std::bad_alloc&) {
        }
    }
}
