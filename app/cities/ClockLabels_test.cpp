#include "app/cities/ClockLabels.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace tripora {
namespace {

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
    const auto home = homeClockLabels(SystemTime::civil(2027, 3, 7, 15, 4, 9), de);
    EXPECT_EQ(home.time, QStringLiteral("15:04:09"));
    EXPECT_EQ(home.date, QStringLiteral("07.03.27 So."));
    EXPECT_TRUE(home.weekday.isEmpty());
    const auto city = cityClockLabels(SystemTime::civil(2027, 3, 7, 15, 4, 9), de);
    EXPECT_EQ(city.time, QStringLiteral("15:04"));
    EXPECT_EQ(city.date, QStringLiteral("07.03"));
    EXPECT_EQ(city.weekday, QStringLiteral("So."));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_FALSE(cityClockLabels(SystemTime::civil(2027, 3, 7, 15, 4, 9), us).time.contains(QStringLiteral(":09")));
    EXPECT_TRUE(homeClockLabels(SystemTime::civil(2027, 3, 7, 15, 4, 9), us).time.contains(QStringLiteral("3:04:09")));
}

// Every locale's time pictures lose their seconds as a pattern of "a separator that is
// no field letter, then one or two s" would take them, and keep everything else.
TEST(ClockLabels, TimePicturesLoseTheirSecondsAndOnlyThem) {
    const QRegularExpression seconds(QStringLiteral("[^hHmaAps]?s{1,2}"));
    struct Case {
        const char* picture;
        const char* expected;
    } cases[] = {
        {"h:mm:ss AP", "h:mm AP"}, {"HH:mm:ss", "HH:mm"}, {"H.mm.ss", "H.mm"}, {"HH:mm", "HH:mm"},
        {"h:mm:s a", "h:mm a"},    {"ss", ""},            {"mmss", "mm"},     {"AP h:mm:ss", "AP h:mm"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pictureWithoutSeconds(QString::fromLatin1(c.picture)).toStdString(), c.expected) << c.picture;
    }
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        for (const auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
            const QString picture = locale.timeFormat(format);
            QString expected = picture;
            expected.remove(seconds);
            EXPECT_EQ(pictureWithoutSeconds(picture), expected) << picture.toStdString();
        }
    }
}

}  // namespace
}  // namespace tripora
