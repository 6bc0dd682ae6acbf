// The Measurements Converter tab: a category, an amount in one unit and the amount in
// another, shown at once and shortened to fit its field. The units and the arithmetic
// are MeasureConverter's, the result's text is resultText's; the view keeps only the
// three selections ("Type", "From", "To" under the Measurement key).
#pragma once

#include <optional>

#include "app/converters/MeasureConverter.h"
#include "app/core/CTriporaView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tripora {

class NumberEdit;

inline constexpr char16_t kMeasurementKey[] = u"Software\\Norvane\\Tripora\\Measurement";

class CConversionView final : public CTriporaView {
    Q_OBJECT
public:
    CConversionView(CTriporaDoc& doc, QWidget* parent);

    // The first showing: loads the units, fills the lists and applies the stored choices.
    void onInitialUpdate() override;

    QComboBox* categoryList() const { return m_category; }
    QComboBox* fromList() const { return m_from; }
    QComboBox* toList() const { return m_to; }
    NumberEdit* amountField() const { return m_amount; }
    QLineEdit* resultField() const { return m_result; }
    QPushButton* clearButton() const { return m_clear; }

    // Whether `text` fits the result field: its width in the field's font within the
    // field's text area less one pixel at each side.
    bool resultFits(const QString& text) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void categoryChosen(int category);
    void fillUnitLists(int category);
    void convert();
    void clear();

    std::optional<MeasureConverter> m_converter;
    bool m_loaded = false;
    QLabel* m_convertLabel;
    QComboBox* m_category;
    NumberEdit* m_amount;
    QComboBox* m_from;
    QLabel* m_isLabel;
    QLineEdit* m_result;
    QComboBox* m_to;
    QPushButton* m_clear;
};

}  // namespace tripora
