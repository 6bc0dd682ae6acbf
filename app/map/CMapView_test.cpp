#include "app/map/CMapView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <string>
#include <vector>

#include "app/cities/CityDetailsDialog.h"
#include "app/cities/CityListDialog.h"
#include "app/cities/CityTime.h"
#include "shared/ClocksSettings.h"
#include "app/core/CommandIds.h"
#include "shared/SettingsKey.h"
#include "app/map/MapPictures.h"
#include "app/map/SunGeometry.h"
#include "app/widgets/NumberEdit.h"
#include "platform/testing/SystemTzOffsets.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/TimeZoneService.h"

namespace tripora {
namespace {

using platform::FixedUtcSource;

constexpr int64_t kJan15Noon = 1800014400;  // 2027-01-15T12:00:00Z

int32_t storedSelection() {
    int32_t v = -12345;
    SettingsKey(kCityMapKey).readNumber(kCityMapKey, &v, -12345);
    return v;
}

// Closes the next modal window (a message box or dialog) as soon as it shows.
void closeNextModal(QString* title = nullptr) {
    QTimer::singleShot(0, [title] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            if (title) *title = w->windowTitle();
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        }
    });
}

class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override { doc.onNewDocument(); }

    void open() {
        view = std::make_unique<CMapView>(doc, nullptr, source);
        view->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        view->resize(240, 271);
        doc.addView(view.get());
        view->onInitialUpdate();
        view->onActivate(true);
    }
    void TearDown() override {
        if (view) doc.removeView(view.get());
    }
    platform::RecordId idOf(const char16_t* name) { return CityStore(doc.store()).findByName(name); }
    int indexOf(const char16_t* name) const {
        return view->cityList()->findText(QString::fromStdU16String(name));
    }
    void send(QEvent::Type type, QPoint p) {
        QMouseEvent event(type, QPointF(p), QPointF(view->mapToGlobal(p)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }
    QPoint pointOf(int index) const { return {view->points().at(index).x, view->points().at(index).y}; }

    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    std::shared_ptr<FixedUtcSource> source = std::make_shared<FixedUtcSource>(kJan15Noon * 1000);
    std::unique_ptr<CMapView> view;
};

TEST_F(MapViewTest, ListAndPointsFollowTheStoreAndTheSelectionIsRemembered) {
    open();
    QComboBox* list = view->cityList();
    CityStore cities(doc.store());
    std::vector<std::u16string> names;
    cities.forEach([&](platform::RecordId, const CityRecord& c) { names.push_back(c.name); });
    ASSERT_EQ(list->count(), int(names.size()));
    ASSERT_EQ(view->points().size(), list->count());
    for (int i = 0; i < list->count(); ++i) {
        const auto city = cities.read(list->itemData(i).toUInt());
        ASSERT_TRUE(city.has_value());
        EXPECT_EQ(list->itemText(i).toStdU16String(), names[i]);
        EXPECT_EQ(view->points().at(i), (MapPoint{city->mapX(), city->mapY()})) << i;
    }
    // Nothing remembered yet: the first city, without a marker.
    EXPECT_EQ(view->selectedIndex(), 0);
    EXPECT_FALSE(view->markerPlaced());

    // A city chosen from the list is saved and marked.
    const int paris = indexOf(u"Paris");
    list->setCurrentIndex(paris);
    emit list->activated(paris);
    EXPECT_EQ(storedSelection(), paris);
    EXPECT_TRUE(view->markerPlaced());

    // The next run opens on it.
    view->onActivate(false);
    doc.removeView(view.get());
    open();
    EXPECT_EQ(view->selectedIndex(), paris);
    EXPECT_EQ(view->cityList()->currentText(), QStringLiteral("Paris"));
}

TEST_F(MapViewTest, HomeCityWinsOverTheRememberedOneAndBadIndexesFallBack) {
    SettingsKey(kCityMapKey).writeNumber(kCityMapKey, 3);
    SettingsKey(kClockCitiesKey).writeNumber(kClockCityValues[0], int32_t(idOf(u"Tokyo")));
    open();
    EXPECT_EQ(view->cityList()->currentText(), QStringLiteral("Tokyo"));
    EXPECT_EQ(storedSelection(), indexOf(u"Tokyo"));

    SettingsKey(kClockCitiesKey).writeNumber(kClockCityValues[0], -1);
    SettingsKey(kCityMapKey).writeNumber(kCityMapKey, 99999);
    doc.removeView(view.get());
    open();
    EXPECT_EQ(view->selectedIndex(), 0);
    EXPECT_FALSE(view->markerPlaced());
}

TEST_F(MapViewTest, NightSideIsWhereTheSunHasSet) {
    open();
    const QImage day = mapDayPicture(), night = mapNightPicture();
    const NightShading shading(sunPositionAt(sunInstantOf(kJan15Noon)), 240, 140);
    const QImage& map = view->cleanMap();
    int cityDots = 0;
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 240; ++x) {
            const QRgb expected = shading.isNight(x, y) ? night.pixel(x, y) : day.pixel(x, y);
            if (map.pixel(x, y) != expected) ++cityDots;
        }
    }
    int onMap = 0;
    for (int i = 0; i < view->points().size(); ++i) onMap += view->points().at(i).onMap();
    EXPECT_LE(cityDots, onMap) << "only the cities' dots differ from day and night";
    EXPECT_GT(cityDots, 100);
    // At noon UTC in January: London, Cairo and Lagos in daylight; Tokyo, Honolulu and
    // Auckland in night; the far north dark and the far south in its summer daylight.
    for (const char16_t* name : {u"London", u"Cairo", u"Lagos"}) {
        const QPoint p = pointOf(indexOf(name));
        EXPECT_FALSE(shading.isNight(p.x(), p.y())) << QString::fromStdU16String(name).toStdString();
    }
    for (const char16_t* name : {u"Tokyo", u"Honolulu HI", u"Auckland"}) {
        const QPoint p = pointOf(indexOf(name));
        EXPECT_TRUE(shading.isNight(p.x(), p.y())) << QString::fromStdU16String(name).toStdString();
    }
    EXPECT_TRUE(shading.isNight(120, 2)) << "the north pole side is dark in January";
    EXPECT_FALSE(shading.isNight(120, 135)) << "the south pole side is light";

    // Six hours later the night has moved a quarter of the way round: Honolulu is in daylight.
    source->set((kJan15Noon + 6 * 3600) * 1000);
    view->onActivate(true);
    const NightShading later(sunPositionAt(sunInstantOf(kJan15Noon + 6 * 3600)), 240, 140);
    const QPoint honolulu = pointOf(indexOf(u"Honolulu HI"));
    EXPECT_FALSE(later.isNight(honolulu.x(), honolulu.y()));
    EXPECT_EQ(view->cleanMap().pixel(honolulu.x() + 3, honolulu.y() + 3),
              day.pixel(honolulu.x() + 3, honolulu.y() + 3));
}

