#include "app/map/CMapView.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTime>
#include <algorithm>
#include <cstring>

#include "app/cities/CityDetailsDialog.h"
#include "app/cities/CityListDialog.h"
#include "app/cities/CityTime.h"
#include "app/cities/ClockFace.h"
#include "app/cities/ClockLabels.h"
#include "app/cities/ClockPictures.h"
#include "shared/ClocksSettings.h"
#include "app/core/CommandIds.h"
#include "shared/SettingsKey.h"
#include "app/map/MapPictures.h"
#include "app/map/SunGeometry.h"
#include "app/online/ForecastDialog.h"
#include "app/online/ForecastState.h"
#include "app/online/OnlineUpdate.h"
#include "app/resources/Text.h"
#include "app/widgets/QtText.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/time/TimeZoneService.h"
#include "shared/Messages.h"
#include "shared/WeatherStore.h"

namespace tripora {

namespace {

const QString kNoWeather = QStringLiteral("There is no weather information for this city.");
const QString kNoForecast = QStringLiteral(
    "An updated forecast is not available.\nPlease ActiveSync your device (PC must be On-line).");

constexpr QRgb kCityDot = qRgb(255, 214, 64);
constexpr int kArm = 7;  // the marker's arms reach 7 pixels each way from its centre

// The map's clock face: the home clock's face and hands, at the map's corner.
ClockFaceGeometry mapFace() {
    ClockFaceGeometry face = clockFaces()[0];
    face.left = CMapView::kFaceCorner.x();
    face.top = CMapView::kFaceCorner.y();
    return face;
}

bool inside(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height();
}

}  // namespace

CMapView::CMapView(CTriporaDoc& doc, QWidget* parent, std::shared_ptr<const platform::UtcSource> source)
    : CTriporaView(doc, QStringLiteral("Map"), parent),
      m_cities(doc.store()),
      m_clock(platform::deviceDirectory(), std::move(source)),
      m_day(mapDayPicture()),
      m_night(mapNightPicture()) {
    QFont small = font();
    small.setPixelSize(11);
    m_list = new QComboBox(this);
    m_list->setGeometry(80, 150, 130, 21);
    m_list->setFont(small);
    m_list->setMaxVisibleItems(12);
    m_list->installEventFilter(this);
    connect(m_list, &QComboBox::activated, this, [this](int index) {
        showCity(index);
        saveSelection();
        shade();
    });
    QFont bold(QStringLiteral("Tahoma"));
    bold.setPixelSize(18);
    bold.setBold(true);
    m_timeLabel = new QLabel(this);
    m_timeLabel->setGeometry(80, 178, 130, 24);
    m_timeLabel->setFont(bold);
    m_clean = m_day.copy();
    m_canvas = m_clean.copy();
    connect(&m_timer, &QTimer::timeout, this, &CMapView::tick);
    setMouseTracking(true);
}

CMapView::~CMapView() = default;

void CMapView::onActivate(bool active) {
    if (!active) {
        m_timer.stop();
        return;
    }
    m_timer.start(kBlinkMs);
    m_shadingDue = true;
    if (!m_built) {
        m_built = true;
        buildList();
    } else if (m_selected >= 0 && m_selected < m_list->count()) {
        m_list->setCurrentIndex(m_selected);
    }
    tick();
}

void CMapView::buildList() {
    int32_t home = kNoSelection;
    SettingsKey(kClockCitiesKey).readNumber(kClockCityValues[0], &home, kNoSelection);
    int32_t remembered = -1;
    SettingsKey(kCityMapKey).readNumber(kCityMapKey, &remembered, -1);
    int toSelect = remembered;
    m_list->clear();
    m_points.clear();
    m_cities.forEach([&](platform::RecordId id, const CityRecord& city) {
        if (static_cast<int32_t>(id) == home) toSelect = m_list->count();
        m_points.append({city.mapX(), city.mapY()});
        m_list->addItem(QString::fromStdU16String(city.name), QVariant::fromValue<quint32>(id));
    });
    if (toSelect >= 0 && toSelect < m_list->count()) {
        showCity(toSelect);
        saveSelection();
    } else if (m_list->count() > 0) {
        // Nothing remembered: the first city, without a marker.
        m_list->setCurrentIndex(0);
        m_selected = 0;
        const auto city = m_cities.read(idAt(0));
        m_zone = city ? std::optional<uint16_t>(city->timeZoneIndex) : std::nullopt;
        m_refresh = true;
    }
    m_shadingDue = true;
}

platform::RecordId CMapView::idAt(int index) const {
    return static_cast<platform::RecordId>(m_list->itemData(index).value<quint32>());
}

int CMapView::entryOf(platform::RecordId id) const {
    for (int i = 0; i < m_list->count(); ++i) {
        if (idAt(i) == id) return i;
    }
    return -1;
}

void CMapView::showCity(int index) {
    if (index < 0 || index >= m_list->count()) return;
    m_selected = index;
    if (m_list->currentIndex() != index) m_list->setCurrentIndex(index);
    const auto city = m_cities.read(idAt(index));
    m_zone = city ? std::optional<uint16_t>(city->timeZoneIndex) : std::nullopt;
    m_refresh = true;
    removeMarker();
    placeMarker();
    updateTime();
    update();
}

void CMapView::saveSelection() const { SettingsKey(kCityMapKey).writeNumber(kCityMapKey, m_selected); }

void CMapView::shade() {
    const bool crosshair = m_crosshairShown;
    m_clean = m_day.copy();
    const NightShading night(sunPositionAt(sunInstantOf(m_clock.utcSeconds())), kMapArea.width(),
                             kMapArea.height());
    copyNightSide(m_clean, m_night, night);
    for (int i = 0; i < m_points.size(); ++i) {
        const MapPoint& p = m_points.at(i);
        if (p.onMap() && inside(m_clean, p.x, p.y)) m_clean.setPixel(p.x, p.y, kCityDot);
    }
    m_canvas = m_clean.copy();
    const bool marker = m_markerPlaced;
    m_markerPlaced = false;
    if (marker) placeMarker();
    if (crosshair) invertCrosshair(m_crosshair);
    ++m_shadings;
    update(kMapArea);
}

void CMapView::placeMarker() {
    if (m_selected < 0 || m_selected >= m_points.size()) return;
    const MapPoint p = m_points.at(m_selected);
    if (!p.onMap()) return;
    m_marker = p;
    for (int d = -kArm; d <= kArm; ++d) {
        m_underHorizontal[d + kArm] = inside(m_canvas, p.x + d, p.y) ? m_canvas.pixel(p.x + d, p.y) : 0;
        m_underVertical[d + kArm] = inside(m_canvas, p.x, p.y + d) ? m_canvas.pixel(p.x, p.y + d) : 0;
    }
    m_markerPlaced = true;
    paintMarker();
}

void CMapView::paintMarker() {
    if (!m_markerPlaced) return;
    const QRgb colour = m_blinkWhite ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    for (int d = -kArm; d <= kArm; ++d) {
        if (inside(m_canvas, m_marker.x + d, m_marker.y))
            m_canvas.setPixel(m_marker.x + d, m_marker.y, colour);
        if (inside(m_canvas, m_marker.x, m_marker.y + d))
            m_canvas.setPixel(m_marker.x, m_marker.y + d, colour);
    }
    update(kMapArea);
}

void CMapView::removeMarker() {
    if (!m_markerPlaced) return;
    // The vertical arm first: its centre pixel was saved after nothing else was drawn, as
    // was the horizontal arm's, so either order restores the same pixels.
    for (int d = -kArm; d <= kArm; ++d) {
        if (inside(m_canvas, m_marker.x, m_marker.y + d))
            m_canvas.setPixel(m_marker.x, m_marker.y + d, m_underVertical[d + kArm]);
        if (inside(m_canvas, m_marker.x + d, m_marker.y))
            m_canvas.setPixel(m_marker.x + d, m_marker.y, m_underHorizontal[d + kArm]);
    }
    m_markerPlaced = false;
    update(kMapArea);
}

void CMapView::invertCrosshair(QPoint p) {
    // A horizontal and a vertical line through the point, each inverting what it covers;
    // their crossing is inverted twice and keeps its colour.
    const int y = std::clamp(p.y(), 0, m_canvas.height() - 1);
    const int x = std::clamp(p.x(), 0, m_canvas.width() - 1);
    QRgb* row = reinterpret_cast<QRgb*>(m_canvas.scanLine(y));
    for (int i = 0; i < m_canvas.width(); ++i) row[i] ^= 0x00ffffff;
    for (int j = 0; j < m_canvas.height(); ++j) {
        QRgb* px = reinterpret_cast<QRgb*>(m_canvas.scanLine(j)) + x;
        *px ^= 0x00ffffff;
    }
    update(kMapArea);
}

void CMapView::crosshairTo(QPoint p) {
    if (m_crosshairShown && p == m_crosshair) return;
    if (m_crosshairShown) invertCrosshair(m_crosshair);
    if (const auto nearest = m_points.nearestChange(p.x(), p.y()); nearest && *nearest != m_selected) {
        showCity(*nearest);
    }
    invertCrosshair(p);
    m_crosshair = p;
    m_crosshairShown = true;
}

void CMapView::stylusUp() {
    m_stylusDown = false;
    if (m_crosshairShown) invertCrosshair(m_crosshair);
    m_crosshairShown = false;
    saveSelection();
    // Drawn anew from the pictures, the map keeps nothing of the stylus's way.
    paintMarker();
    shade();
}

void CMapView::tick() {
    if (m_shadingDue) {
        m_shadingDue = false;
        shade();
    }
    if (m_updateDone && m_selected >= 0) {
        // While the stylus is down the crosshair owns the map's pixels; the marker waits.
        if (m_markerPlaced && !m_stylusDown) {
            m_blinkWhite = !m_blinkWhite;
            paintMarker();
        } else {
            m_blinkWhite = !m_blinkWhite;
        }
        if (m_blinkWhite) updateTime();
    }
}

void CMapView::updateTime() {
    if (!m_zone) return;
    const platform::DeviceClock::Reading now = m_clock.now();
    if (m_refresh || now.utc % 60 == 0) {
        m_bias = zoneBiasNow(now, platform::TimeZoneService::system(), *m_zone).value_or(0);
        m_refresh = false;
    }
    int32_t homeBias = 0;
    SettingsKey(kHomeBiasKey).readNumber(kHomeBiasKey, &homeBias, 0);
    m_shown = cityLocalTime(now, homeBias, m_bias);
    m_timeLabel->setText(timeText());
    update(QRect(kFaceCorner, QSize(68, 68)));
}

QString CMapView::timeText() const {
    return m_locale.toString(QTime(m_shown.hour, m_shown.minute, m_shown.second), timeWithSeconds(m_locale));
}

void CMapView::onUpdate(DocumentView* sender, int hint, const CityHint* city) {
    if (!m_built || !city) return;
    const int index = entryOf(city->recordId);
    switch (hint) {
        case kHintCityEdited: {
            if (index < 0) return;
            const bool wasSelected = index == m_selected;
            removeEntry(index);
            const int at =
                insertEntry(QString::fromStdU16String(city->name), city->recordId, {city->mapX, city->mapY});
            if (wasSelected) showCity(at);
            break;
        }
        case kHintCityDeleted:
            if (index < 0) return;
            removeEntry(index);
            break;
        case kHintCityAdded:
            if (index >= 0) return;
            insertEntry(QString::fromStdU16String(city->name), city->recordId, {city->mapX, city->mapY});
            break;
        default:
            return;
    }
    saveSelection();
    shade();
}

int CMapView::insertEntry(const QString& name, platform::RecordId id, MapPoint point) {
    // The list stays in name order; the point array follows it index for index.
    int at = 0;
    while (at < m_list->count() && QString::compare(m_list->itemText(at), name, Qt::CaseInsensitive) <= 0)
        ++at;
    m_list->insertItem(at, name, QVariant::fromValue<quint32>(id));
    m_points.insert(at, point);
    m_points.forgetLastNearest();
    if (m_selected >= at) {
        ++m_selected;
        m_list->setCurrentIndex(m_selected);
    }
    return at;
}

void CMapView::removeEntry(int index) {
    m_list->removeItem(index);
    m_points.remove(index);
    m_points.forgetLastNearest();
    if (index == m_selected) {
        removeMarker();
        m_selected = m_list->count() > 0 ? 0 : kNoSelection;
        if (m_selected == 0) showCity(0);
    } else if (index < m_selected) {
        --m_selected;
        m_list->setCurrentIndex(m_selected);
    }
}

bool CMapView::onCommand(int commandId) {
    if (commandId == kCmdEditCitiesMap) {
        m_timer.stop();
        // Every view hears what the list changes, this one included.
        CityListDialog::run(document(), nullptr, this);
        m_timer.start(kBlinkAfterEditMs);
        return true;
    }
    if (commandId == kCmdGetUpdate) {
        getUpdatedForecast(0);
        return true;
    }
    return false;
}

void CMapView::getUpdatedForecast(int64_t fromPopup) {
    // No blinking while the update runs.
    m_updateDone = false;
    OnlineUpdate::start(*this, UpdateKind::Forecast, fromPopup);
    m_updateDone = true;
}

int64_t CMapView::onMessage(uint32_t msg, uint64_t wparam, int64_t lparam) {
    if (msg != kMsgDownloadDone) return 0;
    OnlineUpdate::finish(*this, UpdateKind::Forecast);
    m_updateDone = true;
    if (!wparam) {
        message(OnlineUpdate::updateFailedText());
        return 0;
    }
    // The selected city shown anew; from the forecast popup its display waits for the
    // next blink, since the popup is about to be gone.
    saveSelection();
    if (m_selected >= 0 && m_selected < m_list->count()) {
        m_refresh = true;
        removeMarker();
        placeMarker();
        if (lparam != 1) updateTime();
    }
    return 0;
}

void CMapView::editCity() {
    if (m_selected < 0 || m_selected >= m_list->count()) return;
    const auto stored = editStoredCity(m_cities, idAt(m_selected), this);
    if (!stored) return;
    document().updateAllViews(this, stored->hint, &stored->city);
    onUpdate(nullptr, stored->hint, &stored->city);
}

void CMapView::showForecast() {
    if (m_selected < 0 || m_selected >= m_list->count()) return;
    const auto city = m_cities.read(idAt(m_selected));
    if (!city) return;
    updateTime();
    WeatherStore weather(document().store(), false);
    ForecastLookup found = lookUpForecast(weather, city->weatherCode, m_shown, temperatureInCelsius());
    if (found.kind != ForecastLookup::Ready) {
        message(QString::fromStdU16String(forecastMessage(found.kind)));
        return;
    }
    // The main window names the city whose forecast shows, as the list shows it.
    QWidget* top = window();
    const QString title = top->windowTitle();
    top->setWindowTitle(qText(text::kForecastForPrefix) + m_list->itemText(m_selected));
    m_updateDone = false;
    ForecastDialog dialog(std::move(*found.state), this, m_locale);
    emit forecastShown(&dialog);
    const int result = dialog.exec();
    top->setWindowTitle(title);
    m_updateDone = true;
    if (result == kForecastUpdateResult) getUpdatedForecast(1);
}

void CMapView::message(const QString& text) {
    emit messageShown(text);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tripora"), text, QMessageBox::Ok, this);
    box.exec();
}

bool CMapView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        shade();
        update();
    }
    return CTriporaView::eventFilter(watched, event);
}

