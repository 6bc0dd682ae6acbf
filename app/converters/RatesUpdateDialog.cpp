#include "app/converters/RatesUpdateDialog.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include "app/converters/CurrencyChoices.h"
#include "shared/SettingsKey.h"

namespace tripora {

RatesUpdateDialog::RatesUpdateDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Wireless Currency Update"));
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    setFixedSize(240, 150);
    auto* layout = new QVBoxLayout(this);
    auto* text =
        new QLabel(QStringLiteral("Update Tripora data using a wireless device. Make sure your device "
                                  "is connected to the Internet."),
                   this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* last = new QHBoxLayout;
    last->addWidget(new QLabel(QStringLiteral("Last Update: "), this));
    m_lastUpdate = new QLabel(lastUpdateText(readLastUpdate(), QLocale()), this);
    last->addWidget(m_lastUpdate, 1);
    layout->addLayout(last);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    m_updateNow = new QPushButton(QStringLiteral("Update Now"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_updateNow->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(m_updateNow);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_updateNow, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString RatesUpdateDialog::lastUpdateText(const std::optional<SystemTime>& last, const QLocale& locale) {
    if (!last || !last->isValid()) return QStringLiteral("Never");
    const QDate date(last->year, last->month, last->day);
    const QTime time(last->hour, last->minute);
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    return QStringLiteral("%1 %2").arg(locale.toString(date, QLocale::ShortFormat),
                                       locale.toString(time, timeFormat));
}

std::optional<SystemTime> RatesUpdateDialog::readLastUpdate() {
    uint8_t bytes[SystemTime::kSize] = {};
    uint32_t size = sizeof bytes;
    if (!SettingsKey(kCurrencyKey).readBytes(u"Last_Update", bytes, &size, nullptr) ||
        size != SystemTime::kSize)
        return std::nullopt;
    return SystemTime::fromBytes(bytes);
}

}  // namespace tripora
