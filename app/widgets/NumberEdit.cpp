#include "app/widgets/NumberEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace tripora {

namespace {
constexpr char16_t kBackspace = 8;

// The character a key press types, as the field would receive it; 0 for keys that type
// nothing (arrows, Delete), for Enter and Escape, which belong to the dialog or screen
// around the field whatever the field holds, and for commands with Ctrl, Alt or Meta.
char16_t typedCharacter(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    switch (event.key()) {
        case Qt::Key_Backspace:
            return kBackspace;
        case Qt::Key_Delete:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return 0;
        default:
            break;
    }
    const QString text = event.text();
    return text.size() == 1 ? text.front().unicode() : 0;
}
}  // namespace

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent) {
    // Every character must pass the rule, so none may arrive by another road.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    setText(QString::fromStdU16String(m_rules.format(m_value)));
}

void NumberEdit::configure(double value, int decimals, bool negativeAllowed, int maxLength, double maxValue) {
    NumberEditRules::Config config = m_rules.config();
    config.decimals = decimals;
    config.negativeAllowed = negativeAllowed;
    config.maxLength = maxLength;
    config.maxValue = maxValue;
    m_rules.setConfig(config);
    setValue(value);
}

void NumberEdit::setTrimZeros(bool trim) {
    NumberEditRules::Config config = m_rules.config();
    config.trimZeros = trim;
    m_rules.setConfig(config);
}

void NumberEdit::setValue(double value) {
    m_value = value;
    setText(QString::fromStdU16String(m_rules.format(value)));
}

double NumberEdit::value() {
    setValue(m_rules.convert(text().toStdU16String()));
    return m_value;
}

int NumberEdit::selectionBegin() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

int NumberEdit::selectionFinish() const { return hasSelectedText() ? selectionEnd() : cursorPosition(); }

void NumberEdit::refuse() {
    QApplication::beep();
    emit refused();
}

void NumberEdit::forgetUndo() {
    if (!isUndoAvailable() && !isRedoAvailable()) return;
    const int cursor = cursorPosition();
    setText(text());  // setting the text empties the undo history
    setCursorPosition(cursor);
}

void NumberEdit::pasteFromClipboard() {
    const QString clip = QGuiApplication::clipboard()->text();
    if (!m_rules.acceptsPaste(text().toStdU16String(), selectionBegin(), clip.toStdU16String())) {
        refuse();
        return;
    }
    paste();
}

void NumberEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        pasteFromClipboard();
        event->accept();
        return;
    }
    const char16_t typed = typedCharacter(*event);
    if (typed == 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString before = text();
    const int start = selectionBegin();
    const int end = selectionFinish();
    const int cursor = cursorPosition();
    if (!m_rules.acceptsCharacter(before.toStdU16String(), start, end, typed)) {
        refuse();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    if (typed != kBackspace && m_rules.exceedsMaximum(m_rules.convert(text().toStdU16String()))) {
        refuse();
        setText(before);
        if (start != end) {
            setSelection(cursor == start ? end : start, cursor == start ? start - end : end - start);
        } else {
            setCursorPosition(cursor);
        }
    }
    forgetUndo();
}

void NumberEdit::mouseReleaseEvent(QMouseEvent* event) {
    // Where the platform has a selection clipboard (X11), the middle button pastes it at
    // the caret that the press has put under the pointer.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && !isReadOnly() && clipboard->supportsSelection()) {
        const QString clip = clipboard->text(QClipboard::Selection);
        if (!m_rules.acceptsPaste(text().toStdU16String(), cursorPosition(), clip.toStdU16String())) {
            refuse();
            event->accept();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}

QMenu* NumberEdit::createContextMenu() {
    QMenu* menu = createStandardContextMenu();
    const QString pasteText = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(pasteText)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &NumberEdit::pasteFromClipboard);
        }
    }
    return menu;
}

void NumberEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace tripora
