// For the tests of the views that start a forecast update: a seeded device in New York
// (zone 35, New York as home city) whose clock shows 07:00 on Friday 15 January 2027, and a
// content server on the loopback that serves a New York forecast, or answers with
// `feedStatus` when that is not 200. TRIPORA_CONTENT_BASE and TRIPORA_FAKE_TIME point the
// update at them while the object lives.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include "app/cities/CityStore.h"
#include "app/core/CTriporaDoc.h"
#include "app/online/ForecastDialog.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/DeviceClock.h"
#include "platform/time/UtcSource.h"
#include "shared/ClocksSettings.h"
#include "shared/SettingsKey.h"

namespace tripora::testing {

class NewYorkUpdateDevice {
public:
    static constexpr int64_t kJan15Noon = 1800014400;  // 2027-01-15T12:00:00Z, 07:00 in New York
    static constexpr char kFeedFile[] = "/content/tripora/weather/norvane.fcs";

    // Call from the test's SetUp (it may fail an assertion).
    void setUpDevice() {
        // The update reads the device's clock as the program does: at the same moment.
        setenv("TRIPORA_FAKE_TIME", "2027-01-15T12:00:00Z", 1);
        doc.onNewDocument();
        platform::DeviceClock clock(device.path(), source);
        ASSERT_TRUE(clock.setZoneIndex(35));
        ASSERT_TRUE(clock.setLocalTime(kJan15Noon - 5 * 3600));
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
    }
    ~NewYorkUpdateDevice() {
        unsetenv("TRIPORA_CONTENT_BASE");
        unsetenv("TRIPORA_FAKE_TIME");
    }

    // Accepts the message box the view is about to show, once its modal loop runs.
    static void acceptNextMessageBox() {
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
    }

    // Ends `dialog` once its modal loop runs: with its update button when `answer` is
    // kForecastUpdateResult, else with its OK button.
    static void answerForecast(ForecastDialog* dialog, int answer) {
        QTimer::singleShot(0, dialog, [dialog, answer] {
            (answer == kForecastUpdateResult ? dialog->updateButton() : dialog->okButton())->click();
        });
    }

    size_t feedRequests() const {
        size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == kFeedFile;
        return n;
    }

    ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    std::shared_ptr<platform::FixedUtcSource> source =
        std::make_shared<platform::FixedUtcSource>(kJan15Noon * 1000);
    LocalHttpServer server;
    int feedStatus = 200;
};

}  // namespace tripora::testing
