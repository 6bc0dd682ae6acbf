#include "app/online/OnlineUpdate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "app/core/CTriporaDoc.h"
#include "app/core/CTriporaView.h"
#include "app/online/ServiceMessageDialog.h"
#include "app/online/WaitingDialog.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/DeviceClock.h"
#include "shared/CurrencyStore.h"
#include "shared/Messages.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

constexpr char kFeedFile[] = "/content/tripora/weather/norvane.fcs";
constexpr char kRatesFile[] = "/content/tripora/currencies/currency.dat";
constexpr char kWelcomeFile[] = "/content/tripora/service/ppc/400/welcome.txt";
constexpr char kMessageFile[] = "/content/tripora/service/ppc/400/message.txt";

// A tab view that runs updates as every tab does: its end-of-update handler ends the
// waiting dialog and shows the pending message, and keeps what it was told.
class UpdatingView final : public CTriporaView {
public:
    UpdatingView(CTriporaDoc& doc, UpdateKind kind)
        : CTriporaView(doc, QStringLiteral("Updating"), nullptr), m_kind(kind) {}

    struct End {
        uint64_t result;
        int64_t value;
        bool onInterfaceThread;
        bool waitingShown;
        QString waitingCaption;
    };
    std::vector<End> ends;

    int64_t onMessage(uint32_t msg, uint64_t wparam, int64_t lparam) override {
        if (msg != kMsgDownloadDone) return 0;
        WaitingDialog* waiting = OnlineUpdate::waitingDialog(m_kind);
        ends.push_back({wparam, lparam, QThread::currentThread() == qApp->thread(),
                        waiting && waiting->isVisible(), waiting ? waiting->windowTitle() : QString()});
        OnlineUpdate::finish(*this, m_kind);
        return 0;
    }

private:
    UpdateKind m_kind;
};

// A gate a server handler waits at until the test opens it.
class Gate final {
public:
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits until the gate opens; a gate the test never opens (an interface that did
    // not run meanwhile) lets the handler go on after half a minute, and the test fails.
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

const char* const kDayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

class OnlineUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.onNewDocument();
        server.server().Get(kFeedFile, [this](const httplib::Request&, httplib::Response& res) {
            if (feedGate) feedGate->wait();
            if (feedStatus != 200) {
                res.status = feedStatus;
                return;
            }
            // Day 1 is the device's today.
            const SystemTime today = deviceToday();
            std::string feed = "header\n";
            feed += std::string("USNY0996|") + kDayNames[today.dayOfWeek] +
                    "|41|30|300|X|42|31|4200|X|43|32|3200|X|44|33|3100|X|45|34|4400|\n";
            feed += std::string("UKXX0085|") + kDayNames[today.dayOfWeek] +
                    "|*|28|1000|X|50|40|300|X|51|41|300|X|52|42|300|X|53|43|300|\n";
            res.set_content(feed, "text/plain");
        });
        server.server().Get(kRatesFile, [this](const httplib::Request&, httplib::Response& res) {
            res.set_content("USD,0.95\r\nJPY,150.5\r\n", "text/plain");
        });
        server.server().Get(kWelcomeFile, [](const httplib::Request&, httplib::Response& res) {
            res.set_content("Welcome to Tripora|Forecasts and rates\nfresh from the net.", "text/plain");
        });
        server.server().Get(kMessageFile, [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Last-Modified", "Wed, 06 Jan 2027 10:00:00 GMT");
            res.set_content("An old note|already seen", "text/plain");
        });
        server.start();
        setenv("TRIPORA_CONTENT_BASE", server.base().c_str(), 1);
        // Service messages are answered with OK, and what they said is kept.
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<ServiceMessageDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            messages.push_back({dialog->titleLine()->text(), dialog->textField()->toPlainText()});
            dialog->okButton()->click();
        });
        answer.start();
    }
    void TearDown() override { unsetenv("TRIPORA_CONTENT_BASE"); }

    static SystemTime deviceToday() {
        const platform::DeviceClock clock(platform::deviceDirectory());
        SystemTime t = SystemTime::fromSeconds(clock.localSeconds());
        return t.addSeconds(-(t.hour * 3600 + t.minute * 60 + t.second));
    }
    std::vector<std::array<uint8_t, 16>> forecastDates() {
        WeatherStore weather(doc.store(), false);
        std::vector<std::array<uint8_t, 16>> dates;
        for (const char16_t* code : {u"USNY0996", u"UKXX0085", u"JAXX0085"}) {
            dates.push_back(weather.find(code)->forecastDateBytes());
        }
        return dates;
    }

    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    tripora::testing::LocalHttpServer server;
    Gate* feedGate = nullptr;
    int feedStatus = 200;
    QTimer answer;
    std::vector<std::pair<QString, QString>> messages;
};