TEST_F(MapViewTest, TouchSelectsTheNearestCityAndLeavesNoTrace) {
    open();
    QComboBox* list = view->cityList();
    const int cairo = indexOf(u"Cairo");
    list->setCurrentIndex(cairo);
    emit list->activated(cairo);
    const QImage before = view->mapPixels();

    // Down next to the selected city, a drag around it and up: the map is as it was.
    const QPoint c = pointOf(cairo);
    send(QEvent::MouseButtonPress, c + QPoint(1, 0));
    EXPECT_TRUE(view->crosshairShown());
    const QImage& during = view->mapPixels();
    const int probeX = c.x() < 200 ? c.x() + 30 : c.x() - 30;
    EXPECT_EQ(during.pixel(probeX, c.y()), before.pixel(probeX, c.y()) ^ 0x00ffffff)
        << "the crosshair inverts";
    send(QEvent::MouseMove, c + QPoint(1, 1));
    send(QEvent::MouseMove, c + QPoint(0, 1));
    EXPECT_EQ(view->mapPixels().pixel(probeX, c.y()), before.pixel(probeX, c.y())) << "the old line is gone";
    send(QEvent::MouseButtonRelease, c + QPoint(0, 1));
    EXPECT_FALSE(view->crosshairShown());
    EXPECT_EQ(view->selectedIndex(), cairo);
    EXPECT_TRUE(view->mapPixels() == before);

    // A touch on Tokyo's spot, dragged there from Sydney: Tokyo is selected and saved; the
    // map shows the clean map with only the new marker on it.
    send(QEvent::MouseButtonPress, pointOf(indexOf(u"Sydney")));
    EXPECT_EQ(list->currentText(), QStringLiteral("Sydney"));
    const int tokyo = indexOf(u"Tokyo");
    send(QEvent::MouseMove, pointOf(tokyo));
    send(QEvent::MouseButtonRelease, pointOf(tokyo));
    const QPoint t = pointOf(tokyo);
    EXPECT_EQ(view->cityList()->currentText(), QStringLiteral("Tokyo"));
    EXPECT_EQ(storedSelection(), tokyo);
    int differing = 0;
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 240; ++x) {
            if (view->mapPixels().pixel(x, y) == view->cleanMap().pixel(x, y)) continue;
            const bool onArm =
                (y == t.y() && std::abs(x - t.x()) <= 7) || (x == t.x() && std::abs(y - t.y()) <= 7);
            EXPECT_TRUE(onArm) << x << "," << y;
            ++differing;
        }
    }
    EXPECT_GT(differing, 0) << "the marker shows";
}

