#include "app/cities/CityListDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/cities/CityDetailsDialog.h"
#include "app/core/CTriporaDoc.h"
#include "app/widgets/KeyedList.h"
#include "app/widgets/NumberEdit.h"
#include "app/widgets/QtTestPrinters.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/DeviceClock.h"
#include "platform/time/TimeZoneService.h"
#include "shared/SystemTime.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

// A view of the document that keeps every hint it hears.
class HintRecorder final : public DocumentView {
public:
    struct Heard {
        int hint;
        CityHint city;
    };
    void onUpdate(DocumentView*, int hint, const CityHint* city) override {
        heard.push_back({hint, city ? *city : CityHint{}});
    }
    std::vector<Heard> heard;
};

QStringList column(const KeyedList& list, int c) {
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row) texts << list.cellText(row, c);
    return texts;
}

void clickHeader(KeyedList& list, int column) {
    QHeaderView* header = list.header();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

// Whether no neighbours of the column stand in the wrong order.
bool inOrder(const QStringList& texts, const std::function<bool(const QString&, const QString&)>& before) {
    for (int i = 1; i < texts.size(); ++i) {
        if (before(texts[i], texts[i - 1])) return false;
    }
    return true;
}
bool byName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }
bool byNumber(const QString& a, const QString& b) { return a.toInt() < b.toInt(); }

class CityListDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(doc.onNewDocument());
        cityStore = std::make_unique<CityStore>(doc.store());
        doc.addView(&recorder);
        doc.addView(&sender);
    }
    void TearDown() override {
        dialog.reset();
        doc.removeView(&recorder);
        doc.removeView(&sender);
    }
    void open() {
        dialog = std::make_unique<CityListDialog>(doc, &sender);
        dialog->resize(240, 300);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    KeyedList& list() { return *dialog->list(); }
    CityStore& cities() { return *cityStore; }
    int rowOf(const char* name) { return list().findRow(name); }

    // Does `inDetails` in the City Details dialog that `action` opens; false when none came up.
    bool inDetails(const std::function<void()>& action, const std::function<void(CityDetailsDialog&)>& work) {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* details = qobject_cast<CityDetailsDialog*>(QApplication::activeModalWidget());
            if (!details) return;
            opened = true;
            work(*details);
            if (details->isVisible()) details->reject();
        });
        action();
        QCoreApplication::processEvents();
        return opened;
    }
    void tapRow(int row) {
        QTreeWidgetItem* item = list().topLevelItem(row);
        ASSERT_NE(item, nullptr);
        list().scrollToItem(item);
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualItemRect(item).center());
    }
    void tapNew() { QTest::mouseClick(dialog->newButton(), Qt::LeftButton); }

    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    HintRecorder recorder;
    HintRecorder sender;  // the view that opened the list hears none of its own hints
    std::unique_ptr<CityListDialog> dialog;
    std::unique_ptr<CityStore> cityStore;  // opened once the document has seeded TpCity
};

TEST_F(CityListDialogTest, ListsEveryCityByName) {
    CityRecord lower;
    lower.name = u"bremen";
    lower.country = u"Germany";
    lower.timeZoneIndex = 110;
    ASSERT_NE(cities().add(lower), platform::kNoRecord);
    open();
    EXPECT_EQ(dialog->windowTitle(), "Edit Cities...");
    EXPECT_EQ(dialog->doneButton()->text(), "Done");
    EXPECT_EQ(dialog->newButton()->text(), "New");
    ASSERT_EQ(list().columnCount(), 3);
    const QStringList titles{"CITY", "GMT", "DST"};
    const int widths[] = {120, 40, 65};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(list().headerItem()->text(c), titles[c]);
        EXPECT_EQ(list().columnWidth(c), widths[c]);
    }
    ASSERT_EQ(list().rowCount(), 258);
    for (int row = 0; row < list().rowCount(); ++row) {
        const auto city = cities().read(list().valueOfRow(row));  // each row carries its record id
        ASSERT_TRUE(city.has_value()) << row;
        EXPECT_EQ(list().cellText(row, 0), QString::fromStdU16String(city->name));
    }
    // Without regard to case: "bremen" among the capitals, not after "Zurich".
    EXPECT_TRUE(inOrder(column(list(), 0), byName));
    EXPECT_EQ(rowOf("bremen"), rowOf("Bratislava") + 1);
    EXPECT_EQ(list().sortedColumn(), 0);
    EXPECT_TRUE(list().sortedAscending());
}

