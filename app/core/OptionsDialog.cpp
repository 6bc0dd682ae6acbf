#include "app/core/OptionsDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shared/SettingsKey.h"

namespace tripora {

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tripora Options"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("For Forecast,"), this));
    layout->addWidget(new QLabel(QStringLiteral("Show Temperatures As:"), this));
    m_celsius = new QRadioButton(QStringLiteral("\u00b0C"), this);
    m_fahrenheit = new QRadioButton(QStringLiteral("\u00b0F"), this);
    layout->addWidget(m_celsius);
    layout->addWidget(m_fahrenheit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);

    int32_t unit = 1;
    SettingsKey(kOptionsKey).readNumber(u"Temperature", &unit, 1);
    (unit == 0 ? m_celsius : m_fahrenheit)->setChecked(true);
}

void OptionsDialog::accept() {
    SettingsKey(kOptionsKey).writeNumber(u"Temperature", m_celsius->isChecked() ? 0 : 1);
    QDialog::accept();
}

}  // namespace tripora
