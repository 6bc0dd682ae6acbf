// "Edit Currencies": every currency with its rate against a chosen base ("Base:"), a
// "Find:" field that jumps to the first symbol beginning with what is typed, "New..."
// to add a currency and a tap on a row to open it in "Currency Details".
#pragma once

#include <QDialog>
#include <memory>

#include "shared/CurrencyStore.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tripora {

class EditCurrenciesDialog final : public QDialog {
    Q_OBJECT
public:
    // Opens with the base whose symbol is `baseSymbol` and rate `baseRate`.
    EditCurrenciesDialog(std::shared_ptr<platform::ObjectStore> store, const QString& baseSymbol,
                         double baseRate, QWidget* parent);

    QComboBox* baseList() const { return m_base; }
    QTreeWidget* list() const { return m_list; }
    QLineEdit* findField() const { return m_find; }
    QPushButton* newButton() const { return m_new; }

    // Opens "Currency Details" for the row's currency against the base (a tap on it).
    void openRow(QTreeWidgetItem* row);
    // Opens "Currency Details" for a new currency against the base.
    void newCurrency();

signals:
    void beeped();
    // "Currency Details" is open (tests drive it; it is modal).
    void detailsOpened(QDialog* details);

private:
    void fill(const QString& baseSymbol);
    void baseChosen(int index);
    void findChanged(const QString& text);
    void writeRow(QTreeWidgetItem* row, platform::RecordId id, const CurrencyRecord& currency);
    void beep();
    platform::RecordId baseId() const;

    std::shared_ptr<platform::ObjectStore> m_objects;
    CurrencyStore m_store;
    double m_baseRate;
    QComboBox* m_base;
    QTreeWidget* m_list;
    QLineEdit* m_find;
    QPushButton* m_ok;
    QPushButton* m_new;
};

}  // namespace tripora