TEST_F(MapViewTest, MarkerBlinksOverItsSavedPixels) {
    SettingsKey(kCityMapKey).writeNumber(kCityMapKey, 10);
    open();
    ASSERT_TRUE(view->markerPlaced());
    const QPoint p = pointOf(10);
    const QRgb first = view->mapPixels().pixel(p.x() + 5, p.y());
    view->tick();
    const QRgb second = view->mapPixels().pixel(p.x() + 5, p.y());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first == qRgb(255, 255, 255) || first == qRgb(0, 0, 0));
    EXPECT_TRUE(second == qRgb(255, 255, 255) || second == qRgb(0, 0, 0));
    // Choosing another city restores the pixels under the old marker.
    QComboBox* list = view->cityList();
    const int other = indexOf(u"Sydney");
    list->setCurrentIndex(other);
    emit list->activated(other);
    for (int d = -7; d <= 7; ++d) {
        if (std::abs(pointOf(other).x() - p.x()) < 10 && std::abs(pointOf(other).y() - p.y()) < 10) break;
        EXPECT_EQ(view->mapPixels().pixel(p.x() + d, p.y()), view->cleanMap().pixel(p.x() + d, p.y())) << d;
        EXPECT_EQ(view->mapPixels().pixel(p.x(), p.y() + d), view->cleanMap().pixel(p.x(), p.y() + d)) << d;
    }
}

TEST_F(MapViewTest, ClockShowsTheSelectedCitysTrueTime) {
    // The device is in New York and the home offset is New York's, as the clocks keep it.
    platform::DeviceClock clock(device.path(), source);
    ASSERT_TRUE(clock.setZoneIndex(35));
    ASSERT_TRUE(clock.setLocalTime(kJan15Noon - 5 * 3600));
    SettingsKey(kHomeBiasKey).writeNumber(kHomeBiasKey, 300);
    open();
    for (const char16_t* name : {u"Tokyo", u"London", u"Sydney", u"Kathmandu"}) {
        const int i = indexOf(name);
        view->cityList()->setCurrentIndex(i);
        emit view->cityList()->activated(i);
        const auto city = CityStore(doc.store()).read(view->cityList()->itemData(i).toUInt());
        const auto zone = platform::TimeZoneService::system().zoneName(city->timeZoneIndex);
        ASSERT_TRUE(zone.has_value());
        const int64_t truth =
            kJan15Noon - int64_t{tripora::testing::SystemTzOffsets(*zone).biasAt(kJan15Noon)} * 60;
        EXPECT_EQ(*view->shownTime().toSeconds(), truth) << QString::fromStdU16String(name).toStdString();
    }
    EXPECT_EQ(view->timeText(), QStringLiteral("5:45:00 PM")) << "Kathmandu, 5:45 ahead of UTC";
}

