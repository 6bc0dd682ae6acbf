#include "app/cities/CClocksView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include "app/cities/AlarmRules.h"
#include "app/cities/AlarmSettingsDialog.h"
#include "app/cities/AlarmSound.h"
#include "app/cities/CityDetailsDialog.h"
#include "app/cities/CityListDialog.h"
#include "app/cities/ClockPictures.h"
#include "shared/ClocksSettings.h"
#include "app/cities/HomeCityDialog.h"
#include "app/core/CommandIds.h"
#include "shared/SettingsKey.h"
#include "app/online/ForecastDialog.h"
#include "app/online/ForecastState.h"
#include "app/online/OnlineUpdate.h"
#include "app/resources/Text.h"
#include "app/widgets/InputPanel.h"
#include "app/widgets/QtText.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/registry/Registry.h"
#include "platform/time/TimeZoneService.h"
#include "shared/Messages.h"
#include "shared/NotifyTodayItem.h"
#include "shared/WeatherStore.h"

namespace tripora {

namespace {

// Where each clock's labels and list sit, beside and under its face.
struct ClockLayout {
    QRect time, date, weekday, list;
};
const ClockLayout kLayouts[CClocksView::kClocks] = {
    {{96, 2, 120, 24}, {96, 27, 120, 18}, {}, {96, 48, 140, 21}},
    {{51, 76, 46, 16}, {51, 92, 46, 14}, {51, 106, 46, 14}, {2, 124, 116, 21}},
    {{51, 153, 46, 16}, {51, 169, 46, 14}, {51, 183, 46, 14}, {2, 201, 116, 21}},
    {{170, 153, 46, 16}, {170, 169, 46, 14}, {170, 183, 46, 14}, {121, 201, 116, 21}},
    {{170, 76, 46, 16}, {170, 92, 46, 14}, {170, 106, 46, 14}, {121, 124, 116, 21}},
};

// The clock lists keep their entries in name order, without regard to case, so an
// index names the same city in all five.
bool before(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

}  // namespace

CClocksView::CClocksView(CTriporaDoc& doc, QWidget* parent, std::shared_ptr<const platform::UtcSource> source)
    : CTriporaView(doc, QStringLiteral("Clocks"), parent),
      m_cities(doc.store()),
      m_clock(platform::deviceDirectory(), std::move(source)),
      m_biases(m_clock, platform::TimeZoneService::system()) {
    alarmProgram = QCoreApplication::applicationFilePath();
    playAlarmSoundOnce = [](int index) { AlarmSound().playOnce(index); };
    QFont small = font();
    small.setPixelSize(11);
    QFont bold(QStringLiteral("Tahoma"));
    bold.setPixelSize(22);
    bold.setBold(true);
    for (int i = 0; i < kClocks; ++i) {
        Clock& c = m_clocks[i];
        const ClockLayout& l = kLayouts[i];
        c.time = new QLabel(this);
        c.time->setGeometry(l.time);
        c.time->setFont(i == 0 ? bold : small);
        c.date = new QLabel(this);
        c.date->setGeometry(l.date);
        c.date->setFont(small);
        if (i > 0) {
            c.weekday = new QLabel(this);
            c.weekday->setGeometry(l.weekday);
            c.weekday->setFont(small);
        }
        c.list = new QComboBox(this);
        c.list->setGeometry(l.list);
        c.list->setFont(small);
        c.list->setMaxVisibleItems(12);
        connect(c.list, &QComboBox::activated, this, [this, i](int index) { cityChosen(i, index); });
    }
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CClocksView::tick);
    // A list that drops down hides the input panel (see eventFilter).
    for (const Clock& c : m_clocks) c.list->view()->parentWidget()->installEventFilter(this);
}

CClocksView::~CClocksView() {
    m_stopFilling = true;
    if (m_filler.joinable()) m_filler.join();
}

void CClocksView::onInitialUpdate() {
    if (m_loaded) return;
    m_loaded = true;
    loadCities();
    // The lists' filling reads every city from the store the first frame also reads:
    // it starts after that frame, or at once when the view is not on screen.
    QTimer::singleShot(0, this, [this] {
        if (m_painted || !isVisible()) startFilling();
    });
    tick();
}

void CClocksView::loadCities() {
    const SettingsKey key(kClockCitiesKey);
    int32_t home = -1;
    // Without a home city yet (the first start), ask for one.
    bool homeChosen = false;
    if (!key.readNumber(kClockCityValues[0], &home, -1) || home == -1) {
        HomeCityDialog dialog(m_cities, this);
        dialog.exec();
        home = -1;
        key.readNumber(kClockCityValues[0], &home, -1);
        homeChosen = home != -1;
    }
    for (int i = 0; i < kClocks; ++i) {
        int32_t stored = 0;
        platform::RecordId id = platform::kNoRecord;
        if (i == 0) {
            id = static_cast<platform::RecordId>(home);
        } else if (key.readNumber(kClockCityValues[i], &stored, 0)) {
            id = static_cast<platform::RecordId>(stored);
        } else {
            id = m_cities.findByName(kDefaultClockCities[i]);
        }
        if (const auto city = m_cities.read(id)) {
            m_clocks[i].id = id;
            m_clocks[i].zone = city->timeZoneIndex;
            addEntry(i, QString::fromStdU16String(city->name), id);
            m_clocks[i].list->setCurrentIndex(0);
        }
    }
    // The device's clock follows the home city from the start, as it does whenever
    // clock 1's city is chosen: its time moves from the device's own to the city's.
    if (homeChosen && m_clocks[0].zone) moveDeviceHome(*m_clocks[0].zone);
    refetchZones();
    readAlarmState();
}

void CClocksView::startFilling() {
    if (m_filler.joinable()) return;
    // The lists are filled on a thread of their own; its entries reach the lists on the
    // interface thread, in batches.
    auto store = document().store();
    m_filler = std::thread([this, store] {
        CityStore cities(store);
        platform::Database& db = cities.database();
        std::vector<std::pair<QString, platform::RecordId>> batch;
        auto flush = [&] {
            if (batch.empty()) return;
            QMetaObject::invokeMethod(
                this,
                [this, entries = std::move(batch)] {
                    m_filledEntries.insert(m_filledEntries.end(), entries.begin(), entries.end());
                    takeFilledEntries();
                },
                Qt::QueuedConnection);
            batch.clear();
        };
        platform::Record record;
        for (auto id = db.seekToIndex(0); id && !m_stopFilling; id = db.seekNext()) {
            if (!db.readCurrent(record)) continue;
            batch.emplace_back(QString::fromStdU16String(CityRecord::fromRecord(record).name), id);
            if (batch.size() >= 32) flush();
        }
        flush();
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_fillingDone = true;
                takeFilledEntries();
            },
            Qt::QueuedConnection);
    });
}