TEST_F(CityListDialogTest, ZoneColumnsShowTheStandardOffsetAndDaylightTime) {
    CityRecord stJohns;  // half an hour off the hour, west of Greenwich: truncated toward zero
    stJohns.name = u"St. John's";
    stJohns.country = u"Canada";
    stJohns.timeZoneIndex = 60;
    ASSERT_NE(cities().add(stJohns), platform::kNoRecord);
    open();
    const struct {
        const char* city;
        uint16_t zone;
        QString gmt;
    } cases[] = {
        {"New Delhi", 190, "5"}, {"Kolkata", 190, "5"},     {"Kathmandu", 193, "5"},
        {"Tehran", 160, "3"},    {"New York NY", 35, "-5"}, {"Tokyo", 235, "9"},
        {"Adelaide", 250, "9"},  {"London", 85, "0"},       {"St. John's", 60, "-3"},
    };
    const int year = SystemTime::fromSeconds(platform::DeviceClock::forDevice().localSeconds()).year;
    int daylight = 0;
    for (const auto& c : cases) {
        const int row = rowOf(c.city);
        ASSERT_GE(row, 0) << c.city;
        EXPECT_EQ(list().cellText(row, 1), c.gmt) << c.city;
        const auto rule = platform::TimeZoneService::system().rule(c.zone, year);
        ASSERT_TRUE(rule.has_value()) << c.city;
        EXPECT_EQ(list().cellText(row, 2), rule->observesDaylight ? "SUP" : "N/A") << c.city;
        daylight += rule->observesDaylight;
    }
    EXPECT_EQ(list().cellText(rowOf("New Delhi"), 2), "N/A");  // India keeps no daylight time
    EXPECT_GT(daylight, 0);                                    // and some of the others do
}

TEST_F(CityListDialogTest, HeaderClicksSortNamesByLetterAndOffsetsByNumber) {
    CityRecord lower;
    lower.name = u"bremen";
    lower.timeZoneIndex = 110;
    ASSERT_NE(cities().add(lower), platform::kNoRecord);
    open();
    clickHeader(list(), 1);
    const QStringList ascending = column(list(), 1);
    EXPECT_TRUE(inOrder(ascending, byNumber));
    EXPECT_EQ(ascending.front(), "-10");  // Honolulu
    EXPECT_EQ(ascending.back(), "12");    // Auckland and Wellington
    clickHeader(list(), 1);
    EXPECT_TRUE(
        inOrder(column(list(), 1), [](const QString& a, const QString& b) { return byNumber(b, a); }));
    clickHeader(list(), 0);
    EXPECT_TRUE(inOrder(column(list(), 0), byName));
    EXPECT_EQ(rowOf("bremen"), rowOf("Bratislava") + 1);
    clickHeader(list(), 0);
    EXPECT_EQ(list().cellText(0, 0), "Zurich");
    for (int row = 0; row < list().rowCount(); ++row) {  // the record ids travel with their rows
        EXPECT_EQ(QString::fromStdU16String(cities().read(list().valueOfRow(row))->name),
                  list().cellText(row, 0));
    }
}

