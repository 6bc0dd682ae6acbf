#include "app/cities/CityDetailsDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/cities/CityStore.h"
#include "app/core/CTriporaDoc.h"
#include "app/widgets/NumberEdit.h"
#include "app/widgets/QtTestPrinters.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

// What a message box said; empty when none was shown.
struct Shown {
    QString text;
    QString caption;
    QMessageBox::StandardButtons buttons;
};

// Answers the message box that `action` brings up, if any, with `answer` (closing it
// when no answer is given), and tells what it said.
Shown answerMessageBox(const std::function<void()>& action,
                       QMessageBox::StandardButton answer = QMessageBox::NoButton) {
    Shown shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = {box->text(), box->windowTitle(), box->standardButtons()};
        if (answer == QMessageBox::NoButton) {
            box->close();
        } else {
            box->button(answer)->click();
        }
    });
    action();
    QCoreApplication::processEvents();  // the answer goes unused when no box came up
    return shown;
}

QStringList comboTexts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
}

class CityDetailsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(doc.onNewDocument()); }

    CityRecord city(std::u16string_view name) {
        CityStore cities(doc.store());
        const auto record = cities.read(cities.findByName(name));
        EXPECT_TRUE(record.has_value());
        return record.value_or(CityRecord{});
    }
    CityDetailsDialog& open(bool existing, bool offerDelete) {
        dialog = std::make_unique<CityDetailsDialog>(record, existing, offerDelete);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return *dialog;
    }
    // Types the six texts of a new city (the texts as given, whatever the fields allow).
    void fill(const char* name, const char* country, const char* lonDegrees, const char* lonMinutes,
              const char* latDegrees, const char* latMinutes) {
        dialog->nameField()->setText(name);
        dialog->countryField()->setText(country);
        dialog->longitudeDegrees()->setText(lonDegrees);
        dialog->longitudeMinutes()->setText(lonMinutes);
        dialog->latitudeDegrees()->setText(latDegrees);
        dialog->latitudeMinutes()->setText(latMinutes);
    }
    Shown pressOk() {
        return answerMessageBox([this] { QTest::mouseClick(dialog->okButton(), Qt::LeftButton); });
    }

    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    CityRecord record;
    std::unique_ptr<CityDetailsDialog> dialog;
};

TEST_F(CityDetailsDialogTest, AnExistingCityShowsItsFields) {
    const struct {
        std::u16string_view name;
        QString lonDegrees, lonMinutes, eastWest, latDegrees, latMinutes, northSouth;
        uint16_t zone;
    } cases[] = {
        {u"New York NY", "73", "57", "West", "40", "46", "North", 35},
        {u"London", "0", "0", "East", "51", "28", "North", 85},  // zero shows as 0, not as an empty field
        {u"Buenos Aires", "58", "22", "West", "34", "36", "South", 70},
        {u"Sydney", "151", "12", "East", "33", "52", "South", 255},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromStdU16String(std::u16string(c.name));
        const std::string label = name.toStdString();
        record = city(c.name);
        open(true, true);
        EXPECT_EQ(dialog->windowTitle(), "City Details");
        EXPECT_EQ(dialog->nameField()->text(), name);
        EXPECT_EQ(dialog->countryField()->text(), QString::fromStdU16String(record.country)) << label;
        EXPECT_EQ(dialog->longitudeDegrees()->text(), c.lonDegrees) << label;
        EXPECT_EQ(dialog->longitudeMinutes()->text(), c.lonMinutes) << label;
        EXPECT_EQ(dialog->eastWest()->currentText(), c.eastWest) << label;
        EXPECT_EQ(dialog->latitudeDegrees()->text(), c.latDegrees) << label;
        EXPECT_EQ(dialog->latitudeMinutes()->text(), c.latMinutes) << label;
        EXPECT_EQ(dialog->northSouth()->currentText(), c.northSouth) << label;
        EXPECT_EQ(dialog->timeZone()->currentData().toUInt(), c.zone) << label;
        EXPECT_EQ(dialog->weatherCodeField()->text(), QString::fromStdU16String(record.weatherCode)) << label;
        EXPECT_TRUE(dialog->weatherCodeField()->isHidden());
        EXPECT_FALSE(dialog->deleteButton()->isHidden());
        EXPECT_FALSE(dialog->changed()) << label;
    }
}

