#include "app/packing/PackingItemDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/core/CategoryStore.h"
#include "app/packing/PackingTexts.h"
#include "app/resources/Text.h"
#include "app/widgets/CategoryComboBox.h"
#include "app/widgets/InputPanel.h"
#include "app/widgets/QtText.h"

namespace tripora {

PackingItemDialog::PackingItemDialog(PackingItem& item, PackingMode mode, bool existing,
                                     CategoryStore& categories, QWidget* parent)
    : QDialog(parent),
      m_item(item),
      m_mode(mode),
      m_categories(categories),
      m_savedFilter(categories.filter()) {
    setWindowTitle(qText(text::kItemCaption));
    InputPanel::instance().setShown(false);

    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    m_description = new QPlainTextEdit(this);
    m_description->setTabChangesFocus(true);
    QMenu* edit = m_menuBar->addMenu(QStringLiteral("Edit"));
    const std::pair<const char*, std::function<void()>> entries[] = {
        {"Undo", [this] { m_description->undo(); }},
        {"Redo", [this] { m_description->redo(); }},
        {"Cut", [this] { m_description->cut(); }},
        {"Copy", [this] { m_description->copy(); }},
        {"Paste", [this] { m_description->paste(); }},
        {"Clear", [this] { m_description->textCursor().removeSelectedText(); }},
        {"Select All", [this] { m_description->selectAll(); }},
    };
    for (const auto& [label, run] : entries) {
        if (QString::fromUtf8(label) == QStringLiteral("Select All")) edit->addSeparator();
        QAction* action = edit->addAction(QString::fromUtf8(label));
        connect(action, &QAction::triggered, this, run);
        m_editActions.append(action);
    }
    if (existing) {
        QMenu* tools = m_menuBar->addMenu(QStringLiteral("Tools"));
        m_deleteAction = tools->addAction(qText(text::kDeleteItem));
        connect(m_deleteAction, &QAction::triggered, this, [this] {
            m_delete = true;
            QDialog::accept();
        });
    }

    m_category = new CategoryComboBox(this);
    m_categories.setFilter(item.category);
    m_categories.fillSelectionList(*m_category, false);
    m_shownCategory = m_chosenCategory = m_category->selectedValue();
    connect(m_category, &CategoryComboBox::valueChosen, this, &PackingItemDialog::categoryChosen);

    m_shownText = QString::fromStdU16String(item.description);
    m_description->setPlainText(m_shownText);
    m_shownText = m_description->toPlainText();

    m_status = new QComboBox(this);
    if (mode == PackingMode::MyList) {
        m_status->addItems({qText(text::kAlreadyPacked), qText(text::kNotPacked)});
    } else {
        m_status->addItems({qText(text::kShowInMyList), qText(text::kDontShowInMyList)});
    }
    m_shownStatus = tickOf(item, mode) ? 0 : 1;
    m_status->setCurrentIndex(m_shownStatus);

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setContentsMargins(6, 4, 6, 0);
    form->setVerticalSpacing(2);
    QFont labelFont(QStringLiteral("Tahoma"));
    labelFont.setPointSizeF(font().pointSizeF());
    auto label = [&](const char16_t* caption, QWidget* buddy) {
        auto* l = new QLabel(qText(caption), this);
        l->setFont(labelFont);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(text::kCategoryLabel, m_category), m_category);
    form->addRow(label(text::kDescriptionLabel, m_description), m_description);
    form->addRow(label(text::kStatusLabel, m_status), m_status);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setMenuBar(m_menuBar);
    layout->addLayout(form, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(6, 0, 6, 0);
    buttonRow->addWidget(buttons);
    layout->addLayout(buttonRow);
    // The handheld's screen.
    setFixedSize(240, 294);

    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &PackingItemDialog::focusMoved);
    focusMoved();
    m_description->setFocus();
}

PackingItemDialog::~PackingItemDialog() {
    // The focus moves while the fields go: the dialog no longer follows it by then.
    disconnect(m_focusWatch);
    if (!m_restored) m_categories.setFilter(m_savedFilter);
}

QAction* PackingItemDialog::editAction(const QString& label) const {
    for (QAction* a : m_editActions) {
        if (a->text() == label) return a;
    }
    return nullptr;
}

void PackingItemDialog::focusMoved() {
    const bool onDescription = QApplication::focusWidget() == m_description;
    for (QAction* a : m_editActions) a->setEnabled(onDescription);
}

void PackingItemDialog::categoryChosen(uint32_t value) {
    if (value != kEditCategoriesId) {
        m_chosenCategory = value;
        return;
    }
    // Edit Categories... is no category: it edits them, then the list shows the category
    // chosen before (or its first entry, when that category was just removed).
    m_categories.editCategories();
    m_categories.setFilter(m_chosenCategory);
    m_categories.fillSelectionList(*m_category, false);
    m_chosenCategory = m_category->selectedValue();
}

void PackingItemDialog::accept() {
    const platform::RecordId category = m_category->selectedValue();
    const QString text = m_description->toPlainText();
    const int status = m_status->currentIndex();
    const bool categoryChanged = category != m_shownCategory && category != kEditCategoriesId;
    const bool textChanged = text != m_shownText;
    const bool statusChanged = status != m_shownStatus;
    if (!categoryChanged && !textChanged && !statusChanged) {
        m_changed = false;
        QDialog::accept();
        return;
    }
    if (text.trimmed().isEmpty()) {
        QMessageBox box(QMessageBox::Warning, qText(text::kMissingDataCaption),
                        qText(text::kEnterDescription), QMessageBox::Ok, this);
        box.exec();
        m_description->setFocus();
        return;
    }
    if (categoryChanged) m_item.category = category;
    if (textChanged) m_item.description = text.toStdU16String();
    if (statusChanged) {
        if (m_mode == PackingMode::MyList) {
            m_item.inMyList = true;
            m_item.packed = status == 0;
        } else {
            m_item.inMyList = status == 0;
        }
    }
    m_changed = true;
    QDialog::accept();
}

void PackingItemDialog::done(int result) {
    m_categories.setFilter(m_savedFilter);
    m_restored = true;
    QDialog::done(result);
}

}  // namespace tripora