void CClocksView::takeFilledEntries() {
    if (!m_painted && isVisible()) return;  // the first paint calls again
    if (!m_filledEntries.empty()) {
        const auto entries = std::move(m_filledEntries);
        m_filledEntries.clear();
        addEntries(entries);
    }
    if (m_fillingDone && !m_listsFilled) {
        m_listsFilled = true;
        emit listsFilledChanged();
    }
}

void CClocksView::addEntries(const std::vector<std::pair<QString, platform::RecordId>>& entries) {
    for (const auto& [name, id] : entries) {
        // A city deleted while the lists were being filled stays out of them.
        if (m_deleted.count(id)) continue;
        for (int i = 0; i < kClocks; ++i) {
            // The list's own city is there already.
            if (m_clocks[i].id != id) addEntry(i, name, id);
        }
    }
}

void CClocksView::addEntry(int clock, const QString& name, platform::RecordId id) {
    QComboBox* list = m_clocks[clock].list;
    // The list is sorted, so the place is found by halving: the first entry that sorts
    // after the name. Entries of the same name sit just before it, and a city is listed
    // once however it arrives (the filling, a hint, its own clock), so those are checked.
    int low = 0, high = list->count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (before(name, list->itemText(mid)))
            high = mid;
        else
            low = mid + 1;
    }
    for (int same = low - 1; same >= 0 && !before(list->itemText(same), name); --same) {
        if (list->itemData(same).toUInt() == id) return;
    }
    const QSignalBlocker quiet(list);
    list->insertItem(low, name, static_cast<quint32>(id));
    // A list's first entry would become its selection: a clock without a city keeps none.
    if (m_clocks[clock].id == platform::kNoRecord) list->setCurrentIndex(-1);
}

int CClocksView::entryOf(int clock, platform::RecordId id) const {
    return m_clocks[clock].list->findData(static_cast<quint32>(id));
}

void CClocksView::selectEntry(int clock, platform::RecordId id) {
    const QSignalBlocker quiet(m_clocks[clock].list);
    m_clocks[clock].list->setCurrentIndex(entryOf(clock, id));
}

void CClocksView::cityChosen(int clock, int index) {
    const platform::RecordId id = m_clocks[clock].list->itemData(index).toUInt();
    if (id == platform::kNoRecord) return;
    setClockCity(clock, id);
    if (clock == 0 && m_clocks[0].zone) {
        moveDeviceHome(*m_clocks[0].zone);
    }
    tick();
}

