// The Map tab: the world map with its night side, the cities, a drop-down list of all
// cities with the selected one's clock and local time, and icons to edit that city and
// to see its forecast. Touching the map selects the nearest city while a crosshair
// follows the stylus; the selected city blinks as a small cross. The selection is kept
// in "CityMap" (the home city "City1", when set, is chosen when the list is built).
//
// The map window (the top 240 x 140 pixels) is drawn from a canvas that holds exactly
// what the window shows: the day picture, the night side copied in column by column
// from the night picture, the cities as dots, the marker over its saved pixels and the
// crosshair drawn by inverting pixels, so that drawing it twice restores the map.
#pragma once

#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "app/cities/CityStore.h"
#include "app/core/CTriporaView.h"
#include "app/map/CityPoints.h"
#include "platform/time/DeviceClock.h"
#include "shared/SystemTime.h"

class QComboBox;
class QDialog;
class QLabel;

namespace tripora {

inline constexpr char16_t kCityMapKey[] = u"Software\\Norvane\\Tripora\\CityMap";

class CMapView final : public CTriporaView {
    Q_OBJECT
public:
    static constexpr int kBlinkMs = 500;
    static constexpr int kBlinkAfterEditMs = 1000;
    static constexpr int kNoSelection = -99;
    // Fixed areas of the view.
    static constexpr QRect kMapArea{0, 0, 240, 140};
    static constexpr QRect kEditIcon{QPoint(217, 150), QPoint(235, 167)};
    static constexpr QRect kForecastIcon{QPoint(217, 178), QPoint(235, 195)};
    static constexpr QPoint kFaceCorner{5, 150};

    CMapView(CTriporaDoc& doc, QWidget* parent,
             std::shared_ptr<const platform::UtcSource> source = platform::defaultUtcSource());
    ~CMapView() override;

    void onActivate(bool active) override;
    void onUpdate(DocumentView* sender, int hint, const CityHint* city) override;
    bool onCommand(int commandId) override;
    // The end of a forecast update (kMsgDownloadDone): the waiting dialog closes, a
    // failure is said, and the clock and forecast are read anew.
    int64_t onMessage(uint32_t msg, uint64_t wparam, int64_t lparam) override;

    // One tick of the blink timer: the night side when due, the marker's blink and, on
    // one phase of it, the selected city's clock and time.
    void tick();

    // What the map window shows.
    const QImage& mapPixels() const { return m_canvas; }
    // The map with its night side and cities, without marker or crosshair.
    const QImage& cleanMap() const { return m_clean; }
    QComboBox* cityList() const { return m_list; }
    int selectedIndex() const { return m_selected; }
    const CityPoints& points() const { return m_points; }
    bool markerPlaced() const { return m_markerPlaced; }
    bool crosshairShown() const { return m_crosshairShown; }
    const SystemTime& shownTime() const { return m_shown; }
    QString timeText() const;
    bool updateDone() const { return m_updateDone; }
    bool timerRunning() const { return m_timer.isActive(); }
    int timerInterval() const { return m_timer.interval(); }
    int shadingsDone() const { return m_shadings; }
    // Draws the map window anew now (what a redraw of the night side does).
    void redrawMap() { shade(); }
    void setLocale(const QLocale& locale) { m_locale = locale; }
    platform::DeviceClock& deviceClock() { return m_clock; }

signals:
    // A message the view shows the user (its text), for the screens that listen.
    void messageShown(const QString& text);
    // The forecast popup is open (for the screens that picture or answer it).
    void forecastShown(QDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildList();
    // Selects entry `index` of the list and shows its city (marker, clock, time).
    void showCity(int index);
    void saveSelection() const;
    // Draws the map anew: day picture, night side, cities, marker.
    void shade();
    void placeMarker();
    void removeMarker();
    void paintMarker();
    void invertCrosshair(QPoint p);
    void crosshairTo(QPoint p);
    void stylusUp();
    void updateTime();
    void editCity();
    void showForecast();
    // A forecast update; `fromPopup` is the value the update hands back (1 when started
    // from the forecast popup's button).
    void getUpdatedForecast(int64_t fromPopup);
    void message(const QString& text);
    // List entries kept in step with the point array.
    int insertEntry(const QString& name, platform::RecordId id, MapPoint point);
    void removeEntry(int index);
    int entryOf(platform::RecordId id) const;
    platform::RecordId idAt(int index) const;

    CityStore m_cities;
    platform::DeviceClock m_clock;
    QLocale m_locale;
    QComboBox* m_list = nullptr;
    QLabel* m_timeLabel = nullptr;
    CityPoints m_points;
    QTimer m_timer;
    QImage m_day, m_night, m_clean, m_canvas;
    int m_selected = kNoSelection;
    bool m_built = false;
    bool m_shadingDue = false;
    bool m_updateDone = true;
    int m_shadings = 0;
    // The marker: its centre, the pixels under its arms (saved when placed), its phase.
    bool m_markerPlaced = false;
    MapPoint m_marker;
    std::array<QRgb, 15> m_underHorizontal{}, m_underVertical{};
    bool m_blinkWhite = true;
    bool m_crosshairShown = false;
    QPoint m_crosshair;
    bool m_stylusDown = false;
    // The selected city's zone and its bias, recomputed when flagged or at second 0.
    std::optional<uint16_t> m_zone;
    int32_t m_bias = 0;
    bool m_refresh = true;
    SystemTime m_shown;
    qreal m_pictureRatio = 0;
    QPixmap m_face, m_editIcon, m_forecastIcon;
};

}  // namespace tripora
