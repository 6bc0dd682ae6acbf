// The Edit Categories dialog: a name field with "Add" and "Delete" and the list of the
// active categories. Adding a name that is in use selects its row; adding the name of a
// removed category brings that same record back; any other name becomes a new category.
// Deleting marks the category removed (its record stays, so items that name it are seen
// to have none). The dialog remembers whether it changed anything.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tripora {

class CategoryStore;
class KeyedList;

class EditCategoriesDialog : public QDialog {
    Q_OBJECT
public:
    // Lists the store's active categories in name order. The store stays open in its
    // caller while the dialog works on it.
    explicit EditCategoriesDialog(CategoryStore& store, QWidget* parent = nullptr);

    // Runs the dialog modally; whether any category was added, brought back or removed.
    static bool edit(CategoryStore& store, QWidget* parent = nullptr);

    bool modified() const { return m_modified; }

    QLineEdit* nameField() const { return m_name; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    KeyedList* list() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addCategory();
    void deleteCategory();
    void rowChosen(int row);

    CategoryStore& m_store;
    QLineEdit* m_name;
    QPushButton* m_add;
    QPushButton* m_delete;
    KeyedList* m_list;
    bool m_modified = false;
};

}  // namespace tripora
