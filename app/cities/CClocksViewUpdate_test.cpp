// The Clocks tab's forecast update: its menu entry and the forecast dialog's button run
// a real update against a content server on the loopback.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <cstdlib>

#include "app/cities/CClocksView.h"
#include "app/core/CommandIds.h"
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
// Where the home clock's forecast icon is tapped.
constexpr int kHomeForecastX = 217 + 5, kHomeForecastY = 25 + 5;

class ClocksUpdateTest : public ::testing::Test, public tripora::testing::NewYorkUpdateDevice {
protected:
    void SetUp() override {
        setUpDevice();
        if (HasFatalFailure()) return;
        view = std::make_unique<CClocksView>(doc, nullptr, source);
        view->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        view->resize(240, 274);
        view->onInitialUpdate();
        // Messages are kept and closed; each forecast dialog is read and then ended as
        // `forecastAnswer` says.
        QObject::connect(view.get(), &CClocksView::messageShown, [this](const QString& text) {
            messages << text;
            acceptNextMessageBox();
        });
        QObject::connect(view.get(), &CClocksView::forecastShown, [this](QDialog* shown) {
            auto* dialog = qobject_cast<ForecastDialog*>(shown);
            ASSERT_TRUE(dialog);
            forecasts.push_back({dialog->tabBar()->count(), dialog->temperatureLabel(0)->text(),
                                 !dialog->synchronizeLine()->isHidden()});
            answerForecast(dialog, forecastAnswer);
        });
    }
    void TearDown() override { view.reset(); }
    struct Forecast {
        int days;
        QString firstColumn;
        bool synchronize;
    };
    std::unique_ptr<CClocksView> view;
    QStringList messages;
    std::vector<Forecast> forecasts;
    int forecastAnswer = QDialog::Accepted;
};

const QString kUpdateFailed =
    QStringLiteral("Update Failed, Please make sure you are connected to the internet.");

TEST_F(ClocksUpdateTest, TheMenuEntryFetchesTheForecastTheIconThenShows) {
    view->tapAt(kHomeForecastX, kHomeForecastY);
    ASSERT_EQ(messages.size(), 1);  // an empty record: not available yet
    EXPECT_TRUE(forecasts.empty());
    EXPECT_TRUE(view->onCommand(kCmdGetUpdate));
    EXPECT_EQ(feedRequests(), 1u);
    EXPECT_EQ(messages.size(), 1);  // no failure
    EXPECT_EQ(OnlineUpdate::waitingDialog(UpdateKind::Forecast), nullptr);
    view->tapAt(kHomeForecastX, kHomeForecastY);
    ASSERT_EQ(forecasts.size(), 1u);
    EXPECT_EQ(forecasts[0].days, 5);
    EXPECT_EQ(forecasts[0].firstColumn, QString::fromUtf8("41..30°"));
    EXPECT_FALSE(forecasts[0].synchronize);
}

TEST_F(ClocksUpdateTest, AFailedUpdateSaysSoAndKeepsTheStore) {
    feedStatus = 404;
    WeatherStore weather(doc.store(), false);
    const auto before = weather.find(u"USNY0996")->forecastDateBytes();
    EXPECT_TRUE(view->onCommand(kCmdGetUpdate));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], kUpdateFailed);
    EXPECT_EQ(weather.find(u"USNY0996")->forecastDateBytes(), before);
    // No server at all: the same message.
    setenv("TRIPORA_CONTENT_BASE", "http://127.0.0.1:1", 1);
    EXPECT_TRUE(view->onCommand(kCmdGetUpdate));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], kUpdateFailed);
}

TEST_F(ClocksUpdateTest, TheForecastsOwnButtonUpdatesIt) {
    // A forecast made three days ago: two days left and the call to update.
    WeatherStore weather(doc.store(), false);
    applyForecastFeed(weather, "h\nUSNY0996|TUE|1|2|300|WED|3|4|300|THU|5|6|300|FRI|7|8|300|SAT|9|10|300|\n",
                      SystemTime::fromSeconds(kJan15Noon - 12 * 3600).addDays(-3));
    forecastAnswer = kForecastUpdateResult;
    view->tapAt(kHomeForecastX, kHomeForecastY);
    ASSERT_EQ(forecasts.size(), 1u);
    EXPECT_EQ(forecasts[0].days, 2);
    EXPECT_TRUE(forecasts[0].synchronize);
    EXPECT_EQ(feedRequests(), 1u);  // the button started the update
    EXPECT_TRUE(messages.isEmpty());
    forecastAnswer = QDialog::Accepted;
    view->tapAt(kHomeForecastX, kHomeForecastY);
    ASSERT_EQ(forecasts.size(), 2u);
    EXPECT_EQ(forecasts[1].days, 5);
    EXPECT_FALSE(forecasts[1].synchronize);
}

}  // namespace
}  // namespace tripora
