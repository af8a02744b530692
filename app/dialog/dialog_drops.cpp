// Files dropped on the window. A drop does what typing the path would do: the
// list takes one entry per file, as "追加" adds box 1132's text, and a
// file-name box takes the path as its text. A path longer than the box's
// typing limit could not have been typed: it is refused with the validation
// message (once for a drop of several files).

#include <algorithm>
#include <iterator>

#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_host.h"
#include "app/dialog/tessarin_dlg.h"
#include "app/dialog/text_limits.h"

void CTessarinDlg::OnDropAttached(const std::vector<std::string>& paths) {
    bool refused = false;
    for (const std::string& path : paths) {
        if (fitsLimit(path, AttachEntryLimit))
            m_host.listAdd(path);
        else
            refused = true;
    }
    if (refused) m_host.messageBox(tooLongMessage(AttachEntryLimit));
}

void CTessarinDlg::OnDropFileName(int controlId, const std::string& path) {
    if (std::find(std::begin(FileNameBoxes), std::end(FileNameBoxes), controlId) == std::end(FileNameBoxes)) return;
    if (withinLimit(m_host, path, FileNameLimit)) m_host.setText(controlId, path);
}