TEST_F(CityListDialogTest, EditingARowWritesTheCityAndTellsTheViews) {
    open();
    const platform::RecordId london = cities().findByName(u"London");
    const struct {
        const char* what;
        std::function<void(CityDetailsDialog&)> edit;
        QString name, gmt;
        uint16_t zone;
        int16_t mapX;
        bool nameChanged, zoneChanged;
    } cases[] = {
        {"country", [](CityDetailsDialog& d) { d.countryField()->setText("England"); }, "London", "0", 85,
         120, false, false},
        {"name", [](CityDetailsDialog& d) { d.nameField()->setText("Londres"); }, "Londres", "0", 85, 120,
         true, false},
        {"zone", [](CityDetailsDialog& d) { d.timeZone()->setCurrentIndex(d.timeZone()->findData(110)); },
         "Londres", "1", 110, 120, false, true},
        {"position", [](CityDetailsDialog& d) { d.longitudeDegrees()->setText("9"); }, "Londres", "1", 110,
         126, false, false},
    };
    for (const auto& c : cases) {
        recorder.heard.clear();
        const int row = list().rowOfValue(london);
        ASSERT_GE(row, 0);
        const bool opened = inDetails([&] { tapRow(row); },
                                      [&](CityDetailsDialog& d) {
                                          EXPECT_TRUE(d.existing());
                                          EXPECT_TRUE(d.deleteOffered());
                                          c.edit(d);
                                          QTest::mouseClick(d.okButton(), Qt::LeftButton);
                                      });
        ASSERT_TRUE(opened) << c.what;
        EXPECT_EQ(list().rowOfValue(london), row) << c.what;  // the row stays where it was
        EXPECT_EQ(list().cellText(row, 0), c.name) << c.what;
        EXPECT_EQ(list().cellText(row, 1), c.gmt) << c.what;
        const auto stored = cities().read(london);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(QString::fromStdU16String(stored->name), c.name) << c.what;
        EXPECT_EQ(stored->timeZoneIndex, c.zone) << c.what;
        EXPECT_EQ(stored->mapX(), c.mapX) << c.what;
        ASSERT_EQ(recorder.heard.size(), 1u) << c.what;
        const auto& [hint, city] = recorder.heard.front();
        EXPECT_EQ(hint, kHintCityEdited);
        EXPECT_EQ(city.recordId, london);
        EXPECT_EQ(QString::fromStdU16String(city.name), c.name);
        EXPECT_EQ(city.timeZoneIndex, c.zone);
        EXPECT_EQ(city.mapX, c.mapX);
        EXPECT_EQ(city.mapY, stored->mapY());
        EXPECT_EQ(city.nameChanged, c.nameChanged) << c.what;
        EXPECT_EQ(city.zoneChanged, c.zoneChanged) << c.what;
    }
    EXPECT_EQ(list().rowCount(), 257);
    EXPECT_TRUE(sender.heard.empty());
}

TEST_F(CityListDialogTest, CancelOrOkWithoutChangeLeavesEverything) {
    open();
    const platform::RecordId paris = cities().findByName(u"Paris");
    const platform::Record before = cities().read(paris)->toRecord();
    for (const bool ok : {false, true}) {
        const bool opened = inDetails([&] { tapRow(list().rowOfValue(paris)); },
                                      [&](CityDetailsDialog& d) {
                                          if (ok) {
                                              QTest::mouseClick(d.okButton(), Qt::LeftButton);
                                          } else {
                                              d.nameField()->setText("Lutetia");
                                              QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
                                          }
                                      });
        ASSERT_TRUE(opened);
        EXPECT_TRUE(cities().read(paris)->toRecord() == before) << ok;
        EXPECT_EQ(list().cellText(list().rowOfValue(paris), 0), "Paris");
    }
    EXPECT_TRUE(recorder.heard.empty());
}

