#include "app/cities/CityListDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/cities/CityDetailsDialog.h"
#include "app/core/CTriporaDoc.h"
#include "app/widgets/KeyedList.h"
#include "app/widgets/QtText.h"
#include "app/resources/Text.h"
#include "platform/time/DeviceClock.h"
#include "platform/time/TimeZoneService.h"
#include "shared/SystemTime.h"

namespace tripora {

namespace {
constexpr int kCityWidth = 120;
constexpr int kGmtWidth = 40;
constexpr int kDstWidth = 65;
constexpr int kMargin = 2;
constexpr int kSpacing = 4;

}  // namespace

// The zone's standard offset from UTC in whole hours ("%d" of the bias negated and
// divided by 60, truncated: New Delhi's -330 minutes show 5) and whether it keeps
// daylight saving time, by the rule for the device's current year. A zone the service
// cannot give shows 0 and "N/A".
CityListDialog::ZoneColumns CityListDialog::zoneColumns(uint16_t zoneIndex, int year) {
    const auto rule = platform::TimeZoneService::system().rule(zoneIndex, year);
    const int32_t bias = rule ? rule->baseBias : 0;
    const bool daylight = rule && rule->observesDaylight;
    return {QString::number(-bias / 60),
            qText(daylight ? text::kDaylightSupported : text::kDaylightNotApplicable)};
}

namespace {

}  // namespace

CityListDialog::CityListDialog(CTriporaDoc& doc, DocumentView* sender, QWidget* parent)
    : QDialog(parent),
      m_doc(doc),
      m_sender(sender),
      m_year(SystemTime::fromSeconds(platform::DeviceClock::forDevice().localSeconds()).year),
      m_cities(doc.store()),
      m_list(new KeyedList(this)),
      m_done(new QPushButton(qText(text::kDone), this)),
      m_new(new QPushButton(qText(text::kNew), this)) {
    setWindowTitle(qText(text::kEditCitiesCaption));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_done);
    buttons->addWidget(m_new);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    m_done->setAutoDefault(false);
    m_new->setAutoDefault(false);

    m_list->addColumn(qText(text::kCityColumn), kCityWidth);
    m_list->addColumn(qText(text::kGmtColumn), kGmtWidth);
    m_list->addColumn(qText(text::kDstColumn), kDstWidth);
    // Whatever column the user sorts by, names go in alphabetical order and offsets in
    // numeric order (-10 before -3, 5 before 10).
    m_list->setColumnOrder(kCityColumn, report::caseInsensitiveBefore);
    m_list->setColumnOrder(kGmtColumn, report::numberBefore);

    m_cities.forEach([this](platform::RecordId id, const CityRecord& city) { addRow(id, city); });
    m_list->sortBy(kCityColumn, true);

    // A tap on a row edits its city; moving the selection with the keys does not.
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { editRow(m_list->indexOfTopLevelItem(item)); });
    connect(m_new, &QPushButton::clicked, this, &CityListDialog::addCity);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
}

void CityListDialog::run(CTriporaDoc& doc, DocumentView* sender, QWidget* parent) {
    CityListDialog dialog(doc, sender, parent);
    dialog.exec();
}

int CityListDialog::addRow(platform::RecordId id, const CityRecord& city) {
    const int row = m_list->insertRow(m_list->rowCount(), QString::fromStdU16String(city.name), id);
    if (row >= 0) showRow(row, city);
    return row;
}

void CityListDialog::showRow(int row, const CityRecord& city) {
    // A few dozen zones serve all the cities: each zone's columns are worked out once.
    auto known = m_zoneColumns.find(city.timeZoneIndex);
    if (known == m_zoneColumns.end()) {
        known = m_zoneColumns.emplace(city.timeZoneIndex, zoneColumns(city.timeZoneIndex, m_year)).first;
    }
    const ZoneColumns& zone = known->second;
    m_list->setCellText(row, kCityColumn, QString::fromStdU16String(city.name));
    m_list->setCellText(row, kGmtColumn, zone.gmt);
    m_list->setCellText(row, kDstColumn, zone.dst);
}

void CityListDialog::editRow(int row) {
    if (row < 0) return;
    const platform::RecordId id = m_list->valueOfRow(row);
    const auto stored = editStoredCity(m_cities, id, this);
    if (!stored) return;
    if (stored->hint == kHintCityEdited) {
        if (const auto city = m_cities.read(id)) showRow(row, *city);
    } else {
        m_list->deleteRow(row);
    }
    m_doc.updateAllViews(m_sender, stored->hint, &stored->city);
}

void CityListDialog::addCity() {
    CityRecord city;
    CityChange change;
    if (CityDetailsDialog::editCity(city, false, false, this, &change) != QDialog::Accepted) return;
    const platform::RecordId id = m_cities.add(city);
    if (id == platform::kNoRecord) return;
    addRow(id, city);
    m_list->sortBy(kCityColumn, true);
    const CityHint hint = cityHintFor(id, city, change);
    m_doc.updateAllViews(m_sender, kHintCityAdded, &hint);
}

}  // namespace tripora
