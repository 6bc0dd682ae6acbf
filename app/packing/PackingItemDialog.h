// The item dialog of the packing list, for an existing item and for a new one: its
// category (the category store's list without "All Categories"), its description (several
// lines) and its status, whose two entries depend on the list: in My List "Already
// Packed" / "Not Packed", in the Full List Show in "My List" / Don't show in "My List".
// An Edit menu acts on the description while it has the focus; an existing item also
// gets Tools > "Delete Item", which closes the dialog at once (no question).
//
// While the dialog is open the category store's filter is the item's category (so its
// list shows that category); closing sets the filter back. "Edit Categories..." in the
// category list runs the Edit Categories dialog and keeps the category chosen before.
//
// OK with nothing changed closes without touching the item (changed() is false). OK
// with a change but a description that is empty or only blanks is refused with a
// message, and the dialog stays open. Otherwise the item takes the changes: the chosen
// category, the text exactly as typed, and the status (in My List it puts the item in My
// List and sets its packed mark; in the Full List it sets whether it is in My List).
#pragma once

#include <QDialog>

#include "app/packing/PackingItem.h"
#include "app/packing/PackingListRules.h"

class QAction;
class QComboBox;
class QMenuBar;
class QPlainTextEdit;

namespace tripora {

class CategoryComboBox;
class CategoryStore;

class PackingItemDialog final : public QDialog {
    Q_OBJECT
public:
    // The item stays the caller's and must outlive the dialog.
    PackingItemDialog(PackingItem& item, PackingMode mode, bool existing, CategoryStore& categories,
                      QWidget* parent = nullptr);
    ~PackingItemDialog() override;

    bool changed() const { return m_changed; }
    bool deleteRequested() const { return m_delete; }

    void accept() override;
    void done(int result) override;

    CategoryComboBox* categoryList() const { return m_category; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    QComboBox* statusList() const { return m_status; }
    QMenuBar* menuBar() const { return m_menuBar; }
    // The Edit menu's entries by their label ("Undo", "Redo", "Cut", "Copy", "Paste",
    // "Clear", "Select All"), and "Delete Item" (null for a new item).
    QAction* editAction(const QString& label) const;
    QAction* deleteAction() const { return m_deleteAction; }

private:
    void categoryChosen(uint32_t value);
    void focusMoved();

    PackingItem& m_item;
    PackingMode m_mode;
    CategoryStore& m_categories;
    platform::RecordId m_savedFilter;
    platform::RecordId m_shownCategory = 0;
    platform::RecordId m_chosenCategory = 0;
    QString m_shownText;
    int m_shownStatus = 0;
    bool m_changed = false;
    bool m_delete = false;
    bool m_restored = false;

    QMenuBar* m_menuBar;
    CategoryComboBox* m_category;
    QPlainTextEdit* m_description;
    QComboBox* m_status;
    QList<QAction*> m_editActions;
    QAction* m_deleteAction = nullptr;
    QMetaObject::Connection m_focusWatch;
};

}  // namespace tripora
