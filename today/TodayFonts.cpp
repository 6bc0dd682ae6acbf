#include "today/TodayFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace tripora::today {

namespace {

// Tahoma itself when the system has it, else the free Tahoma of Wine's fonts (Debian
// package fonts-wine), which fontconfig does not list, so it is added for this process.
void addTahoma() {
    static const bool once = [] {
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return true;
        for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
            if (QFile::exists(QString::fromLatin1(file)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        }
        return true;
    }();
    (void)once;
}

QFont makeFont(int dotsPerInch, int tenths, int weight) {
    addTahoma();
    QFont f;
    // Tahoma where it is installed, else the sans-serif faces that stand in for it.
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("sans-serif")});
    f.setPixelSize(std::max(1, TodayFonts::pixelSize(dotsPerInch, tenths)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setStyleHint(QFont::SansSerif);
    return f;
}

}  // namespace

int TodayFonts::pixelSize(int dotsPerInch, int tenthsOfAPoint) { return dotsPerInch * tenthsOfAPoint / 720; }

TodayFonts::TodayFonts(int dotsPerInch, bool newerPlatform)
    : m_clock(makeFont(dotsPerInch, newerPlatform ? 85 : 100, QFont::Normal)),
      m_clockBold(makeFont(dotsPerInch, newerPlatform ? 85 : 100, QFont::Bold)),
      m_day(makeFont(dotsPerInch, newerPlatform ? 75 : 80, QFont::Normal)),
      m_temperature(makeFont(dotsPerInch, newerPlatform ? 70 : 80, QFont::Normal)),
      m_clockHeight(QFontMetrics(m_clock).height()),
      m_clockBoldHeight(QFontMetrics(m_clockBold).height()),
      m_dayHeight(QFontMetrics(m_day).height()),
      m_temperatureHeight(QFontMetrics(m_temperature).height()) {}

int TodayFonts::itemHeight() const {
    return std::max(m_temperatureHeight + m_dayHeight + 29, 3 * m_clockHeight + 5);
}

}  // namespace tripora::today
