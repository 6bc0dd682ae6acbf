// The Currency Converter tab: three currency columns by up to three lines of amounts,
// a totals row and a rate line for one unit of a base column's currency. Typing in a
// field converts its line into the other columns. The arithmetic is CurrencyConverter's,
// the stored choices CurrencyChoices'; the view reads TpCurrency and shows rates the
// user or another process changes (its store handle's change notice, polled).
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "app/converters/CurrencyConverter.h"
#include "app/core/CTriporaView.h"
#include "shared/CurrencyStore.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;

namespace tripora {

class NumberEdit;

class CCurrencyView final : public CTriporaView {
    Q_OBJECT
public:
    static constexpr int kColumns = CurrencyConverter::kColumns;
    static constexpr int kLines = CurrencyConverter::kLines;

    CCurrencyView(CTriporaDoc& doc, QWidget* parent);
    ~CCurrencyView() override;

    void onActivate(bool active) override;
    bool onCommand(int commandId) override;
    int64_t onMessage(uint32_t msg, uint64_t wparam, int64_t lparam) override;

    QPushButton* header(int column) const { return m_headers[column]; }
    QListWidget* currencyList() const { return m_list; }
    NumberEdit* field(int column, int line) const { return m_fields[line][column]; }
    NumberEdit* total(int column) const { return m_totals[column]; }
    QToolButton* removeLineButton() const { return m_removeLine; }
    QToolButton* addLineButton() const { return m_addLine; }
    QComboBox* baseList() const { return m_base; }
    QPushButton* rateButton(int slot) const { return m_rateButtons[slot]; }
    QLabel* rateSymbol(int slot) const { return m_rateSymbols[slot]; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* updateButton() const { return m_update; }
    int linesShown() const { return m_linesShown; }
    platform::RecordId columnCurrency(int column) const { return m_ids[column]; }

    // Opens the currency list for the column, with its currency selected.
    void openCurrencyList(int column);
    void closeCurrencyList();
    // Runs "Get Updated Rates...": the "Wireless Currency Update" dialog, then the update.
    void getUpdatedRates();
    // Opens "Edit Currencies" with the base currency; afterwards reloads.
    void editCurrencies();
    // Opens "Currency Details" for a rate slot's currency against the base; afterwards reloads.
    void editRate(int slot);
    // Looks at once whether another process changed TpCurrency (the view also looks on
    // a timer while it shows); true when it did.
    bool checkForChanges();

signals:
    // A message box is about to show (tests read it; the box is modal).
    void messageShown(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void firstActivation();
    void fillCurrencyList();
    void loadColumnsAndRefresh(bool clearAmounts);
    void applyBase(int base);
    void convertFrom(int column, int line);
    void showAmounts();
    void setColumnCurrency(platform::RecordId id);
    void removeLine();
    void addLine();
    void clearAll();
    void updateLineVisibility();
    void reloadChangedRates();
    void message(const QString& text);
    int slotColumn(int slot) const;

    CurrencyStore m_store;
    CurrencyConverter m_converter;
    std::array<platform::RecordId, kColumns> m_ids{};
    int m_linesShown = 2;
    int m_listColumn = 0;
    bool m_converting = false;
    bool m_activated = false;
    uint64_t m_seenChange = 0;

    std::array<QPushButton*, kColumns> m_headers{};
    QListWidget* m_list;
    std::array<std::array<NumberEdit*, kColumns>, kLines> m_fields{};
    std::array<NumberEdit*, kColumns> m_totals{};
    QToolButton* m_removeLine;
    QToolButton* m_addLine;
    QComboBox* m_base;
    QLabel* m_equals;
    std::array<QPushButton*, 2> m_rateButtons{};
    std::array<QLabel*, 2> m_rateSymbols{};
    QPushButton* m_clear;
    QPushButton* m_update;
    QTimer* m_changeTimer;
};

}  // namespace tripora
