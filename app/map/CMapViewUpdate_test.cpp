// The Map tab's forecast popup and its update: the menu entry and the popup's button run
// a real update against a content server on the loopback.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <cstdlib>

#include "app/cities/CityTime.h"
#include "app/cities/ClocksSettings.h"
#include "app/core/CommandIds.h"
#include "app/core/SettingsKey.h"
#include "app/map/CMapView.h"
#include "app/online/ForecastDialog.h"
#include "app/online/OnlineUpdate.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

constexpr int64_t kJan15Noon = 1800014400;  // 2027-01-15T12:00:00Z, a Friday, 07:00 in New York
constexpr char kFeedFile[] = "/content/tripora/weather/norvane.fcs";

class MapUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TRIPORA_FAKE_TIME", "2027-01-15T12:00:00Z", 1);
        doc.onNewDocument();
        platform::DeviceClock clock(device.path(), source);
        ASSERT_TRUE(clock.setZoneIndex(35));
        ASSERT_TRUE(clock.setLocalTime(kJan15Noon - 5 * 3600));
        SettingsKey(kHomeBiasKey).writeNumber(kHomeBiasKey, 300);
        SettingsKey(kClockCitiesKey)
            .writeNumber(kClockCityValues[0],
                         static_cast<int32_t>(CityStore(doc.store()).findByName(u"New York NY")));
        server.server().Get(kFeedFile, [this](const httplib::Request&, httplib::Response& res) {
            if (feedStatus != 200) {
                res.status = feedStatus;
                return;
            }
            res.set_content(
                "header\nUSNY0996|FRI|41|30|300|SAT|42|31|4200|SUN|43|32|3200|MON|44|33|3100|TUE|45|34|600|"
                "\n",
                "text/plain");
        });
        server.start();
        setenv("TRIPORA_CONTENT_BASE", server.base().c_str(), 1);
        view = std::make_unique<CMapView>(doc, nullptr, source);
        view->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        view->resize(240, 271);
        view->onActivate(true);
        QObject::connect(view.get(), &CMapView::messageShown, [this](const QString& text) {
            messages << text;
            QTimer::singleShot(0, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
            });
        });
        QObject::connect(view.get(), &CMapView::forecastShown, [this](QDialog* shown) {
            auto* dialog = qobject_cast<ForecastDialog*>(shown);
            ASSERT_TRUE(dialog);
            forecasts.push_back(
                {view->window()->windowTitle(), dialog->tabBar()->count(), view->updateDone()});
            QTimer::singleShot(0, dialog, [this, dialog] {
                (forecastAnswer == kForecastUpdateResult ? dialog->updateButton() : dialog->okButton())
                    ->click();
            });
        });
    }
    void TearDown() override {
        view.reset();
        unsetenv("TRIPORA_CONTENT_BASE");
        unsetenv("TRIPORA_FAKE_TIME");
    }
    void tapForecast() {
        const QPoint p = CMapView::kForecastIcon.center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view.get(), &press);
    }
    size_t feedRequests() const {
        size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == kFeedFile;
        return n;
    }

    struct Forecast {
        QString title;
        int days;
        bool updateDone;
    };
    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    std::shared_ptr<platform::FixedUtcSource> source =
        std::make_shared<platform::FixedUtcSource>(kJan15Noon * 1000);
    tripora::testing::LocalHttpServer server;
    int feedStatus = 200;
    std::unique_ptr<CMapView> view;
    QStringList messages;
    std::vector<Forecast> forecasts;
    int forecastAnswer = QDialog::Accepted;
};

TEST_F(MapUpdateTest, TheMenuEntryFetchesTheForecastThePopupThenShowsIt) {
    ASSERT_EQ(view->cityList()->currentText(), QStringLiteral("New York NY"));
    tapForecast();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(
        messages[0],
        QStringLiteral(
            "An updated forecast is not available.\nPlease ActiveSync your device (PC must be On-line)."));
    EXPECT_TRUE(view->onCommand(kCmdGetUpdate));
    EXPECT_EQ(feedRequests(), 1u);
    EXPECT_EQ(messages.size(), 1) << "no failure";
    EXPECT_TRUE(view->updateDone());
    EXPECT_EQ(OnlineUpdate::waitingDialog(UpdateKind::Forecast), nullptr);
    const QString title = view->window()->windowTitle();
    tapForecast();
    ASSERT_EQ(forecasts.size(), 1u);
    EXPECT_EQ(forecasts[0].title, QStringLiteral("Forecast for New York NY"));
    EXPECT_EQ(forecasts[0].days, 5);
    EXPECT_FALSE(forecasts[0].updateDone) << "no blinking while the popup is open";
    EXPECT_EQ(view->window()->windowTitle(), title);
    EXPECT_TRUE(view->updateDone());
}

TEST_F(MapUpdateTest, AFailedUpdateSaysSo) {
    feedStatus = 404;
    EXPECT_TRUE(view->onCommand(kCmdGetUpdate));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
              QStringLiteral("Update Failed, Please make sure you are connected to the internet."));
    EXPECT_TRUE(view->updateDone());
}

TEST_F(MapUpdateTest, ThePopupsButtonUpdatesTheForecast) {
    WeatherStore weather(doc.store(), false);
    applyForecastFeed(weather, "h\nUSNY0996|TUE|1|2|300|WED|3|4|300|THU|5|6|300|FRI|7|8|300|SAT|9|10|300|\n",
                      SystemTime::fromSeconds(kJan15Noon - 12 * 3600).addDays(-3));
    forecastAnswer = kForecastUpdateResult;
    tapForecast();
    ASSERT_EQ(forecasts.size(), 1u);
    EXPECT_EQ(forecasts[0].days, 2);
    EXPECT_EQ(feedRequests(), 1u);
    EXPECT_TRUE(messages.isEmpty());
    forecastAnswer = QDialog::Accepted;
    tapForecast();
    ASSERT_EQ(forecasts.size(), 2u);
    EXPECT_EQ(forecasts[1].days, 5);
}

}  // namespace
}  // namespace tripora
