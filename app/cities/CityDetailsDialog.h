// "City Details": one city's name, country, position in degrees and minutes with its
// hemispheres, and time zone. OK checks the fields, in a fixed order, and stores them into
// the caller's record (writing the record to TpCity is the caller's); OK with nothing
// changed closes as Cancel. A position whose fields and hemisphere were not edited is not
// written back, so a city never drifts by the degrees-and-minutes round trip. "Delete..."
// asks first and closes with kDeleteCityResult. Used by the city list and, for one city,
// by the clocks and the map.
#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

#include "shared/CityRecord.h"
#include "app/core/CTriporaDoc.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tripora {

class NumberEdit;

// The dialog's result when the user confirmed "Delete...".
inline constexpr int kDeleteCityResult = 33;

// What the user changed in the dialog.
struct CityChange {
    bool changed = false;      // any field or choice
    bool nameChanged = false;  // "Name:" was edited
    bool zoneChanged = false;  // another time zone was chosen
};

class CityDetailsDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `record` (an existing city) or empty fields with the sixth time zone, "East"
    // and "North" (a new city). The record stays the caller's and must outlive the
    // dialog; "Delete..." is there only when `offerDelete`.
    CityDetailsDialog(CityRecord& record, bool existing, bool offerDelete, QWidget* parent = nullptr);

    // Runs the dialog modally. Returns QDialog::Accepted (the record holds the new values),
    // QDialog::Rejected or kDeleteCityResult; `flags`, when given, receives the changes.
    static int editCity(CityRecord& record, bool existing, bool offerDelete, QWidget* parent = nullptr,
                        CityChange* flags = nullptr);

    bool existing() const { return m_existing; }
    bool deleteOffered() const { return m_offerDelete; }
    const CityChange& change() const { return m_change; }
    bool changed() const { return m_change.changed; }
    bool nameChanged() const { return m_change.nameChanged; }
    bool zoneChanged() const { return m_change.zoneChanged; }

    // "OK": checks the fields and stores them, or closes as Cancel when nothing changed.
    void accept() override;

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* countryField() const { return m_country; }
    NumberEdit* longitudeDegrees() const { return m_lonDegrees; }
    NumberEdit* longitudeMinutes() const { return m_lonMinutes; }
    QComboBox* eastWest() const { return m_eastWest; }
    NumberEdit* latitudeDegrees() const { return m_latDegrees; }
    NumberEdit* latitudeMinutes() const { return m_latMinutes; }
    QComboBox* northSouth() const { return m_northSouth; }
    QComboBox* timeZone() const { return m_timeZone; }
    QLineEdit* weatherCodeField() const { return m_weatherCode; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    void fillTimeZones();
    void showRecord();
    // The first check the fields fail, shown to the user; false when they all pass.
    bool refuseFields();
    void storeRecord();
    void confirmDelete();

    CityRecord& m_record;
    const bool m_existing;
    const bool m_offerDelete;
    CityChange m_change;
    // What the position fields and hemispheres showed on opening.
    QStringList m_longitudeShown;
    QStringList m_latitudeShown;

    QLineEdit* m_name;
    QLineEdit* m_country;
    NumberEdit* m_lonDegrees;
    NumberEdit* m_lonMinutes;
    QComboBox* m_eastWest;
    NumberEdit* m_latDegrees;
    NumberEdit* m_latMinutes;
    QComboBox* m_northSouth;
    QComboBox* m_timeZone;
    QLabel* m_weatherCodeLabel;
    QLineEdit* m_weatherCode;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_delete;
};

// The hint that tells the other views what City Details changed in city `id`.
CityHint cityHintFor(platform::RecordId id, const CityRecord& city, const CityChange& change);

class CityStore;

// One stored city edited in City Details (with "Delete...") and the outcome stored: the
// hint to send (kHintCityEdited or kHintCityDeleted) with what it says, or nothing when
// the city is gone, the user cancelled or the store refused. The caller sends the hint.
struct StoredCityChange {
    int hint = 0;
    CityHint city;
};
std::optional<StoredCityChange> editStoredCity(CityStore& cities, platform::RecordId id, QWidget* parent);

}  // namespace tripora