TEST_F(OnlineUpdateTest, AForecastUpdateWaitsPaintingThenRefreshesAndShowsTheWelcome) {
    UpdatingView view(doc, UpdateKind::Forecast);
    view.show();
    Gate gate;
    feedGate = &gate;
    // While the feed is held back, the interface runs: the waiting dialog shows and
    // paints, and timers fire. Only then may the feed go.
    struct Seen {
        QString caption, captionLine, text;
        bool modal = false;
        int paints = 0;
        int ticks = 0;
    } seen;
    struct PaintCounter : QObject {
        int* paints;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && qobject_cast<WaitingDialog*>(o)) ++*paints;
            return false;
        }
    } counter;
    counter.paints = &seen.paints;
    qApp->installEventFilter(&counter);
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++seen.ticks;
        WaitingDialog* waiting = OnlineUpdate::waitingDialog(UpdateKind::Forecast);
        if (!waiting || !waiting->isVisible() || seen.paints == 0 || seen.ticks < 3) return;
        seen.caption = waiting->windowTitle();
        seen.captionLine = waiting->caption()->text();
        seen.text = waiting->text()->text();
        seen.modal = waiting->isModal() && QApplication::activeModalWidget() == waiting;
        watch.stop();
        gate.open();
    });
    watch.start();
    const SystemTime today = deviceToday();
    EXPECT_TRUE(OnlineUpdate::start(view, UpdateKind::Forecast, 7));
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(seen.caption, QStringLiteral("Updating Forecast"));
    EXPECT_EQ(seen.captionLine, QStringLiteral("Updating Forecast"));
    EXPECT_EQ(seen.text, QStringLiteral("Please wait..."));
    EXPECT_TRUE(seen.modal);
    EXPECT_GT(seen.paints, 0);
    ASSERT_EQ(view.ends.size(), 1u);
    EXPECT_EQ(view.ends[0].result, 1u);
    EXPECT_EQ(view.ends[0].value, 7);
    EXPECT_TRUE(view.ends[0].onInterfaceThread);
    EXPECT_TRUE(view.ends[0].waitingShown);  // the handler ends it
    EXPECT_EQ(view.ends[0].waitingCaption, QStringLiteral("Updating Forecast"));
    EXPECT_EQ(OnlineUpdate::waitingDialog(UpdateKind::Forecast), nullptr);
    // The first update ever shows the welcome text, its line feed a line break.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, QStringLiteral("Welcome to Tripora"));
    EXPECT_EQ(messages[0].second, QStringLiteral("Forecasts and rates\nfresh from the net."));
    // The store holds the feed, dated the device's today (or the next day when the
    // update ran over midnight).
    WeatherStore weather(doc.store(), false);
    const WeatherRecord ny = *weather.find(u"USNY0996");
    EXPECT_TRUE(ny.forecastDate() == today || ny.forecastDate() == today.addDays(1));
    EXPECT_EQ(ny.high(0), 41);
    EXPECT_EQ(ny.condition(1), 4200);
    EXPECT_EQ(weather.find(u"UKXX0085")->high(0), kHighNotGiven);
    EXPECT_FALSE(weather.find(u"JAXX0085")->forecastDate().isValid());  // not in the feed
    // A second update within ten days looks for no service message: nothing shows.
    EXPECT_TRUE(OnlineUpdate::start(view, UpdateKind::Forecast));
    EXPECT_EQ(view.ends.size(), 2u);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(OnlineUpdateTest, AFailedUpdateEndsWithFalseAndChangesNothing) {
    UpdatingView view(doc, UpdateKind::Forecast);
    const auto before = forecastDates();
    for (const int status : {404, 500}) {
        feedStatus = status;
        EXPECT_TRUE(OnlineUpdate::start(view, UpdateKind::Forecast));
        ASSERT_FALSE(view.ends.empty());
        EXPECT_EQ(view.ends.back().result, 0u) << status;
        EXPECT_EQ(forecastDates(), before) << status;
    }
    // No server at all: the same.
    setenv("TRIPORA_CONTENT_BASE", "http://127.0.0.1:1", 1);
    EXPECT_TRUE(OnlineUpdate::start(view, UpdateKind::Forecast));
    ASSERT_EQ(view.ends.size(), 3u);
    EXPECT_EQ(view.ends.back().result, 0u);
    EXPECT_EQ(forecastDates(), before);
    EXPECT_EQ(OnlineUpdate::waitingDialog(UpdateKind::Forecast), nullptr);
    EXPECT_EQ(OnlineUpdate::updateFailedText(),
              QStringLiteral("Update Failed, Please make sure you are connected to the internet."));
}

TEST_F(OnlineUpdateTest, ARatesUpdateWaitsAsUpdatingCurrencies) {
    UpdatingView view(doc, UpdateKind::Rates);
    EXPECT_TRUE(OnlineUpdate::start(view, UpdateKind::Rates, -3));
    ASSERT_EQ(view.ends.size(), 1u);
    EXPECT_TRUE(view.ends[0].waitingShown);
    EXPECT_EQ(view.ends[0].waitingCaption, QStringLiteral("Updating Currencies"));
    EXPECT_EQ(view.ends[0].result, 1u);
    EXPECT_EQ(view.ends[0].value, -3);
    EXPECT_EQ(OnlineUpdate::waitingDialog(UpdateKind::Rates), nullptr);
    CurrencyStore currencies(doc.store(), false);
    EXPECT_FLOAT_EQ(static_cast<float>(currencies.read(currencies.findBySymbol(u"JPY"))->rate), 150.5f);
}

TEST_F(OnlineUpdateTest, OneUpdateAtATime) {
    UpdatingView view(doc, UpdateKind::Forecast);
    Gate gate;
    feedGate = &gate;
    bool second = true;
    QTimer::singleShot(0, [&] {
        // Inside the first update's wait: a second one does not start.
        second = OnlineUpdate::start(view, UpdateKind::Rates);
        gate.open();
    });
    EXPECT_TRUE(OnlineUpdate::start(view, UpdateKind::Forecast));
    EXPECT_FALSE(second);
    EXPECT_EQ(view.ends.size(), 1u);
}

TEST(WaitingDialog, OnlyTheEndOfTheUpdateEndsIt) {
    WaitingDialog dialog(QStringLiteral("Updating Forecast"), nullptr);
    int result = -1;
    bool stillRunning = false;
    QTimer::singleShot(0, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        dialog.reject();
        dialog.accept();
        stillRunning = dialog.isVisible();
        dialog.end();
    });
    result = dialog.exec();
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(dialog.text()->text(), QStringLiteral("Please wait..."));
}

}  // namespace
}  // namespace tripora
