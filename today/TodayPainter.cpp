#include "today/TodayPainter.h"

#include <QFontMetrics>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>

#include "shared/WeatherStore.h"

namespace tripora::today {

namespace {

constexpr int kMargin = 3;  // from the right edge to the forecast
constexpr int kIconLeft = 3;
constexpr int kTextStartWithIcon = 21;
constexpr int kTextStartWithoutIcon = 3;
constexpr int kMinColumnWidth = 26;
constexpr int kPictureRow = 24;
constexpr int kNoForecastBlockReach = 153;  // the no-forecast block starts no further left
constexpr int kFirstRunLeft = 30;

// Each text or picture is drawn on the painter and appended to the log in draw order. A text entry
// records the requested rectangle, not the extent of the drawn text.
class Recorder {
public:
    Recorder(QPainter& g, TodayDrawing& out) : m_g(g), m_out(out) {}
    QPainter& g() { return m_g; }
    void text(const QRect& r, int flags, const QString& s) {
        m_g.drawText(r, flags, s);
        m_out.push_back("text " + std::to_string(r.x()) + "," + std::to_string(r.y()) + "," +
                        std::to_string(r.width()) + "," + std::to_string(r.height()) + " " + s.toStdString());
    }
    void picture(int resource, const QPoint& at, const QImage& image) {
        m_g.drawImage(at, image);
        m_out.push_back("picture " + std::to_string(resource) + " " + std::to_string(at.x()) + "," +
                        std::to_string(at.y()));
    }

private:
    QPainter& m_g;
    TodayDrawing& m_out;
};

// Seconds are dropped when the QTime is built, and timeWithoutSeconds also strips them from the
// locale format.
QString timeText(const SystemTime& t) { return timeWithoutSeconds(QTime(t.hour, t.minute)); }

// These are the trailing characters cutCityName removes after a cut: blanks and punctuation except
// ')'. A cut to "St. " ends as "St", while a cut ending in ")" keeps it.
bool isCutPunctuation(QChar c) { return c != u')' && (c.isSpace() || c.isPunct()); }

// Draws the columns right to left; returns the left edge of the forecast area.
int drawColumns(Recorder& r, const QRect& area, const TodayForecast& f, const TodayPaintInput& in,
                const QFont& dayFont, int dayHeight, const QFont& tempFont, int tempHeight) {
    // Columns pack leftwards from the right margin, and each column's left becomes the next one's
    // right. So column 0, drawn last, fixes the returned edge.
    int right = area.right() + 1 - kMargin;
    const QFontMetrics tempMetrics(tempFont);
    for (int k = f.days - 1; k >= 0; --k) {
        const TodayForecastColumn& c = f.columns[k];
        const QString temps = QString::fromStdString(todayTemperatureText(c.high, c.low));
        // The width is the temperature text plus 4 pixels, but at least kMinColumnWidth. A text
        // measuring 30 px gives 34; an 18 px text still gets 26.
        const int width = std::max(tempMetrics.horizontalAdvance(temps) + 4, kMinColumnWidth);
        const int left = right - width;
        int y = area.top() + 1;
        // The weekday wraps modulo 7: firstWeekday 5 (Friday) with k = 2 gives index 0, Sunday.
        r.text(QRect(left, y, width, dayHeight + 2), Qt::AlignHCenter | Qt::AlignVCenter,
               QString::fromLatin1(kWeekdayNames[(f.firstWeekday + k) % 7]));
        y += dayHeight + 2;
        // A picture is drawn only when a map is given and holds a non-null image for the column's
        // number. Without one, y still advances by kPictureRow, so temperatures stay aligned
        // across columns.
        if (in.pictures) {
            const auto it = in.pictures->find(c.pictureNumber);
            if (it != in.pictures->end() && !it->second.isNull()) {
                // The picture is centred in the column and in the kPictureRow band: a 22-pixel
                // picture in a 24-pixel row is offset by 1.
                r.picture(c.pictureResource,
                          QPoint(left + (width - kPictureSize) / 2, y + (kPictureRow - kPictureSize) / 2),
                          it->second);
            }
        }
        y += kPictureRow;
        // Temperatures use their own font. The day font is restored afterwards because the next
        // column's weekday is drawn in whatever font the painter holds.
        r.g().setFont(tempFont);
        r.text(QRect(left, y, width, tempHeight), Qt::AlignHCenter | Qt::AlignTop, temps);
        r.g().setFont(dayFont);
        right = left;
    }
    return right;
}

}  // namespace

QString timeWithoutSeconds(const QTime& time, const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // The seconds field with the separator before it ("HH:mm:ss" -> "HH:mm").
    static const QRegularExpression kSeconds(QStringLiteral("[^A-Za-z']?s+"));
    format.remove(kSeconds);
    return locale.toString(time, format);
}

QString cutCityName(const QString& name, const QFont& font, int width) {
    const QFontMetrics m(font);
    // A name that fits whole is returned untouched, with no punctuation trimming.
    if (m.horizontalAdvance(name) <= width) return name;
    // The name shrinks one character at a time until the prefix fits, then trailing cut
    // punctuation is dropped. n can reach 0, giving an empty name when even one character is too
    // wide.
    int n = static_cast<int>(name.size());
    while (n > 0 && m.horizontalAdvance(name.left(n)) > width) --n;
    while (n > 0 && isCutPunctuation(name[n - 1])) --n;
    return name.left(n);
}

// The clock face is drawn in logical 16 x 16 coordinates on an image sized by dpr. At dpr 1.5 the
// image is 24 x 24 pixels, and setDevicePixelRatio keeps the painter's coordinates 16-based.
QImage todayIcon(qreal dpr) {
    QImage icon(qRound(16 * dpr), qRound(16 * dpr), QImage::Format_ARGB32_Premultiplied);
    icon.setDevicePixelRatio(dpr);
    icon.fill(Qt::transparent);
    QPainter g(&icon);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(24, 74, 150), 1.4));
    g.setBrush(QColor(250, 250, 255));
    g.drawEllipse(QRectF(1, 1, 14, 14));
    g.setPen(QPen(QColor(20, 20, 20), 1.3, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(8, 8), QPointF(8, 3.5));     // minute hand at 12
    g.drawLine(QPointF(8, 8), QPointF(11.5, 9.5));  // hour hand near 4
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(214, 60, 40));
    g.drawEllipse(QPointF(8, 8), 1.2, 1.2);
    return icon;
}

