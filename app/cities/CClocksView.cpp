#include "app/cities/CClocksView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include "app/cities/CityDetailsDialog.h"
#include "app/cities/CityListDialog.h"
#include "app/cities/ClockPictures.h"
#include "app/cities/ClocksSettings.h"
#include "app/cities/HomeCityDialog.h"
#include "app/core/CommandIds.h"
#include "app/widgets/InputPanel.h"
#include "app/core/SettingsKey.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/time/TimeZoneService.h"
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

const QString kNoWeather = QStringLiteral("There is no weather information for this city.");
const QString kNoForecast =
    QStringLiteral("An updated forecast is not available.\nPlease ActiveSync your device (PC must be On-line).");

}  // namespace

CClocksView::CClocksView(CTriporaDoc& doc, QWidget* parent, std::shared_ptr<const platform::UtcSource> source)
    : CTriporaView(doc, QStringLiteral("Clocks"), parent),
      m_cities(doc.store()),
      m_clock(platform::deviceDirectory(), std::move(source)),
      m_biases(m_clock, platform::TimeZoneService::system()) {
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
}

CClocksView::~CClocksView() {
    m_stopFilling = true;
    if (m_filler.joinable()) m_filler.join();
}

void CClocksView::onInitialUpdate() {
    if (m_loaded) return;
    m_loaded = true;
    loadCities();
    startFilling();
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
    if (homeChosen && m_clocks[0].zone) setDeviceToHomeCity(m_clock, m_biases, *m_clocks[0].zone);
    refetchZones();
    readAlarmState();
}

