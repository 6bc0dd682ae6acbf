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
#include "app/core/CommandIds.h"
#include "app/map/CMapView.h"
#include "app/online/ForecastDialog.h"
#include "app/online/NewYorkUpdateDevice.h"
#include "app/online/OnlineUpdate.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "shared/ClocksSettings.h"
#include "shared/SettingsKey.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

constexpr int64_t kJan15Noon = tripora::testing::NewYorkUpdateDevice::kJan15Noon;

class MapUpdateTest : public ::testing::Test, public tripora::testing::NewYorkUpdateDevice {
protected:
    void SetUp() override {
        setUpDevice();
        if (HasFatalFailure()) return;
        SettingsKey(kHomeBiasKey).writeNumber(kHomeBiasKey, 300);
        view = std::make_unique<CMapView>(doc, nullptr, source);
        view->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        view->resize(240, 271);
        view->onActivate(true);
        QObject::connect(view.get(), &CMapView::messageShown, [this](const QString& text) {
            messages << text;
            acceptNextMessageBox();
        });
        QObject::connect(view.get(), &CMapView::forecastShown, [this](QDialog* shown) {
            auto* dialog = qobject_cast<ForecastDialog*>(shown);
            ASSERT_TRUE(dialog);
            forecasts.push_back(
                {view->window()->windowTitle(), dialog->tabBar()->count(), view->updateDone()});
            answerForecast(dialog, forecastAnswer);
        });
    }
    void TearDown() override { view.reset(); }
    void tapForecast() {
        const QPoint p = CMapView::kForecastIcon.center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view.get(), &press);
    }
    struct Forecast {
        QString title;
        int days;
        bool updateDone;
    };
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
