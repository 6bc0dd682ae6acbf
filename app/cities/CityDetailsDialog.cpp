#include "app/cities/CityDetailsDialog.h"

#include "app/cities/CityStore.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/NumberEdit.h"
#include "app/core/TextTableReader.h"
#include "app/core/ZoneTable.h"
#include "app/widgets/QtText.h"
#include "app/resources/Text.h"

namespace tripora {

namespace {
// A new city starts on the sixth zone of the sorted list.
constexpr int kNewCityZoneEntry = 5;
// The hemisphere lists are sorted, so "East" and "North" are their first entries.
constexpr int kEastOrNorthEntry = 0;

constexpr int kMaxLongitudeDegrees = 180;
constexpr int kMaxLatitudeDegrees = 90;
constexpr int kMaxMinutes = 59;
constexpr int kDegreesLength = 2;
constexpr int kMinutesLength = 1;

constexpr int kMargin = 2;
constexpr int kSpacing = 4;
constexpr int kNumberWidth = 32;
// Characters a drop-down needs at least; longer zone names are cut off rather than widen
// the dialog beyond the screen.
constexpr int kMinimumComboCharacters = 5;

struct ZoneEntry {
    uint16_t index = 0;
    QString name;
};

// The zone table's entries sorted by name, as the drop-down list sorts them.
std::vector<ZoneEntry> sortedZoneEntries() {
    std::vector<ZoneEntry> zones;
    for (const auto& zone : zoneTable()) zones.push_back({zone.index, QString::fromStdU16String(zone.name)});
    std::stable_sort(zones.begin(), zones.end(), [](const ZoneEntry& a, const ZoneEntry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return zones;
}

// A degree or minute field's text read as a decimal integer; empty reads as 0.
int wholeNumber(const QLineEdit* field) { return fieldToInt(field->text().toStdU16String()); }

// What a position's degree and minute fields and its hemisphere hold, to tell whether the
// user edited them.
QStringList positionShown(const QLineEdit* degrees, const QLineEdit* minutes, const QComboBox* hemisphere) {
    return {degrees->text(), minutes->text(), QString::number(hemisphere->currentIndex())};
}

// Hundredths of a degree of a whole position, wide enough for any typed number.
int64_t hundredths(int degrees, int minutes) { return int64_t{degrees} * 100 + int64_t{minutes} * 100 / 60; }

// The number fields of a position: whole numbers without sign, up to the limit.
void configureWholeNumber(NumberEdit* field, int maxLength, int maxValue) {
    field->configure(0, 0, false, maxLength, maxValue);
    field->setFixedWidth(kNumberWidth);
}
}  // namespace

CityDetailsDialog::CityDetailsDialog(CityRecord& record, bool existing, bool offerDelete, QWidget* parent)
    : QDialog(parent),
      m_record(record),
      m_existing(existing),
      m_offerDelete(offerDelete),
      m_name(new QLineEdit(this)),
      m_country(new QLineEdit(this)),
      m_lonDegrees(new NumberEdit(this)),
      m_lonMinutes(new NumberEdit(this)),
      m_eastWest(new QComboBox(this)),
      m_latDegrees(new NumberEdit(this)),
      m_latMinutes(new NumberEdit(this)),
      m_northSouth(new QComboBox(this)),
      m_timeZone(new QComboBox(this)),
      m_weatherCodeLabel(new QLabel(qText(text::kWeatherCodeLabel), this)),
      m_weatherCode(new QLineEdit(this)),
      m_ok(new QPushButton(qText(text::kOk), this)),
      m_cancel(new QPushButton(qText(text::kCancel), this)),
      m_delete(new QPushButton(qText(text::kDeleteEllipsis), this)) {
    setWindowTitle(qText(text::kCityDetailsCaption));

    configureWholeNumber(m_lonDegrees, kDegreesLength, kMaxLongitudeDegrees);
    configureWholeNumber(m_lonMinutes, kMinutesLength, kMaxMinutes);
    configureWholeNumber(m_latDegrees, kDegreesLength, kMaxLatitudeDegrees);
    configureWholeNumber(m_latMinutes, kMinutesLength, kMaxMinutes);
    m_eastWest->addItems({qText(text::kEast), qText(text::kWest)});
    m_northSouth->addItems({qText(text::kNorth), qText(text::kSouth)});
    for (QComboBox* combo : {m_eastWest, m_northSouth, m_timeZone}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(kMinimumComboCharacters);
    }

    // Laid out for the 240-pixel-wide screen: a label, then the fields of its line.
    auto* fields = new QGridLayout;
    fields->setSpacing(kSpacing);
    const auto addLine = [&](int line, const char16_t* label) {
        fields->addWidget(new QLabel(qText(label), this), line, 0);
    };
    addLine(0, text::kCityNameLabel);
    fields->addWidget(m_name, 0, 1, 1, 3);
    addLine(1, text::kCountryLabel);
    fields->addWidget(m_country, 1, 1, 1, 3);
    addLine(2, text::kLongitudeLabel);
    fields->addWidget(m_lonDegrees, 2, 1);
    fields->addWidget(m_lonMinutes, 2, 2);
    fields->addWidget(m_eastWest, 2, 3);
    addLine(3, text::kLatitudeLabel);
    fields->addWidget(m_latDegrees, 3, 1);
    fields->addWidget(m_latMinutes, 3, 2);
    fields->addWidget(m_northSouth, 3, 3);
    addLine(4, text::kTimeZoneLabel);
    fields->addWidget(m_timeZone, 4, 1, 1, 3);
    fields->addWidget(m_weatherCodeLabel, 5, 0);
    fields->addWidget(m_weatherCode, 5, 1, 1, 3);
    fields->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_ok, m_cancel, m_delete}) {
        // The three share the width of the screen, however wide the style would make them.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The weather code is the feed's business: shown to nobody and never read back.
    m_weatherCodeLabel->setVisible(false);
    m_weatherCode->setVisible(false);
    m_delete->setVisible(m_offerDelete);
    m_ok->setDefault(true);
    m_cancel->setAutoDefault(false);
    m_delete->setAutoDefault(false);

    fillTimeZones();
    showRecord();
    m_longitudeShown = positionShown(m_lonDegrees, m_lonMinutes, m_eastWest);
    m_latitudeShown = positionShown(m_latDegrees, m_latMinutes, m_northSouth);

    // What the fields showed on opening is no change; only what the user does from here.
    m_change = {};
    connect(m_name, &QLineEdit::textChanged, this, [this] {
        m_change.changed = true;
        m_change.nameChanged = true;
    });
    connect(m_timeZone, &QComboBox::currentIndexChanged, this, [this] {
        m_change.changed = true;
        m_change.zoneChanged = true;
    });
    const auto otherChange = [this] { m_change.changed = true; };
    for (QLineEdit* field : {static_cast<QLineEdit*>(m_country), static_cast<QLineEdit*>(m_lonDegrees),
                             static_cast<QLineEdit*>(m_lonMinutes), static_cast<QLineEdit*>(m_latDegrees),
                             static_cast<QLineEdit*>(m_latMinutes)}) {
        connect(field, &QLineEdit::textChanged, this, otherChange);
    }
    connect(m_eastWest, &QComboBox::currentIndexChanged, this, otherChange);
    connect(m_northSouth, &QComboBox::currentIndexChanged, this, otherChange);

    connect(m_ok, &QPushButton::clicked, this, &CityDetailsDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CityDetailsDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &CityDetailsDialog::confirmDelete);
}

int CityDetailsDialog::editCity(CityRecord& record, bool existing, bool offerDelete, QWidget* parent,
                                CityChange* flags) {
    CityDetailsDialog dialog(record, existing, offerDelete, parent);
    const int result = dialog.exec();
    if (flags) *flags = dialog.change();
    return result;
}

CityHint cityHintFor(platform::RecordId id, const CityRecord& city, const CityChange& change) {
    CityHint hint;
    hint.recordId = id;
    hint.timeZoneIndex = city.timeZoneIndex;
    hint.name = city.name;
    hint.mapX = city.mapX();
    hint.mapY = city.mapY();
    hint.nameChanged = change.nameChanged;
    hint.zoneChanged = change.zoneChanged;
    return hint;
}

std::optional<StoredCityChange> editStoredCity(CityStore& cities, platform::RecordId id, QWidget* parent) {
    std::optional<CityRecord> city = cities.read(id);
    if (!city) return std::nullopt;
    CityChange change;
    const int result = CityDetailsDialog::editCity(*city, true, true, parent, &change);
    if (result == QDialog::Accepted) {
        if (!cities.update(id, *city)) return std::nullopt;
        return StoredCityChange{kHintCityEdited, cityHintFor(id, *city, change)};
    }
    if (result == kDeleteCityResult) {
        // The city's forecast record stays in TpWeather.
        if (!cities.remove(id)) return std::nullopt;
        CityHint hint;
        hint.recordId = id;
        return StoredCityChange{kHintCityDeleted, hint};
    }
    return std::nullopt;
}

void CityDetailsDialog::fillTimeZones() {
    for (const ZoneEntry& zone : sortedZoneEntries()) m_timeZone->addItem(zone.name, zone.index);
}

void CityDetailsDialog::showRecord() {
    if (!m_existing) {
        m_timeZone->setCurrentIndex(kNewCityZoneEntry);
        m_eastWest->setCurrentIndex(kEastOrNorthEntry);
        m_northSouth->setCurrentIndex(kEastOrNorthEntry);
        return;
    }
    m_name->setText(QString::fromStdU16String(m_record.name));
    m_country->setText(QString::fromStdU16String(m_record.country));
    m_weatherCode->setText(QString::fromStdU16String(m_record.weatherCode));
    m_eastWest->setCurrentIndex(m_record.isEast() ? 0 : 1);
    m_northSouth->setCurrentIndex(m_record.isNorth() ? 0 : 1);
    // Whole numbers as "%d": a city on the equator shows 0, not an empty field.
    m_lonDegrees->setText(QString::number(CityRecord::wholeDegrees(m_record.longitude)));
    m_lonMinutes->setText(QString::number(CityRecord::minutes(m_record.longitude)));
    m_latDegrees->setText(QString::number(CityRecord::wholeDegrees(m_record.latitude)));
    m_latMinutes->setText(QString::number(CityRecord::minutes(m_record.latitude)));
    m_timeZone->setCurrentIndex(m_timeZone->findData(m_record.timeZoneIndex));
}

bool CityDetailsDialog::refuseFields() {
    const int lonDegrees = wholeNumber(m_lonDegrees);
    const int lonMinutes = wholeNumber(m_lonMinutes);
    const int latDegrees = wholeNumber(m_latDegrees);
    const int latMinutes = wholeNumber(m_latMinutes);
    const struct {
        bool fails;
        const char16_t* message;
        const char16_t* caption;
    } checks[] = {
        {m_name->text().isEmpty(), text::kEnterCityName, text::kMissingDataCaption},
        {m_country->text().isEmpty(), text::kEnterCountry, text::kOoopsCaption},
        {m_lonDegrees->text().isEmpty() && m_lonMinutes->text().isEmpty(), text::kEnterLongitude,
         text::kOoopsCaption},
        {m_latDegrees->text().isEmpty() && m_latMinutes->text().isEmpty(), text::kEnterLatitude,
         text::kOoopsCaption},
        {lonDegrees < 0 || lonDegrees > kMaxLongitudeDegrees, text::kInvalidLongitude, text::kOoopsCaption},
        {lonMinutes < 0 || lonMinutes > kMaxMinutes, text::kInvalidLongitudeMinute, text::kOoopsCaption},
        // Degrees and minutes within their own limits can still lie beyond the date line.
        {hundredths(lonDegrees, lonMinutes) > kMaxLongitudeDegrees * 100, text::kInvalidLongitude,
         text::kOoopsCaption},
        {latDegrees < 0 || latDegrees > kMaxLatitudeDegrees, text::kInvalidLatitude, text::kOoopsCaption},
        {latMinutes < 0 || latMinutes > kMaxMinutes, text::kInvalidLatitudeMinute, text::kOoopsCaption},
        {hundredths(latDegrees, latMinutes) > kMaxLatitudeDegrees * 100, text::kInvalidLatitude,
         text::kOoopsCaption},
    };
    for (const auto& check : checks) {
        if (!check.fails) continue;
        QMessageBox box(QMessageBox::Warning, qText(check.caption), qText(check.message), QMessageBox::Ok,
                        this);
        box.exec();
        return true;
    }
    return false;
}

void CityDetailsDialog::storeRecord() {
    // A zone the table does not list stays the city's own.
    if (m_timeZone->currentIndex() >= 0) {
        m_record.timeZoneIndex = static_cast<uint16_t>(m_timeZone->currentData().toUInt());
    }
    m_record.name = m_name->text().toStdU16String();
    m_record.country = m_country->text().toStdU16String();
    if (!m_existing) m_record.weatherCode = text::kNoWeatherCode;
    // A position is written back only when its fields or its hemisphere changed: the
    // degrees-and-minutes round trip can lower a stored position by a hundredth, and a
    // city nobody moved must not drift.
    if (!m_existing || positionShown(m_lonDegrees, m_lonMinutes, m_eastWest) != m_longitudeShown) {
        m_record.longitude = CityRecord::fromDegrees(wholeNumber(m_lonDegrees), wholeNumber(m_lonMinutes),
                                                     m_eastWest->currentIndex() == kEastOrNorthEntry);
    }
    if (!m_existing || positionShown(m_latDegrees, m_latMinutes, m_northSouth) != m_latitudeShown) {
        m_record.latitude = CityRecord::fromDegrees(wholeNumber(m_latDegrees), wholeNumber(m_latMinutes),
                                                    m_northSouth->currentIndex() == kEastOrNorthEntry);
    }
    m_record.computeMapPosition();
}

void CityDetailsDialog::accept() {
    if (!m_change.changed) {
        reject();
        return;
    }
    if (refuseFields()) return;
    storeRecord();
    QDialog::accept();
}

void CityDetailsDialog::confirmDelete() {
    QMessageBox box(QMessageBox::Question, qText(text::kDeleteCityCaption), qText(text::kDeleteSelectedCity),
                    QMessageBox::Yes | QMessageBox::No, this);
    if (box.exec() == QMessageBox::Yes) done(kDeleteCityResult);
}

}  // namespace tripora