TodayDrawing paintTodayItem(QPainter& g, const QRect& area, const TodayPaintInput& in) {
    TodayDrawing out;
    Recorder r(g, out);
    // The background callback gets the first chance to paint; when it is empty or returns false,
    // the area is filled white.
    if (!in.background || !in.background(g, area)) g.fillRect(area, Qt::white);
    g.setPen(in.textColour);
    g.setBackgroundMode(Qt::TransparentMode);

    int textStart = kTextStartWithoutIcon;
    if (in.icon && !in.icon->isNull()) {
        r.picture(159, QPoint(area.left() + kIconLeft, area.top() + 1), *in.icon);
        textStart = kTextStartWithIcon;
    }
    // textStart is relative until here. It becomes absolute so the clock rows start after the icon
    // when one was drawn.
    textStart += area.left();
    // The background and icon are painted even with no snapshot or when the item is not shown;
    // nothing else is.
    if (!in.snapshot || !in.show) return out;
    const TodaySnapshot& s = *in.snapshot;

    // The painter's current font is copied as the fallback, so without TodayFonts all four roles
    // share it.
    const QFont fallback = g.font();
    const QFont& clockFont = in.fonts ? in.fonts->clock() : fallback;
    const QFont& boldFont = in.fonts ? in.fonts->clockBold() : fallback;
    const QFont& dayFont = in.fonts ? in.fonts->day() : fallback;
    const QFont& tempFont = in.fonts ? in.fonts->temperature() : fallback;
    const int clockHeight = QFontMetrics(clockFont).height();
    const int boldHeight = QFontMetrics(boldFont).height();
    const int dayHeight = QFontMetrics(dayFont).height();
    const int tempHeight = QFontMetrics(tempFont).height();
    const int right = area.right() + 1 - kMargin;

    g.setFont(dayFont);
    int forecastLeft = right;
    // There are three layouts for the right side. Columns are drawn when there are forecast days,
    // and two lines when the snapshot is valid but has none. Otherwise nothing is drawn and
    // forecastLeft stays at the right margin.
    if (s.forecast.days > 0) {
        forecastLeft = drawColumns(r, area, s.forecast, in, dayFont, dayHeight, tempFont, tempHeight);
    } else if (s.valid) {
        // The text pair is chosen by hasCode: texts 0 and 1 when a record with a city code was
        // found, texts 2 and 3 otherwise.
        const int first = s.forecast.hasCode ? 0 : 2;
        const QString lines[2] = {QString::fromLatin1(kTodayTexts[first]),
                                  QString::fromLatin1(kTodayTexts[first + 1])};
        const QFontMetrics m(dayFont);
        const int width = std::max(m.horizontalAdvance(lines[0]), m.horizontalAdvance(lines[1]));
        // The block is as wide as its wider line but never starts further left than
        // kNoForecastBlockReach pixels from the area's right edge.
        const int left = std::max(right - width, area.right() + 1 - kNoForecastBlockReach);
        // The two lines are centred vertically: a 40-pixel area with 13-pixel lines puts the top 7
        // pixels down.
        const int top = area.top() + (area.height() - 2 * dayHeight) / 2;
        for (int i = 0; i < 2; ++i) {
            r.text(QRect(left, top + i * dayHeight, right - left, dayHeight),
                   Qt::AlignHCenter | Qt::AlignVCenter, lines[i]);
        }
        forecastLeft = left;
    }

    if (s.valid) {
        // This is the room for the clock rows between the text start and the forecast, less a
        // 4-pixel gap.
        const int space = forecastLeft - 4 - textStart;
        QString names[3], times[3];
        int widestTime = 0;
        for (int row = 0; row < 3; ++row) {
            if (!s.clocks[row].valid) continue;
            times[row] = timeText(s.clocks[row].shownTime);
            widestTime = std::max(
                widestTime, QFontMetrics(row == 0 ? boldFont : clockFont).horizontalAdvance(times[row]));
        }
        // When even the widest time does not fit, no clock row is drawn at all, although the
        // forecast already is.
        if (widestTime > space) return out;
        // The name room leaves 4 pixels on each side of the time column. It can go negative and is
        // clamped to 0 below, which cuts every name to an empty string.
        const int nameSpace = space - 4 - widestTime - 4;
        int widestName = 0;
        for (int row = 0; row < 3; ++row) {
            if (!s.clocks[row].valid) continue;
            const QFont& font = row == 0 ? boldFont : clockFont;
            names[row] =
                cutCityName(QString::fromStdU16String(s.clocks[row].name), font, std::max(nameSpace, 0));
            widestName = std::max(widestName, QFontMetrics(font).horizontalAdvance(names[row]));
        }
        const int nameLeft = textStart + 2;
        // Times start 4 pixels after the widest cut name. So all times share one right-aligned
        // column, widestTime + 2 wide.
        const int timeLeft = nameLeft + widestName + 4;
        int y = area.top() + 2;
        for (int row = 0; row < 3; ++row) {
            // Row 0 (home) uses the bold font and its height. y advances for every row, even an
            // invalid one, so a missing second city leaves a gap instead of moving the third row
            // up.
            const int height = (row == 0 ? boldHeight : clockHeight) + 1;
            if (s.clocks[row].valid) {
                g.setFont(row == 0 ? boldFont : clockFont);
                r.text(QRect(nameLeft, y, timeLeft - nameLeft, height), Qt::AlignLeft | Qt::AlignVCenter,
                       names[row]);
                r.text(QRect(timeLeft, y, widestTime + 2, height), Qt::AlignRight | Qt::AlignVCenter,
                       times[row]);
            }
            y += height;
        }
    } else {
        // A snapshot that is present but not valid shows first-run texts 4 and 5. They are centred
        // between kFirstRunLeft and 4 pixels short of the right margin.
        g.setFont(clockFont);
        const int left = area.left() + kFirstRunLeft;
        const int width = right - 4 - left;
        for (int i = 0; i < 2; ++i) {
            r.text(QRect(left, area.top() + 6 + i * clockHeight, width, clockHeight),
                   Qt::AlignHCenter | Qt::AlignVCenter, QString::fromLatin1(kTodayTexts[4 + i]));
        }
    }
    return out;
}

}  // namespace tripora::today
