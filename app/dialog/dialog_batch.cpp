// The attached-file list and its batch: every entry encrypted into
// ./Encrypted/ or decrypted into ./Decrypted/ under its own file name, with
// the quiet logging of the single-file handlers. A missing output folder is
// made, as the command line makes its own.

#include <sys/stat.h>
#include <unistd.h>

#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_host.h"
#include "app/dialog/file_direction.h"
#include "app/dialog/file_messages.h"
#include "app/dialog/shortage_guard.h"
#include "app/dialog/strings.h"
#include "app/dialog/tessarin_dlg.h"
#include "app/dialog/work_span.h"

namespace {

// Outputs go below the folder the program started in. When it can no longer
// be entered the working directory stays as it was: the program changes it
// nowhere else, so it is that folder already.
void returnToStartFolder(const std::string& startDir) {
    const int failed = ::chdir(startDir.c_str());
    static_cast<void>(failed);
}

// Makes the output folder when it is missing. When that fails the first
// output cannot be opened, and the batch stops there with that message.
void makeOutputFolder(std::string_view folder) {
    const int failed = ::mkdir(std::string(folder).c_str(), 0777);
    static_cast<void>(failed);
}

}  // namespace

void CTessarinDlg::OnBrowseAttached() {
    OpenFileRequest request;
    request.filter = str::AttachedFileFilter;
    request.mustExist = true;
    request.kind = FileKind::AttachedFile;
    if (std::optional<std::string> path = m_host.openFileDialog(request)) m_host.listAdd(*path);
}

void CTessarinDlg::OnAddAttached() {
    m_attachEntry = m_host.text(IdAttachEntry);
    m_host.listAdd(m_attachEntry);
    m_attachEntry.clear();
    m_host.setText(IdAttachEntry, m_attachEntry);
}

void CTessarinDlg::OnDeleteAttached() {
    const int selected = m_host.listSelection();
    if (selected >= 0 && selected < m_host.listCount()) m_host.listDelete(selected);
}

void CTessarinDlg::OnEncryptAttached() { BatchHandler(Encryption); }
void CTessarinDlg::OnDecryptAttached() { BatchHandler(Decryption); }

// A failing entry stops the batch without the closing line; the entries
// before it are done, the later ones untouched.
void CTessarinDlg::BatchHandler(const FileDirection& direction) {
    endOnShortage(*this, [&] {
        const KeyHandle key = StartKeyedHandler(direction);
        if (!key) return;
        returnToStartFolder(m_startDir);
        WorkSpan work(m_host, true);
        const int count = m_host.listCount();
        if (count > 0) makeOutputFolder(direction.batchFolder);
        for (int i = 0; i < count; ++i) {
            m_host.progress(i, count, WorkUnit::Files);
            m_host.listSelect(i);
            std::string& input = this->*direction.inputName;
            input = m_host.listText(i);
            const std::string output = std::string(direction.batchFolder) + FileNamePart(input);
            if (!TransformNamedFile(direction, *key, output, false)) return;
        }
        m_host.progress(count, count, WorkUnit::Files);
        AppendLog(std::string(direction.doneText));
    });
}
