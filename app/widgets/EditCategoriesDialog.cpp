#include "app/widgets/EditCategoriesDialog.h"

#include "app/widgets/InputPanel.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/CategoryStore.h"
#include "app/widgets/KeyedList.h"
#include "app/widgets/KeyedListSink.h"
#include "app/widgets/QtText.h"
#include "app/resources/Text.h"

namespace tripora {

namespace {
constexpr int kNameColumnWidth = 234;
constexpr int kMargin = 2;
constexpr int kSpacing = 4;

}  // namespace

EditCategoriesDialog::EditCategoriesDialog(CategoryStore& store, QWidget* parent)
    : QDialog(parent),
      m_store(store),
      m_name(new QLineEdit(this)),
      m_add(new QPushButton(qText(text::kAdd), this)),
      m_delete(new QPushButton(qText(text::kDelete), this)),
      m_list(new KeyedList(this)) {
    setWindowTitle(qText(text::kEditCategoriesCaption));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Enter in the name field must not close the dialog.
    for (QPushButton* button : {m_add, m_delete, buttons->button(QDialogButtonBox::Ok)}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Laid out for the 240-pixel-wide screen: the 234-pixel column fits without scrolling.
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_add);
    buttonRow->addWidget(m_delete);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_name);
    layout->addLayout(buttonRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);

    m_add->setEnabled(false);
    m_delete->setEnabled(false);
    m_list->addColumn(qText(text::kCategoryNameColumn), kNameColumnWidth);
    KeyedListSink sink(*m_list);
    m_store.enumerateInto(sink);

    m_name->installEventFilter(this);
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& name) { m_add->setEnabled(!name.isEmpty()); });
    connect(m_add, &QPushButton::clicked, this, &EditCategoriesDialog::addCategory);
    connect(m_delete, &QPushButton::clicked, this, &EditCategoriesDialog::deleteCategory);
    connect(m_list, &ReportList::rowChosen, this, &EditCategoriesDialog::rowChosen);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

bool EditCategoriesDialog::edit(CategoryStore& store, QWidget* parent) {
    EditCategoriesDialog dialog(store, parent);
    dialog.exec();
    return dialog.modified();
}

bool EditCategoriesDialog::eventFilter(QObject* watched, QEvent* event) {
    // Typing a name starts afresh: no row is picked, so there is nothing to delete. The
    // input panel is up while the name field has the focus.
    if (watched == m_name && event->type() == QEvent::FocusIn) {
        InputPanel::instance().setShown(true);
        m_delete->setEnabled(false);
        m_list->clearSelectedRow();
    } else if (watched == m_name && event->type() == QEvent::FocusOut) {
        InputPanel::instance().setShown(false);
    }
    return QDialog::eventFilter(watched, event);
}

void EditCategoriesDialog::rowChosen(int row) {
    if (row < 0) return;
    m_delete->setEnabled(true);
    m_name->clear();
}

void EditCategoriesDialog::addCategory() {
    const std::u16string name = m_name->text().toStdU16String();
    if (name.empty()) return;

    platform::RecordId id = m_store.findByName(name);
    if (id != platform::kNoRecord) {
        m_list->selectRow(m_list->rowOfValue(id));
        return;
    }
    // A removed category of that name comes back as the same record.
    std::u16string shownName = name;
    id = m_store.database().seekValueFirst(platform::Property{kPropCategoryName, name});
    if (id != platform::kNoRecord && m_store.setActive(id, 1)) {
        shownName = m_store.current().name;
    } else {
        CategoryRecord record;
        record.name = name;
        id = m_store.add(record);
        if (id == platform::kNoRecord) return;
    }
    m_list->insertRow(0, QString::fromStdU16String(shownName), id);
    m_list->selectRow(0);
    m_modified = true;
}

void EditCategoriesDialog::deleteCategory() {
    const int row = m_list->selectedRow();
    if (row < 0) return;
    m_store.remove(m_list->valueOfRow(row));
    m_list->deleteRow(row);
    m_list->clearSelectedRow();
    m_name->clear();
    m_delete->setEnabled(false);
    m_modified = true;
}

}  // namespace tripora