void CClocksView::setClockCity(int clock, platform::RecordId id) {
    const auto city = m_cities.read(id);
    if (!city) return;
    m_clocks[clock].id = id;
    m_clocks[clock].zone = city->timeZoneIndex;
    SettingsKey(kClockCitiesKey).writeNumber(kClockCityValues[clock], static_cast<int32_t>(id));
    refetchZones();
    notifyTodayItem();
}

void CClocksView::refetchZones() {
    // Without a home city the device's own zone stands in for it: clock 1 shows the
    // device's time, and the other clocks are reckoned from that zone, so they stay true.
    m_biases.setZone(0, m_clocks[0].zone ? m_clocks[0].zone : std::optional<uint16_t>(m_clock.zoneIndex()));
    for (int i = 1; i < kClocks; ++i) m_biases.setZone(i, m_clocks[i].zone);
    m_refresh = true;
}

void CClocksView::homeZoneChanged(uint16_t zoneIndex) {
    // As when another home city is chosen: the device's local time and zone become the
    // city's, and its UTC stays what it was.
    m_clocks[0].zone = zoneIndex;
    moveDeviceHome(zoneIndex);
}

void CClocksView::moveDeviceHome(uint16_t zoneIndex) {
    const auto before = m_clock.now();
    if (!setDeviceToHomeCity(m_clock, m_biases, zoneIndex)) return;
    const auto after = m_clock.now();
    const int64_t shift = (after.local - after.utc) - (before.local - before.utc);
    if (shift == 0) return;
    // The alarm's timed start follows the new home time.
    const auto requests = platform::LaunchRequests::forDevice();
    const auto pending = requests.find(alarmProgram.toStdU16String());
    if (!pending) return;
    const SettingsKey key(kAlarmKey);
    int32_t state = 0, minutes = -1;
    key.readNumber(u"Alarm_State", &state, 0);
    key.readNumber(u"Alarm_Time", &minutes, -1);
    std::optional<int> alarmMinutes;
    if (state != 0 && minutes >= 0 && minutes < 24 * 60) alarmMinutes = minutes;
    requests.runAppAtTime(pending->program,
                          replannedLaunchInstant(pending->localInstant, shift, after.local, alarmMinutes));
}

void CClocksView::cityDeleted(platform::RecordId id) {
    m_deleted.insert(id);
    const SettingsKey key(kClockCitiesKey);
    bool shown = false;
    for (int i = 0; i < kClocks; ++i) {
        Clock& c = m_clocks[i];
        const QSignalBlocker quiet(c.list);
        const int at = entryOf(i, id);
        if (at >= 0) c.list->removeItem(at);
        if (c.id != id) continue;
        // The clock shows no city until the user chooses one; the device keeps its time
        // and zone. Its stored city goes too, so that a city added later under the same
        // record id does not take the clock over.
        c.id = platform::kNoRecord;
        c.zone.reset();
        c.list->setCurrentIndex(-1);
        key.writeNumber(kClockCityValues[i], static_cast<int32_t>(platform::kNoRecord));
        shown = true;
    }
    if (shown) notifyTodayItem();
}

void CClocksView::saveCities() {
    const SettingsKey key(kClockCitiesKey);
    for (int i = 0; i < kClocks; ++i) {
        if (m_clocks[i].id != platform::kNoRecord) {
            key.writeNumber(kClockCityValues[i], static_cast<int32_t>(m_clocks[i].id));
        }
    }
}

void CClocksView::tick() {
    m_biases.tick();
    // One reading of the device clock serves all five clocks.
    const auto now = m_clock.now();
    showClock(0, SystemTime::fromSeconds(now.local));
    for (int i = 1; i < kClocks; ++i) {
        if (m_clocks[i].id == platform::kNoRecord) {
            // A clock without a city shows no time.
            if (m_refresh) clearClock(i);
            continue;
        }
        const SystemTime t = m_biases.localTime(i, now);
        // Clocks without seconds change once a minute, unless everything is redrawn: at
        // their second 0, or at the first tick of a minute whose second 0 no tick saw.
        const SystemTime& shown = m_clocks[i].shown;
        const bool sameMinute = t.addSeconds(-t.second) == shown.addSeconds(-shown.second);
        if (!m_refresh && t.second != 0 && sameMinute) continue;
        showClock(i, t);
    }
    m_refresh = false;
    update();
}