TEST_F(CityDetailsDialogTest, ANewCityStartsEmptyOnTheSixthZone) {
    open(false, false);
    for (QLineEdit* field :
         {dialog->nameField(), dialog->countryField(), static_cast<QLineEdit*>(dialog->longitudeDegrees()),
          static_cast<QLineEdit*>(dialog->longitudeMinutes()),
          static_cast<QLineEdit*>(dialog->latitudeDegrees()),
          static_cast<QLineEdit*>(dialog->latitudeMinutes())}) {
        EXPECT_EQ(field->text(), "");
    }
    EXPECT_EQ(comboTexts(dialog->eastWest()), (QStringList{"East", "West"}));
    EXPECT_EQ(comboTexts(dialog->northSouth()), (QStringList{"North", "South"}));
    EXPECT_EQ(dialog->eastWest()->currentText(), "East");
    EXPECT_EQ(dialog->northSouth()->currentText(), "North");
    EXPECT_TRUE(dialog->deleteButton()->isHidden());

    // The zone table's 74 names, sorted, each carrying its index.
    const QComboBox* zones = dialog->timeZone();
    ASSERT_EQ(zones->count(), 74);
    for (int i = 1; i < zones->count(); ++i) {
        EXPECT_LE(zones->itemText(i - 1).compare(zones->itemText(i), Qt::CaseInsensitive), 0) << i;
    }
    EXPECT_EQ(zones->itemData(zones->findText("GMT+05:30 New Delhi")).toUInt(), 190u);
    EXPECT_EQ(zones->itemData(zones->findText("GMT-12 Kwajalein")).toUInt(), 0u);
    EXPECT_EQ(zones->itemText(0), "GMT Casablanca");
    EXPECT_EQ(zones->currentIndex(), 5);
    EXPECT_EQ(zones->currentText(), "GMT+01 W Cent Africa");
    EXPECT_EQ(zones->currentData().toUInt(), 113u);
}

TEST_F(CityDetailsDialogTest, TheNumberFieldsTakeWholeNumbersUpToTheirLimits) {
    open(false, false);
    const struct {
        NumberEdit* field;
        const char* typed;
        QString shown;
    } cases[] = {
        {dialog->longitudeDegrees(), "180", "180"},
        // While typing, a field reads only as many digits as its length parameter (2 for
        // degrees, 1 for minutes), so the limit stops 91 but not 181 or 60: OK checks those.
        {dialog->longitudeDegrees(), "181", "181"},
        {dialog->latitudeDegrees(), "91", "9"},
        {dialog->latitudeDegrees(), "100", "100"},
        {dialog->longitudeMinutes(), "60", "60"},
        {dialog->longitudeDegrees(), "1800", "180"},  // one digit beyond the length parameter at most
        {dialog->latitudeMinutes(), "599", "59"},
        {dialog->latitudeDegrees(), "-5", "5"},     // no sign
        {dialog->longitudeDegrees(), "1.5", "15"},  // no point
    };
    for (const auto& c : cases) {
        c.field->clear();
        QTest::keyClicks(c.field, c.typed);
        EXPECT_EQ(c.field->text(), c.shown) << c.typed;
    }
}