TEST_F(MapViewTest, TimerRunsOnlyWhileActiveAndSlowsAfterEditCities) {
    open();
    EXPECT_TRUE(view->timerRunning());
    EXPECT_EQ(view->timerInterval(), CMapView::kBlinkMs);
    view->onActivate(false);
    EXPECT_FALSE(view->timerRunning());
    view->onActivate(true);
    closeNextModal();
    EXPECT_TRUE(view->onCommand(kCmdEditCitiesMap));
    EXPECT_TRUE(view->timerRunning());
    EXPECT_EQ(view->timerInterval(), CMapView::kBlinkAfterEditMs);
}

TEST_F(MapViewTest, HintsKeepListPointsAndSelectionInStep) {
    SettingsKey(kCityMapKey).writeNumber(kCityMapKey, 20);
    open();
    const QString selected = view->cityList()->currentText();
    const int count = view->cityList()->count();

    // A city before the selection deleted: the selection moves up by one.
    CityHint gone;
    gone.recordId = view->cityList()->itemData(2).toUInt();
    doc.updateAllViews(nullptr, kHintCityDeleted, &gone);
    EXPECT_EQ(view->cityList()->count(), count - 1);
    EXPECT_EQ(view->selectedIndex(), 19);
    EXPECT_EQ(view->cityList()->currentText(), selected);
    EXPECT_EQ(storedSelection(), 19);

    // A city renamed to the end of the alphabet moves there with its point.
    CityHint edited;
    edited.recordId = view->cityList()->itemData(0).toUInt();
    edited.name = u"Zzyzx";
    edited.mapX = 50;
    edited.mapY = 40;
    doc.updateAllViews(nullptr, kHintCityEdited, &edited);
    EXPECT_EQ(view->cityList()->itemText(count - 2), QStringLiteral("Zzyzx"));
    EXPECT_EQ(view->points().at(count - 2), (MapPoint{50, 40}));
    EXPECT_EQ(view->cityList()->currentText(), selected);
    EXPECT_EQ(view->selectedIndex(), 18);

    // The selected city deleted: the first entry is selected.
    CityHint selectedGone;
    selectedGone.recordId = view->cityList()->itemData(18).toUInt();
    doc.updateAllViews(nullptr, kHintCityDeleted, &selectedGone);
    EXPECT_EQ(view->selectedIndex(), 0);
    EXPECT_EQ(storedSelection(), 0);
    for (int i = 0; i < view->cityList()->count(); ++i) {
        const auto city = CityStore(doc.store()).read(view->cityList()->itemData(i).toUInt());
        if (!city || view->cityList()->itemText(i) == QStringLiteral("Zzyzx")) continue;
        EXPECT_EQ(view->points().at(i), (MapPoint{city->mapX(), city->mapY()})) << i;
    }
}

TEST_F(MapViewTest, ForecastIconSaysWhenThereIsNoForecast) {
    open();
    const int tokyo = indexOf(u"Tokyo");
    view->cityList()->setCurrentIndex(tokyo);
    emit view->cityList()->activated(tokyo);
    QSignalSpy shown(view.get(), &CMapView::messageShown);
    closeNextModal();
    send(QEvent::MouseButtonPress, CMapView::kForecastIcon.center());
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(
        shown[0][0].toString(),
        QStringLiteral(
            "An updated forecast is not available.\nPlease ActiveSync your device (PC must be On-line)."));
}

