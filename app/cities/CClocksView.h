// The Clocks tab: five world clocks. Clock 1 is the home city and shows the device's
// own time; choosing another home city moves the device's clock and zone with it.
// Clocks 2 to 5 show their cities' local times. Each clock has a face, its time and
// date, a list to choose its city, and icons to edit the city and to see its forecast.
#pragma once

#include <QLocale>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "app/cities/CityStore.h"
#include "app/cities/CityTime.h"
#include "app/cities/ClockFace.h"
#include "app/cities/ClockLabels.h"
#include "app/core/CTriporaView.h"
#include "platform/time/DeviceClock.h"

class QComboBox;
class QDialog;
class QLabel;

namespace tripora {

class CClocksView final : public CTriporaView {
    Q_OBJECT
public:
    static constexpr int kClocks = 5;

    CClocksView(CTriporaDoc& doc, QWidget* parent,
                std::shared_ptr<const platform::UtcSource> source = platform::defaultUtcSource());
    ~CClocksView() override;

    void onInitialUpdate() override;
    void onActivate(bool active) override;
    void onUpdate(DocumentView* sender, int hint, const CityHint* city) override;
    bool onCommand(int commandId) override;
    // The end of the forecast update (kMsgDownloadDone): the waiting dialog ends, a
    // pending service message shows, and a failed update says so.
    int64_t onMessage(uint32_t msg, uint64_t wparam, int64_t lparam) override;

    // One tick of the one-second timer: the clocks' times, labels and hands.
    void tick();

    QComboBox* cityList(int clock) const { return m_clocks[clock].list; }
    platform::RecordId cityOf(int clock) const { return m_clocks[clock].id; }
    const ClockLabelTexts& labels(int clock) const { return m_clocks[clock].texts; }
    const SystemTime& shownTime(int clock) const { return m_clocks[clock].shown; }
    // Whether a clock's face shows hands: clock 1 always shows the device's own time,
    // clocks 2 to 5 only while they have a city.
    bool handsShown(int clock) const;
    // Whether a clock's edit-city and forecast icons are there: only for a clock with a city.
    bool iconsShown(int clock) const { return m_clocks[clock].id != platform::kNoRecord; }
    bool listsFilled() const { return m_listsFilled; }
    bool alarmShown() const { return m_alarmShown; }
    bool timerRunning() const { return m_timer.isActive(); }
    void setLocale(const QLocale& locale) { m_locale = locale; }
    platform::DeviceClock& deviceClock() { return m_clock; }

    // What a tap at (x, y) does, as a tap on the screen would.
    void tapAt(int x, int y);

signals:
    // The background fill of the city lists has finished.
    void listsFilledChanged();
    // A message the view shows the user (its text), for the screens that listen.
    void messageShown(const QString& text);
    // The Weather Forecast dialog of a clock's city is about to run.
    void forecastShown(QDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Clock {
        platform::RecordId id = platform::kNoRecord;
        std::optional<uint16_t> zone;
        QComboBox* list = nullptr;
        QLabel* time = nullptr;
        QLabel* date = nullptr;
        QLabel* weekday = nullptr;
        SystemTime shown;
        ClockLabelTexts texts;
        bool drawn = false;
    };

    void loadCities();
    void startFilling();
    void addEntries(const std::vector<std::pair<QString, platform::RecordId>>& entries);
    // Puts what the filling has delivered into the lists, once the view has shown its
    // first frame (or at once when it is not on screen).
    void takeFilledEntries();
    void addEntry(int clock, const QString& name, platform::RecordId id);
    int entryOf(int clock, platform::RecordId id) const;
    void selectEntry(int clock, platform::RecordId id);
    // A city chosen for a clock: remembered, stored, zones refetched, Today told.
    void setClockCity(int clock, platform::RecordId id);
    void cityChosen(int clock, int index);
    // Takes a new zone for the home city: the device moves to it keeping its UTC.
    void homeZoneChanged(uint16_t zoneIndex);
    // A deleted city leaves every clock that showed it without a city.
    void cityDeleted(platform::RecordId id);
    void refetchZones();
    void saveCities();
    void showClock(int clock, const SystemTime& t);
    void clearClock(int clock);
    void readAlarmState();
    // The forecast icon of a clock: the Weather Forecast dialog of its city, or why
    // there is none; the dialog's "Get Updated Forecast..." starts the update.
    void showForecast(int clock);
    // "Get Updated Forecast...": the forecast update with its waiting dialog.
    void getUpdatedForecast();
    // The City Details of a clock's city; the lists follow what it changed.
    void editCity(int clock);
    void message(const QString& text);

    CityStore m_cities;
    platform::DeviceClock m_clock;
    ClockBiases m_biases;
    QLocale m_locale;
    std::array<Clock, kClocks> m_clocks;
    QTimer m_timer;
    bool m_refresh = true;
    bool m_loaded = false;
    bool m_listsFilled = false;
    bool m_alarmShown = false;
    std::set<platform::RecordId> m_deleted;  // by hints, so that the filling leaves them out
    std::thread m_filler;
    std::atomic<bool> m_stopFilling{false};
    // What the filling delivered before the first frame: the clocks come first on screen,
    // the long lists after.
    std::vector<std::pair<QString, platform::RecordId>> m_filledEntries;
    bool m_fillingDone = false;
    bool m_painted = false;
    qreal m_pictureRatio = 0;
    QPixmap m_faces[2];
    QPixmap m_icons[3];
};

}  // namespace tripora
