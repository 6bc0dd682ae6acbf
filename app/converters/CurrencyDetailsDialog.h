// "Currency Details": one currency's symbol, name and rate against a reference
// currency (one unit of the reference is the shown number of units of the currency).
// OK writes the store (CurrencyEdit); "Delete..." (offered when opened from the
// currency list) asks, and ends with kDeleteResult so that the caller deletes it.
#pragma once

#include <QDialog>
#include <memory>

#include "shared/CurrencyStore.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tripora {

class NumberEdit;

class CurrencyDetailsDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Mode { New, Existing, ExistingFromList };
    static constexpr int kDeleteResult = 33;

    // `a` is the edited currency (ignored for a new one), `reference` the currency its
    // rate is shown against.
    CurrencyDetailsDialog(std::shared_ptr<platform::ObjectStore> store, platform::RecordId a,
                          platform::RecordId reference, Mode mode, QWidget* parent);

    // The currency OK added (Mode::New), 0 before.
    platform::RecordId added() const { return m_added; }

    QLineEdit* symbolField() const { return m_symbol; }
    QLineEdit* nameField() const { return m_name; }
    QComboBox* referenceList() const { return m_reference; }
    NumberEdit* rateField() const { return m_rate; }
    QLabel* rateSymbol() const { return m_rateSymbol; }
    QLabel* euroNote() const { return m_euroNote; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* deleteButton() const { return m_delete; }

    void accept() override;

signals:
    // A message box is about to show (tests read it; the box is modal).
    void messageShown(const QString& caption, const QString& text);
    void beeped();

private:
    void referenceChosen(int index);
    void showRate();
    void askDelete();

    CurrencyStore m_store;
    platform::RecordId m_a;
    platform::RecordId m_b;
    Mode m_mode;
    int m_previous = -1;
    platform::RecordId m_added = platform::kNoRecord;

    QLineEdit* m_symbol;
    QLineEdit* m_name;
    QComboBox* m_reference;
    NumberEdit* m_rate;
    QLabel* m_rateSymbol;
    QLabel* m_euroNote;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_delete;
};

}  // namespace tripora