void CMapView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (kMapArea.contains(p)) {
        m_stylusDown = true;
        crosshairTo(p);
    } else if (kEditIcon.contains(p)) {
        editCity();
    } else if (kForecastIcon.contains(p)) {
        showForecast();
    }
}

void CMapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (m_stylusDown && kMapArea.contains(p)) crosshairTo(p);
}

void CMapView::mouseReleaseEvent(QMouseEvent*) {
    if (m_stylusDown) stylusUp();
}

void CMapView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    if (dpr != m_pictureRatio) {
        m_pictureRatio = dpr;
        m_face = clockFacePicture(68, dpr);
        m_editIcon = clockIconPicture(ClockIcon::EditCity, dpr);
        m_forecastIcon = clockIconPicture(ClockIcon::Forecast, dpr);
    }
    QPainter g(this);
    g.fillRect(rect(), palette().window());
    g.drawImage(kMapArea, m_canvas);
    g.drawPixmap(kEditIcon.topLeft(), m_editIcon);
    g.drawPixmap(kForecastIcon.topLeft(), m_forecastIcon);
    const ClockFaceGeometry face = mapFace();
    g.drawPixmap(face.left, face.top, m_face);
    if (!m_zone) return;
    g.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(face.left + face.size / 2.0, face.top + face.size / 2.0);
    auto hand = [&](int length, int position, const QPen& pen) {
        const HandEnd end = handEnd(face, length, position);
        g.setPen(pen);
        g.drawLine(centre, QPointF(end.x, end.y));
    };
    hand(face.secondLength, m_shown.second, QPen(QColor(200, 40, 40), 1));
    hand(face.minuteLength, m_shown.minute, QPen(QColor(40, 52, 80), 1));
    hand(face.hourLength, hourHandPosition(m_shown.hour, m_shown.minute), QPen(Qt::black, 2));
}

}  // namespace tripora
