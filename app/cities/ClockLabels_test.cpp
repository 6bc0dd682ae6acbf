#include "app/cities/ClockLabels.h"

#include <gtest/gtest.h>

namespace tripora {
namespace {

SystemTime at(int h, int m, int s) {
    SystemTime t;
    t.year = 2027;
    t.month = 3;
    t.day = 7;
    t.hour = static_cast<uint16_t>(h);
    t.minute = static_cast<uint16_t>(m);
    t.second = static_cast<uint16_t>(s);
    return SystemTime::fromSeconds(*t.toSeconds());
}

TEST(ClockLabels, DatePictureWithoutTheYear) {
    struct Case {
        QLocale locale;
        QString picture;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "M/d"},
        {QLocale(QLocale::German, QLocale::Germany), "dd.MM"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "MM-dd"},  // year first: the first separator goes
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "dd/MM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortDateWithoutYear(c.locale), c.picture) << c.locale.name().toStdString() << " "
                                                             << c.locale.dateFormat(QLocale::ShortFormat).toStdString();
    }
}

TEST(ClockLabels, HomeClockHasSecondsAndWeekdayTheOthersNot) {
    const QLocale de(QLocale::German, QLocale::Germany);
    const auto home = homeClockLabels(at(15, 4, 9), de);
    EXPECT_EQ(home.time, QStringLiteral("15:04:09"));
    EXPECT_EQ(home.date, QStringLiteral("07.03.27 So."));
    EXPECT_TRUE(home.weekday.isEmpty());
    const auto city = cityClockLabels(at(15, 4, 9), de);
    EXPECT_EQ(city.time, QStringLiteral("15:04"));
    EXPECT_EQ(city.date, QStringLiteral("07.03"));
    EXPECT_EQ(city.weekday, QStringLiteral("So."));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_FALSE(cityClockLabels(at(15, 4, 9), us).time.contains(QStringLiteral(":09")));
    EXPECT_TRUE(homeClockLabels(at(15, 4, 9), us).time.contains(QStringLiteral("3:04:09")));
}

}  // namespace
}  // namespace tripora