TEST_F(MapViewTest, DraggingChangesTheSelectionOnlyWhenTheNearestCityChanges) {
    open();
    const int sydney = indexOf(u"Sydney"), perth = indexOf(u"Perth");
    QSignalSpy changes(view->cityList(), &QComboBox::currentIndexChanged);
    const QPoint from = pointOf(perth), to = pointOf(sydney);
    std::vector<int> seen{view->selectedIndex()};
    send(QEvent::MouseButtonPress, from);
    if (view->selectedIndex() != seen.back()) seen.push_back(view->selectedIndex());
    // Across Australia from Perth to Sydney, one pixel at a time.
    for (int x = from.x(); x != to.x(); x += (to.x() > from.x() ? 1 : -1)) {
        const int y = from.y() + (to.y() - from.y()) * (x - from.x()) / (to.x() - from.x());
        send(QEvent::MouseMove, {x, y});
        if (view->selectedIndex() != seen.back()) seen.push_back(view->selectedIndex());
    }
    send(QEvent::MouseMove, to);
    if (view->selectedIndex() != seen.back()) seen.push_back(view->selectedIndex());
    send(QEvent::MouseButtonRelease, to);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[1], perth);
    EXPECT_EQ(seen.back(), sydney);
    // The list changed exactly when the nearest city did, and every city it passed
    // through was the nearest one at some point of the way (Adelaide, Melbourne...).
    EXPECT_EQ(changes.count(), int(seen.size()) - 1);
    EXPECT_EQ(storedSelection(), sydney);
}

TEST_F(MapViewTest, TheListGainingOrLosingTheFocusRedrawsTheMap) {
    open();
    const int before = view->shadingsDone();
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QApplication::sendEvent(view->cityList(), &in);
    EXPECT_EQ(view->shadingsDone(), before + 1);
    QApplication::sendEvent(view->cityList(), &out);
    EXPECT_EQ(view->shadingsDone(), before + 2);
}

// Another view of the document, counting the hints it hears.
struct HintCounter final : DocumentView {
    std::vector<int> hints;
    void onUpdate(DocumentView*, int hint, const CityHint*) override { hints.push_back(hint); }
};

TEST_F(MapViewTest, TheEditIconRenamesAndMovesTheSelectedCityAndTellsTheOtherViews) {
    SettingsKey(kCityMapKey).writeNumber(kCityMapKey, 0);
    open();
    HintCounter other;
    doc.addView(&other);
    const platform::RecordId id = view->cityList()->itemData(0).toUInt();
    // Renamed to the end of the alphabet and moved to 10 E, 20 N.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CityDetailsDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->nameField()->setText(QStringLiteral("Zzz Edited"));
        dialog->longitudeDegrees()->setText(QStringLiteral("10"));
        dialog->longitudeMinutes()->setText(QStringLiteral("0"));
        dialog->latitudeDegrees()->setText(QStringLiteral("20"));
        dialog->latitudeMinutes()->setText(QStringLiteral("0"));
        dialog->okButton()->click();
    });
    send(QEvent::MouseButtonPress, CMapView::kEditIcon.center());
    const int last = view->cityList()->count() - 1;
    EXPECT_EQ(view->cityList()->itemText(last), QStringLiteral("Zzz Edited"));
    EXPECT_EQ(view->cityList()->itemData(last).toUInt(), id);
    EXPECT_EQ(view->selectedIndex(), last);
    EXPECT_EQ(storedSelection(), last);
    EXPECT_EQ(view->points().at(last), (MapPoint{mapColumnOf(10), mapRowOf(20)}));
    EXPECT_EQ(CityStore(doc.store()).read(id)->name, u"Zzz Edited");
    EXPECT_EQ(other.hints, std::vector<int>{kHintCityEdited});
    doc.removeView(&other);
}

}  // namespace
}  // namespace tripora