void CClocksView::startFilling() {
    // The lists are filled on a thread of their own; its entries reach the lists on the
    // interface thread, in batches.
    auto store = document().store();
    m_filler = std::thread([this, store] {
        CityStore cities(store);
        platform::Database& db = cities.database();
        std::vector<std::pair<QString, platform::RecordId>> batch;
        auto flush = [&] {
            if (batch.empty()) return;
            QMetaObject::invokeMethod(this, [this, entries = std::move(batch)] { addEntries(entries); },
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
        QMetaObject::invokeMethod(this, [this] {
            m_listsFilled = true;
            emit listsFilledChanged();
        }, Qt::QueuedConnection);
    });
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
    // A city is listed once, however it arrives (the filling, a hint, its own clock).
    if (entryOf(clock, id) >= 0) return;
    int at = 0;
    while (at < list->count() && !before(name, list->itemText(at))) ++at;
    const QSignalBlocker quiet(list);
    list->insertItem(at, name, static_cast<quint32>(id));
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
        setDeviceToHomeCity(m_clock, m_biases, *m_clocks[0].zone);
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
    for (int i = 0; i < kClocks; ++i) m_biases.setZone(i, m_clocks[i].zone);
    m_refresh = true;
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

void CClocksView::readAlarmState() {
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
        case kHintAlarmChanged: readAlarmState(); return;
        case kHintCityEdited:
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
            m_deleted.insert(city->recordId);
            for (int i = 0; i < kClocks; ++i) {
                const int at = entryOf(i, city->recordId);
                if (at < 0) continue;
                const bool selected = m_clocks[i].list->currentIndex() == at;
                m_clocks[i].list->removeItem(at);
                if (selected) {
                    m_clocks[i].id = platform::kNoRecord;
                    m_clocks[i].zone.reset();
                    if (m_clocks[i].list->count() > 0) {
                        const QSignalBlocker quiet(m_clocks[i].list);
                        m_clocks[i].list->setCurrentIndex(0);
                        setClockCity(i, m_clocks[i].list->itemData(0).toUInt());
                    }
                }
            }
            break;
        case kHintCityAdded:
            if (!city) return;
            for (int i = 0; i < kClocks; ++i) addEntry(i, QString::fromStdU16String(city->name), city->recordId);
            break;
        default: return;
    }
    refetchZones();
    saveCities();
    tick();
}

bool CClocksView::onCommand(int commandId) {
    if (commandId == kCmdEditCitiesClocks) {
        m_timer.stop();
        // Every view hears what the list changes, this one included.
        CityListDialog::run(document(), nullptr, this);
        if (isVisible()) m_timer.start();
        return true;
    }
    // The forecast update arrives with its screen.
    return commandId == kCmdGetUpdate;
}

void CClocksView::editCity(int clock) {
    const platform::RecordId id = m_clocks[clock].id;
    auto city = m_cities.read(id);
    if (!city) return;
    CityChange change;
    const int result = CityDetailsDialog::editCity(*city, true, true, this, &change);
    CityHint hint;
    hint.recordId = id;
    if (result == QDialog::Accepted) {
        city->computeMapPosition();
        if (!m_cities.update(id, *city)) return;
        hint.name = city->name;
        hint.timeZoneIndex = city->timeZoneIndex;
        hint.mapX = city->mapX();
        hint.mapY = city->mapY();
        hint.nameChanged = change.nameChanged;
        hint.zoneChanged = change.zoneChanged;
        onUpdate(nullptr, kHintCityEdited, &hint);
        document().updateAllViews(this, kHintCityEdited, &hint);
    } else if (result == kDeleteCityResult) {
        if (!m_cities.remove(id)) return;
        onUpdate(nullptr, kHintCityDeleted, &hint);
        document().updateAllViews(this, kHintCityDeleted, &hint);
    }
}

void CClocksView::showForecast(int clock) {
    const auto city = m_cities.read(m_clocks[clock].id);
    if (!city) return;
    WeatherStore weather(document().store(), false);
    const auto record = weather.find(city->weatherCode);
    if (!record) {
        message(kNoWeather);
        return;
    }
    const SystemTime t = clock == 0 ? SystemTime::fromSeconds(m_clock.localSeconds()) : m_biases.localTime(clock);
    const auto age = forecastAge(*record, t);
    if (!age || *age >= 5) message(kNoForecast);
}

void CClocksView::message(const QString& text) {
    emit messageShown(text);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tripora"), text, QMessageBox::Ok, this);
    box.exec();
}

void CClocksView::tapAt(int x, int y) {
    const ClockTap tap = hitTestClocks(x, y);
    switch (tap.kind) {
        case ClockTap::EditCity: editCity(tap.clock); break;
        case ClockTap::Forecast: showForecast(tap.clock); break;
        case ClockTap::Elsewhere: InputPanel::instance().setShown(false); break;
        case ClockTap::Alarm: readAlarmState(); break;  // after the alarm settings
    }
}

void CClocksView::mousePressEvent(QMouseEvent* event) {
    tapAt(event->position().toPoint().x(), event->position().toPoint().y());
}

void CClocksView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    if (dpr != m_pictureRatio || m_background.size() != size() * dpr) {
        m_pictureRatio = dpr;
        m_background = clocksBackgroundPicture(width(), height(), dpr);
        m_faces[0] = clockFacePicture(68, dpr);
        m_faces[1] = clockFacePicture(47, dpr);
        m_icons[0] = clockIconPicture(ClockIcon::Alarm, dpr);
        m_icons[1] = clockIconPicture(ClockIcon::EditCity, dpr);
        m_icons[2] = clockIconPicture(ClockIcon::Forecast, dpr);
    }
    QPainter g(this);
    g.drawPixmap(0, 0, m_background);
    if (m_alarmShown) g.drawPixmap(kAlarmIcon.x, kAlarmIcon.y, m_icons[0]);
    for (int i = 0; i < kClocks; ++i) {
        g.drawPixmap(editIcons()[i].x, editIcons()[i].y, m_icons[1]);
        g.drawPixmap(forecastIcons()[i].x, forecastIcons()[i].y, m_icons[2]);
    }
    g.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kClocks; ++i) {
        const ClockFaceGeometry& face = clockFaces()[i];
        g.drawPixmap(face.left, face.top, m_faces[i == 0 ? 0 : 1]);
        const Clock& c = m_clocks[i];
        if (!c.drawn || c.id == platform::kNoRecord) continue;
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
