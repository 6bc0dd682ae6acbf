#include "app/widgets/EditCommands.h"

#include <QLineEdit>

#include "app/core/CommandIds.h"
#include "app/widgets/NumberEdit.h"

namespace tripora {

bool applyEditCommand(QWidget* focus, int commandId) {
    auto* edit = qobject_cast<QLineEdit*>(focus);
    if (!edit) return false;
    switch (commandId) {
        case kCmdEditUndo:
            edit->undo();
            return true;
        case kCmdEditCut:
            edit->cut();
            return true;
        case kCmdEditCopy:
            edit->copy();
            return true;
        case kCmdEditPaste:
            // QLineEdit::paste() is not virtual: a numeric field is asked by name.
            if (auto* number = qobject_cast<NumberEdit*>(edit)) {
                number->pasteFromClipboard();
            } else {
                edit->paste();
            }
            return true;
        case kCmdEditDelete:
            edit->del();
            return true;
        case kCmdEditSelectAll:
            edit->selectAll();
            return true;
        default:
            return false;
    }
}

}  // namespace tripora
