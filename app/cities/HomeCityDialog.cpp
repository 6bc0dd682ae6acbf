#include "app/cities/HomeCityDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/cities/CityStore.h"
#include "shared/ClocksSettings.h"
#include "shared/SettingsKey.h"
#include "shared/NotifyTodayItem.h"

namespace tripora {

HomeCityDialog::HomeCityDialog(CityStore& cities, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tripora"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please choose your Home city:"), this));
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &HomeCityDialog::accept);

    int preselect = -1;
    cities.forEach([&](platform::RecordId id, const CityRecord& city) {
        const QString name = QString::fromStdU16String(city.name);
        auto* item = new QListWidgetItem(name, m_list);
        item->setData(Qt::UserRole, static_cast<quint32>(id));
        if (preselect < 0 && name.startsWith(QStringLiteral("New York"), Qt::CaseInsensitive)) {
            preselect = m_list->count() - 1;
        }
    });
    if (preselect >= 0) {
        m_list->setCurrentRow(preselect);
        m_list->scrollToItem(m_list->currentItem(), QAbstractItemView::PositionAtCenter);
    }
}

platform::RecordId HomeCityDialog::chosen() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toUInt() : platform::kNoRecord;
}

void HomeCityDialog::accept() {
    if (const platform::RecordId id = chosen()) {
        SettingsKey(kClockCitiesKey).writeNumber(u"City1", static_cast<int32_t>(id));
        notifyTodayItem();
    }
    QDialog::accept();
}

}  // namespace tripora
