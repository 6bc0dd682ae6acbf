// The Edit menu's commands (Undo, Cut, Copy, Paste, Delete, Select All) on the field
// that has the focus. A numeric field's paste goes through its paste rule, whichever
// road the command took.
#pragma once

class QWidget;

namespace tripora {

// Applies edit command `commandId` (kCmdEditUndo ... kCmdEditSelectAll) to `focus` when
// it is a line edit; false when `focus` is no line edit or the command is no edit command.
bool applyEditCommand(QWidget* focus, int commandId);

}  // namespace tripora