void CClocksView::showClock(int clock, const SystemTime& t) {
    Clock& c = m_clocks[clock];
    c.shown = t;
    c.drawn = true;
    c.texts = clock == 0 ? homeClockLabels(t, m_locale) : cityClockLabels(t, m_locale);
    c.time->setText(c.texts.time);
    c.date->setText(c.texts.date);
    if (c.weekday) c.weekday->setText(c.texts.weekday);
}

void CClocksView::clearClock(int clock) {
    Clock& c = m_clocks[clock];
    c.drawn = false;
    c.texts = {};
    c.time->clear();
    c.date->clear();
    if (c.weekday) c.weekday->clear();
}

bool CClocksView::handsShown(int clock) const {
    const Clock& c = m_clocks[clock];
    return c.drawn && (clock == 0 || c.id != platform::kNoRecord);
}

void CClocksView::readAlarmState() {
    // The key is made first so that looking writes nothing: a missing "Alarm_State"
    // stays missing, and Alarm Settings still opens with the alarm on the first time.
    if (auto hive = platform::RegistryHive::device()) {
        platform::RegKey made;
        hive->createKey(platform::RegRoot::LocalMachine, kAlarmKey, &made);
    }
    int32_t state = 0;
    SettingsKey(kAlarmKey).readNumber(u"Alarm_State", &state, 0);
    m_alarmShown = state != 0;
    update();
}

void CClocksView::onActivate(bool active) {
    if (active) {
        InputPanel::instance().setShown(false);
        refetchZones();
        m_timer.start();
        tick();
    } else {
        m_timer.stop();
    }
}

void CClocksView::onUpdate(DocumentView*, int hint, const CityHint* city) {
    switch (hint) {
        case kHintRepaint: {
            m_refresh = true;
            bool dropped = false;
            for (const Clock& c : m_clocks) dropped = dropped || c.list->view()->isVisible();
            if (InputPanel::instance().isShown() && !dropped) InputPanel::instance().setShown(false);
            return;
        }
        case kHintAlarmChanged:
            readAlarmState();
            return;
        case kHintCityEdited:
            // The home city's new zone takes the device along before the lists follow.
            if (city && m_clocks[0].id == city->recordId && m_clocks[0].zone != city->timeZoneIndex) {
                homeZoneChanged(city->timeZoneIndex);
            }
            if (city && city->nameChanged) {
                const QString name = QString::fromStdU16String(city->name);
                for (int i = 0; i < kClocks; ++i) {
                    const int at = entryOf(i, city->recordId);
                    if (at < 0) continue;
                    const bool selected = m_clocks[i].list->currentIndex() == at;
                    m_clocks[i].list->removeItem(at);
                    addEntry(i, name, city->recordId);
                    if (selected) {
                        selectEntry(i, city->recordId);
                        setClockCity(i, city->recordId);
                    }
                }
            }
            for (Clock& c : m_clocks) {
                if (city && c.id == city->recordId) c.zone = city->timeZoneIndex;
            }
            break;
        case kHintCityDeleted:
            if (!city) return;
            cityDeleted(city->recordId);
            break;
        case kHintCityAdded:
            if (!city) return;
            for (int i = 0; i < kClocks; ++i)
                addEntry(i, QString::fromStdU16String(city->name), city->recordId);
            break;
        default:
            return;
    }
    refetchZones();
    saveCities();
    tick();
}

void CClocksView::showAlarmSettings() {
    AlarmSettingsDialog dialog(m_clock, alarmProgram, playAlarmSoundOnce, this);
    dialog.exec();
    readAlarmState();
    update();
}

bool CClocksView::onCommand(int commandId) {
    if (commandId == kCmdAlarmSettings) {
        showAlarmSettings();
        return true;
    }
    if (commandId == kCmdEditCitiesClocks) {
        // The clocks keep ticking behind the list. Every view hears what the list
        // changes, this one included; once it closes, every clock shows the time at once.
        CityListDialog::run(document(), nullptr, this);
        m_refresh = true;
        tick();
        return true;
    }
    if (commandId == kCmdGetUpdate) {
        getUpdatedForecast();
        return true;
    }
    return false;
}

void CClocksView::getUpdatedForecast() { OnlineUpdate::start(*this, UpdateKind::Forecast); }

int64_t CClocksView::onMessage(uint32_t msg, uint64_t wparam, int64_t) {
    if (msg != kMsgDownloadDone) return 0;
    OnlineUpdate::finish(*this, UpdateKind::Forecast);
    if (!wparam) message(OnlineUpdate::updateFailedText());
    // Everything is drawn anew at the next tick, as after any change of the stores.
    m_refresh = true;
    return 0;
}