TEST_F(CityListDialogTest, DeletingARowRemovesTheCityButNotItsForecast) {
    open();
    const platform::RecordId oslo = cities().findByName(u"Oslo");
    const std::u16string code = cities().read(oslo)->weatherCode;
    ASSERT_FALSE(code.empty());
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        const bool opened =
            inDetails([&] { tapRow(list().rowOfValue(oslo)); },
                      [&](CityDetailsDialog& d) {
                          QTimer::singleShot(0, [answer] {
                              auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                              ASSERT_NE(box, nullptr);
                              EXPECT_EQ(box->text(), "Delete selected city?");
                              box->button(answer)->click();
                          });
                          QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
                      });
        ASSERT_TRUE(opened);
        if (answer == QMessageBox::No) {
            EXPECT_GE(list().rowOfValue(oslo), 0);
            EXPECT_TRUE(cities().read(oslo).has_value());
            EXPECT_TRUE(recorder.heard.empty());
        }
    }
    EXPECT_EQ(list().rowOfValue(oslo), -1);
    EXPECT_EQ(rowOf("Oslo"), -1);
    EXPECT_EQ(list().rowCount(), 256);
    EXPECT_FALSE(cities().read(oslo).has_value());
    EXPECT_EQ(cities().findByName(u"Oslo"), platform::kNoRecord);
    WeatherStore weather(doc.store(), false);
    EXPECT_TRUE(weather.find(code).has_value());
    EXPECT_EQ(weather.recordCount(), 257u);
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_EQ(recorder.heard[0].hint, kHintCityDeleted);
    EXPECT_EQ(recorder.heard[0].city.recordId, oslo);
    EXPECT_TRUE(sender.heard.empty());
}

TEST_F(CityListDialogTest, NewAddsTheCityItsRowAndTellsTheViews) {
    open();
    // OK without typing anything adds nothing.
    ASSERT_TRUE(inDetails([&] { tapNew(); },
                          [](CityDetailsDialog& d) {
                              EXPECT_FALSE(d.existing());
                              EXPECT_TRUE(d.deleteButton()->isHidden());
                              QTest::mouseClick(d.okButton(), Qt::LeftButton);
                          }));
    EXPECT_EQ(list().rowCount(), 257);
    EXPECT_TRUE(recorder.heard.empty());

    ASSERT_TRUE(inDetails([&] { tapNew(); },
                          [](CityDetailsDialog& d) {
                              QTest::keyClicks(d.nameField(), "Reims");
                              QTest::keyClicks(d.countryField(), "France");
                              QTest::keyClicks(d.longitudeDegrees(), "4");
                              QTest::keyClicks(d.longitudeMinutes(), "2");
                              QTest::keyClicks(d.latitudeDegrees(), "49");
                              QTest::keyClicks(d.latitudeMinutes(), "15");
                              d.timeZone()->setCurrentIndex(d.timeZone()->findText("GMT+01 Paris,Madrid"));
                              QTest::mouseClick(d.okButton(), Qt::LeftButton);
                          }));
    const platform::RecordId reims = cities().findByName(u"Reims");
    ASSERT_NE(reims, platform::kNoRecord);
    const auto stored = cities().read(reims);
    EXPECT_EQ(stored->country, u"France");
    EXPECT_EQ(stored->timeZoneIndex, 105);
    EXPECT_EQ(stored->longitude, 403);
    EXPECT_EQ(stored->latitude, 4925);
    EXPECT_EQ(stored->weatherCode, u"-?");
    const int row = list().rowOfValue(reims);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list().cellText(row, 0), "Reims");
    EXPECT_EQ(list().cellText(row, 1), "1");
    EXPECT_EQ(list().rowCount(), 258);
    EXPECT_EQ(row, rowOf("Rangoon") + 1);  // sorted in, before "Reykjavik"
    EXPECT_TRUE(inOrder(column(list(), 0), byName));
    EXPECT_EQ(WeatherStore(doc.store(), false).recordCount(), 257u);  // no forecast record for "-?"
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_EQ(recorder.heard[0].hint, kHintCityAdded);
    EXPECT_EQ(recorder.heard[0].city.recordId, reims);
    EXPECT_EQ(recorder.heard[0].city.name, u"Reims");
    EXPECT_TRUE(sender.heard.empty());
}

TEST_F(CityListDialogTest, DoneCloses) {
    bool listed = false;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<CityListDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        listed = shown->list()->rowCount() == 257;
        QTest::mouseClick(shown->doneButton(), Qt::LeftButton);
    });
    CityListDialog::run(doc, &sender);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(recorder.heard.empty());
}

}  // namespace
}  // namespace tripora