TEST_F(CityDetailsDialogTest, OkChecksTheFieldsInOrder) {
    const struct {
        const char* fields[6];  // name, country, longitude degrees and minutes, latitude degrees and minutes
        QString message;        // empty: accepted
        QString caption;
    } cases[] = {
        {{"", "", "", "", "", ""}, "You must enter the city name!", "Missing Data"},
        {{"", "Norway", "10", "0", "59", "0"}, "You must enter the city name!", "Missing Data"},
        {{"Oslo", "", "", "", "", ""}, "Please write the name of the country", "Ooops"},
        {{"Oslo", "Norway", "", "", "", ""}, "Please write longitude", "Ooops"},
        {{"Oslo", "Norway", "", "", "59", "0"}, "Please write longitude", "Ooops"},
        {{"Oslo", "Norway", "10", "", "", ""}, "Please write latitude", "Ooops"},
        {{"Oslo", "Norway", "181", "60", "91", "60"},
         "Invalid longitude please insert a number between 0°-180°",
         "Ooops"},
        {{"Oslo", "Norway", "-1", "0", "0", "0"},
         "Invalid longitude please insert a number between 0°-180°",
         "Ooops"},
        {{"Oslo", "Norway", "180", "60", "91", "60"},
         "Invalid longitude minute please insert a number between 0'-59'",
         "Ooops"},
        {{"Oslo", "Norway", "179", "59", "91", "60"},
         "Invalid Latitude please insert a number between 0°-90°",
         "Ooops"},
        {{"Oslo", "Norway", "179", "59", "90", "60"},
         "Invalid Latitude minute please insert a number between 0'-59'",
         "Ooops"},
        // Degrees and minutes each within their limits, the whole beyond the date line or a pole.
        {{"Oslo", "Norway", "180", "59", "90", "59"},
         "Invalid longitude please insert a number between 0°-180°",
         "Ooops"},
        {{"Oslo", "Norway", "180", "1", "0", "0"},
         "Invalid longitude please insert a number between 0°-180°",
         "Ooops"},
        {{"Oslo", "Norway", "179", "59", "90", "59"},
         "Invalid Latitude please insert a number between 0°-90°",
         "Ooops"},
        {{"Oslo", "Norway", "0", "0", "90", "1"},
         "Invalid Latitude please insert a number between 0°-90°",
         "Ooops"},
        {{"Oslo", "Norway", "0", "0", "0", "-1"},
         "Invalid Latitude minute please insert a number between 0'-59'",
         "Ooops"},
        {{"Oslo", "Norway", "180", "0", "90", "0"}, "", ""},
        {{"Oslo", "Norway", "179", "59", "89", "59"}, "", ""},
        {{"Oslo", "Norway", "", "30", "", "5"}, "", ""},  // minutes alone are a position
    };
    for (const auto& c : cases) {
        record = CityRecord{};
        open(false, false);
        fill(c.fields[0], c.fields[1], c.fields[2], c.fields[3], c.fields[4], c.fields[5]);
        dialog->northSouth()->setCurrentIndex(1);  // a change even where every field stays empty
        const Shown shown = pressOk();
        const std::string which = std::string(c.fields[0]) + "|" + c.fields[1] + "|" + c.fields[2] + "|" +
                                  c.fields[3] + "|" + c.fields[4] + "|" + c.fields[5];
        EXPECT_EQ(shown.text, c.message) << which;
        EXPECT_EQ(shown.caption, c.caption) << which;
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialog->result(), QDialog::Accepted) << which;
            EXPECT_FALSE(dialog->isVisible()) << which;
        } else {
            EXPECT_EQ(shown.buttons, QMessageBox::Ok) << which;
            EXPECT_TRUE(dialog->isVisible()) << which;  // still open, the fields as typed
            EXPECT_EQ(dialog->longitudeDegrees()->text(), c.fields[2]) << which;
            EXPECT_TRUE(record.name.empty()) << which;
        }
    }
}

TEST_F(CityDetailsDialogTest, OkStoresThePositionZoneAndNames) {
    const struct {
        const char* fields[6];
        bool west, south;
        int16_t longitude, latitude, mapX, mapY;
    } cases[] = {
        {{"Edge", "Pacific", "180", "0", "0", "0"}, true, false, -18000, 0, 0, 66},
        {{"Greenwich Park", "UK", "", "30", "", "5"}, false, true, 50, -8, 120, 66},  // degrees empty: 0
        {{"Boston MA", "USA", "71", "3", "42", "21"}, true, false, -7105, 4235, 73, 34},
        {{"Pole", "Antarctica", "0", "0", "90", "0"}, false, true, 0, -9000, 120, 136},
    };
    for (const auto& c : cases) {
        record = CityRecord{};
        open(false, false);
        fill(c.fields[0], c.fields[1], c.fields[2], c.fields[3], c.fields[4], c.fields[5]);
        dialog->eastWest()->setCurrentIndex(c.west ? 1 : 0);
        dialog->northSouth()->setCurrentIndex(c.south ? 1 : 0);
        dialog->timeZone()->setCurrentIndex(dialog->timeZone()->findData(35));
        EXPECT_EQ(pressOk().text, "") << c.fields[0];
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(record.name, QString(c.fields[0]).toStdU16String());
        EXPECT_EQ(record.country, QString(c.fields[1]).toStdU16String());
        EXPECT_EQ(record.timeZoneIndex, 35);
        EXPECT_EQ(record.longitude, c.longitude) << c.fields[0];
        EXPECT_EQ(record.latitude, c.latitude) << c.fields[0];
        EXPECT_EQ(record.mapX(), c.mapX) << c.fields[0];
        EXPECT_EQ(record.mapY(), c.mapY) << c.fields[0];
        EXPECT_EQ(record.weatherCode, u"-?");  // a new city has no forecast
    }

    // An existing city keeps its weather code.
    record = city(u"Tokyo");
    open(true, true);
    dialog->countryField()->setText("Nippon");
    EXPECT_EQ(pressOk().text, "");
    EXPECT_EQ(record.country, u"Nippon");
    EXPECT_EQ(record.weatherCode, u"JAXX0085");
    EXPECT_EQ(record.timeZoneIndex, 235);
}

