// The Today item's four fonts and the item height they give.
#pragma once

#include <QFont>

namespace tripora::today {

class TodayFonts final {
public:
    // The item's height before its fonts exist.
    static constexpr int kHeightWithoutFonts = 54;

    // The fonts for a screen of `dotsPerInch` pixels per logical inch: Tahoma (the
    // system's, or Wine's free one; else a sans-serif face) at clock 8.5 pt, clock bold 8.5 pt (700),
    // day 7.5 pt and temperature 7 pt on the newer platform, 10, 10, 8 and 8 pt on the
    // older. A size in pixels is dotsPerInch x tenths of a point / 720, truncated.
    TodayFonts(int dotsPerInch, bool newerPlatform);

    static int pixelSize(int dotsPerInch, int tenthsOfAPoint);

    const QFont& clock() const { return m_clock; }
    const QFont& clockBold() const { return m_clockBold; }
    const QFont& day() const { return m_day; }
    const QFont& temperature() const { return m_temperature; }
    // Each font's text height, measured once.
    int clockHeight() const { return m_clockHeight; }
    int clockBoldHeight() const { return m_clockBoldHeight; }
    int dayHeight() const { return m_dayHeight; }
    int temperatureHeight() const { return m_temperatureHeight; }

    // (temperature height) + (day height) + 29, but at least 3 x (clock height) + 5.
    int itemHeight() const;

private:
    QFont m_clock, m_clockBold, m_day, m_temperature;
    int m_clockHeight = 0, m_clockBoldHeight = 0, m_dayHeight = 0, m_temperatureHeight = 0;
};

}  // namespace tripora::today