void CClocksView::editCity(int clock) {
    const auto stored = editStoredCity(m_cities, m_clocks[clock].id, this);
    if (!stored) return;
    onUpdate(nullptr, stored->hint, &stored->city);
    document().updateAllViews(this, stored->hint, &stored->city);
}

void CClocksView::showForecast(int clock) {
    const auto city = m_cities.read(m_clocks[clock].id);
    if (!city) return;
    WeatherStore weather(document().store(), false);
    const SystemTime t =
        clock == 0 ? SystemTime::fromSeconds(m_clock.localSeconds()) : m_biases.localTime(clock);
    ForecastLookup found = lookUpForecast(weather, city->weatherCode, t, temperatureInCelsius());
    if (found.kind != ForecastLookup::Ready) {
        message(QString::fromStdU16String(forecastMessage(found.kind)));
        return;
    }
    // The main window says whose forecast shows while the dialog is open.
    QWidget* top = window();
    const QString title = top->windowTitle();
    top->setWindowTitle(QString::fromStdU16String(city->name) + qText(text::kForecastTitleSuffix));
    ForecastDialog dialog(std::move(*found.state), this, m_locale);
    emit forecastShown(&dialog);
    const int result = dialog.exec();
    top->setWindowTitle(title);
    if (result == kForecastUpdateResult) getUpdatedForecast();
}

void CClocksView::message(const QString& text) {
    emit messageShown(text);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tripora"), text, QMessageBox::Ok, this);
    box.exec();
}

void CClocksView::tapAt(int x, int y) {
    ClockTap tap = hitTestClocks(x, y);
    // Where a clock without a city has no icons, a tap lands on the screen itself.
    const bool onIcon = tap.kind == ClockTap::EditCity || tap.kind == ClockTap::Forecast;
    if (onIcon && !iconsShown(tap.clock)) tap.kind = ClockTap::Elsewhere;
    switch (tap.kind) {
        case ClockTap::EditCity:
            editCity(tap.clock);
            break;
        case ClockTap::Forecast:
            showForecast(tap.clock);
            break;
        case ClockTap::Elsewhere:
            InputPanel::instance().setShown(false);
            break;
        case ClockTap::Alarm:
            showAlarmSettings();
            break;
    }
}

bool CClocksView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        for (const Clock& c : m_clocks) {
            if (watched == c.list->view()->parentWidget()) InputPanel::instance().setShown(false);
        }
    }
    return CTriporaView::eventFilter(watched, event);
}

void CClocksView::mousePressEvent(QMouseEvent* event) {
    tapAt(event->position().toPoint().x(), event->position().toPoint().y());
}

void CClocksView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    if (dpr != m_pictureRatio) {
        m_pictureRatio = dpr;
        m_faces[0] = clockFacePicture(68, dpr);
        m_faces[1] = clockFacePicture(47, dpr);
        m_icons[0] = clockIconPicture(ClockIcon::Alarm, dpr);
        m_icons[1] = clockIconPicture(ClockIcon::EditCity, dpr);
        m_icons[2] = clockIconPicture(ClockIcon::Forecast, dpr);
    }
    if (!m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, [this] {
            if (m_loaded) startFilling();
            takeFilledEntries();
        });
    }
    QPainter g(this);
    drawClocksBackground(g, width(), height());
    if (m_alarmShown) g.drawPixmap(kAlarmIcon.x, kAlarmIcon.y, m_icons[0]);
    for (int i = 0; i < kClocks; ++i) {
        if (!iconsShown(i)) continue;
        g.drawPixmap(editIcons()[i].x, editIcons()[i].y, m_icons[1]);
        g.drawPixmap(forecastIcons()[i].x, forecastIcons()[i].y, m_icons[2]);
    }
    g.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kClocks; ++i) {
        const ClockFaceGeometry& face = clockFaces()[i];
        g.drawPixmap(face.left, face.top, m_faces[i == 0 ? 0 : 1]);
        const Clock& c = m_clocks[i];
        if (!handsShown(i)) continue;
        const QPointF centre(face.left + face.size / 2.0, face.top + face.size / 2.0);
        auto hand = [&](int length, int position, const QPen& pen) {
            const HandEnd end = handEnd(face, length, position);
            g.setPen(pen);
            g.drawLine(centre, QPointF(end.x, end.y));
        };
        if (face.hasSecondHand) hand(face.secondLength, c.shown.second, QPen(QColor(200, 40, 40), 1));
        hand(face.minuteLength, c.shown.minute, QPen(QColor(40, 52, 80), 1));
        hand(face.hourLength, hourHandPosition(c.shown.hour, c.shown.minute), QPen(Qt::black, 2));
    }
}

}  // namespace tripora