TEST_F(CityDetailsDialogTest, OkWithoutAChangeClosesAsCancel) {
    for (const bool existing : {true, false}) {
        record = existing ? city(u"New York NY") : CityRecord{};
        const platform::Record before = record.toRecord();
        CityChange flags{true, true, true};
        int result = -1;
        Shown shown;
        QTimer::singleShot(0, [&] {
            auto* details = qobject_cast<CityDetailsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(details, nullptr);
            shown = answerMessageBox([&] { QTest::mouseClick(details->okButton(), Qt::LeftButton); });
            if (details->isVisible()) details->done(-1);
        });
        result = CityDetailsDialog::editCity(record, existing, existing, nullptr, &flags);
        EXPECT_EQ(result, QDialog::Rejected) << existing;
        EXPECT_EQ(shown.text, "") << existing;  // no check ran
        EXPECT_TRUE(record.toRecord() == before) << existing;
        EXPECT_FALSE(flags.changed || flags.nameChanged || flags.zoneChanged) << existing;
    }
}

TEST_F(CityDetailsDialogTest, EachEditSetsItsChangeFlags) {
    const struct {
        const char* what;
        std::function<void(CityDetailsDialog&)> edit;
        CityChange flags;
    } cases[] = {
        {"nothing", [](CityDetailsDialog&) {}, {false, false, false}},
        {"name", [](CityDetailsDialog& d) { QTest::keyClicks(d.nameField(), " City"); }, {true, true, false}},
        {"zone",
         [](CityDetailsDialog& d) { d.timeZone()->setCurrentIndex(d.timeZone()->findData(35)); },
         {true, false, true}},
        {"country",
         [](CityDetailsDialog& d) { QTest::keyClicks(d.countryField(), "A"); },
         {true, false, false}},
        {"longitude",
         [](CityDetailsDialog& d) { QTest::keyClick(d.longitudeMinutes(), Qt::Key_Backspace); },
         {true, false, false}},
        {"latitude",
         [](CityDetailsDialog& d) { QTest::keyClicks(d.latitudeDegrees(), "1"); },
         {true, false, false}},
        {"hemisphere", [](CityDetailsDialog& d) { d.eastWest()->setCurrentIndex(0); }, {true, false, false}},
        {"south", [](CityDetailsDialog& d) { d.northSouth()->setCurrentIndex(1); }, {true, false, false}},
    };
    for (const auto& c : cases) {
        record = city(u"Chicago IL");
        open(true, true);
        c.edit(*dialog);
        EXPECT_EQ(dialog->changed(), c.flags.changed) << c.what;
        EXPECT_EQ(dialog->nameChanged(), c.flags.nameChanged) << c.what;
        EXPECT_EQ(dialog->zoneChanged(), c.flags.zoneChanged) << c.what;
    }

    // The flags come back from the convenience call too, with the new values.
    record = city(u"Chicago IL");
    CityChange flags;
    QTimer::singleShot(0, [] {
        auto* details = qobject_cast<CityDetailsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(details, nullptr);
        details->timeZone()->setCurrentIndex(details->timeZone()->findData(4));
        QTest::mouseClick(details->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(CityDetailsDialog::editCity(record, true, true, nullptr, &flags), QDialog::Accepted);
    EXPECT_TRUE(flags.changed && flags.zoneChanged && !flags.nameChanged);
    EXPECT_EQ(record.timeZoneIndex, 4);
}

TEST_F(CityDetailsDialogTest, DeleteAsksFirst) {
    const struct {
        QMessageBox::StandardButton answer;
        bool closed;
    } cases[] = {{QMessageBox::No, false}, {QMessageBox::Yes, true}};
    for (const auto& c : cases) {
        record = city(u"Oslo");
        open(true, true);
        const Shown shown =
            answerMessageBox([this] { QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton); }, c.answer);
        EXPECT_EQ(shown.text, "Delete selected city?");
        EXPECT_EQ(shown.caption, "Delete City");
        EXPECT_EQ(shown.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(dialog->isVisible(), !c.closed);
        if (c.closed) {
            EXPECT_EQ(dialog->result(), kDeleteCityResult);
        }
    }
    EXPECT_EQ(kDeleteCityResult, 33);
}

TEST_F(CityDetailsDialogTest, APositionIsWrittenBackOnlyWhenItWasEdited) {
    // London is stored at 0, 5148 (51 deg 28 min shown, which would store 5146); New York
    // at -7396, 4078 (73 57 W and 40 46 N, which would store -7395 and 4076).
    const auto retype = [](QLineEdit* field, const char* text) {
        field->selectAll();
        QTest::keyClicks(field, text);
    };
    const struct {
        const char* what;
        std::u16string_view city;
        std::function<void(CityDetailsDialog&)> edit;
        int16_t longitude, latitude;
    } cases[] = {
        {"a new zone only", u"London",
         [](CityDetailsDialog& d) { d.timeZone()->setCurrentIndex(d.timeZone()->findData(110)); }, 0, 5148},
        {"a new name only", u"New York NY",
         [](CityDetailsDialog& d) { QTest::keyClicks(d.nameField(), "C"); }, -7396, 4078},
        {"a minute typed back as it was", u"London",
         [](CityDetailsDialog& d) {
             QTest::keyClick(d.latitudeMinutes(), Qt::Key_Backspace);
             QTest::keyClicks(d.latitudeMinutes(), "8");
         },
         0, 5148},
        {"a hemisphere chosen and chosen back", u"New York NY",
         [](CityDetailsDialog& d) {
             d.eastWest()->setCurrentIndex(0);
             d.eastWest()->setCurrentIndex(1);
         },
         -7396, 4078},
        {"new latitude minutes", u"London", [&](CityDetailsDialog& d) { retype(d.latitudeMinutes(), "30"); },
         0, 5150},
        {"new longitude degrees", u"New York NY",
         [&](CityDetailsDialog& d) { retype(d.longitudeDegrees(), "74"); }, -7495, 4078},
        {"the other hemisphere", u"New York NY",
         [](CityDetailsDialog& d) { d.eastWest()->setCurrentIndex(0); }, 7395, 4078},
        {"both latitude fields", u"New York NY",
         [&](CityDetailsDialog& d) {
             retype(d.latitudeDegrees(), "41");
             retype(d.latitudeMinutes(), "0");
         },
         -7396, 4100},
    };
    for (const auto& c : cases) {
        record = city(c.city);
        open(true, true);
        c.edit(*dialog);
        EXPECT_EQ(pressOk().text, "") << c.what;
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(record.longitude, c.longitude) << c.what;
        EXPECT_EQ(record.latitude, c.latitude) << c.what;
        CityRecord placed = record;
        placed.computeMapPosition();
        EXPECT_EQ(record.mapX(), placed.mapX()) << c.what;  // the map position follows the stored one
        EXPECT_EQ(record.mapY(), placed.mapY()) << c.what;
    }
}

TEST_F(CityDetailsDialogTest, EnterAndEscapeWorkWhateverTheFieldsHold) {
    const QString invalidLongitude = "Invalid longitude please insert a number between 0°-180°";
    const struct {
        const char* what;
        NumberEdit* (CityDetailsDialog::*field)() const;
        const char* typed;  // into the emptied field, as far as it takes it
        Qt::Key key;
        int result;  // -1: the dialog stays open
        QString message;
    } cases[] = {
        {"Enter, latitude minutes typed full", &CityDetailsDialog::latitudeMinutes, "45", Qt::Key_Return,
         QDialog::Accepted, ""},
        {"keypad Enter, longitude minutes typed full", &CityDetailsDialog::longitudeMinutes, "45",
         Qt::Key_Enter, QDialog::Accepted, ""},
        {"Escape, latitude minutes typed full", &CityDetailsDialog::latitudeMinutes, "45", Qt::Key_Escape,
         QDialog::Rejected, ""},
        {"Enter, longitude degrees typed full and beyond", &CityDetailsDialog::longitudeDegrees, "181",
         Qt::Key_Return, -1, invalidLongitude},
        {"Escape, longitude degrees typed full", &CityDetailsDialog::longitudeDegrees, "181", Qt::Key_Escape,
         QDialog::Rejected, ""},
    };
    for (const auto& c : cases) {
        record = city(u"Oslo");
        const CityRecord before = record;
        open(true, true);
        NumberEdit* field = (dialog.get()->*c.field)();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, c.typed);
        ASSERT_EQ(field->text(), c.typed) << c.what;
        const Shown shown = answerMessageBox([&] { QTest::keyClick(field, c.key); });
        EXPECT_EQ(shown.text, c.message) << c.what;
        EXPECT_EQ(dialog->isVisible(), c.result == -1) << c.what;
        if (c.result != -1) EXPECT_EQ(dialog->result(), c.result) << c.what;
        if (c.result == QDialog::Accepted) {
            const bool latitude = c.field == &CityDetailsDialog::latitudeMinutes;
            EXPECT_EQ(CityRecord::minutes(latitude ? record.latitude : record.longitude), 45) << c.what;
        } else {
            EXPECT_TRUE(record.toRecord() == before.toRecord()) << c.what;
        }
    }
}

}  // namespace
}  // namespace tripora
