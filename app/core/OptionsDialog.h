// "Tripora Options": the temperature unit of the forecasts.
#pragma once

#include <QDialog>

#include "shared/OptionsSettings.h"

class QRadioButton;

namespace tripora {

class OptionsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent);

    QRadioButton* celsius() const { return m_celsius; }
    QRadioButton* fahrenheit() const { return m_fahrenheit; }

    void accept() override;

private:
    QRadioButton* m_celsius;
    QRadioButton* m_fahrenheit;
};

}  // namespace tripora
