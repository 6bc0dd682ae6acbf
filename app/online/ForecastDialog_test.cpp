#include "app/online/ForecastDialog.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "shared/gui/ConditionPictures.h"

namespace tripora {
namespace {

// New York's forecast for Monday 11 January 2027.
WeatherRecord mondayForecast() {
    WeatherRecord r;
    r.setCityCode(u"USNY0996");
    r.setForecastDate(SystemTime::civil(2027, 1, 11));
    r.setHighs({kHighNotGiven, 39, 40, 33, 41});
    r.setLows({28, 31, 32, -40, 30});
    r.setConditions({300, 4200, 40, 3200, 3100});
    return r;
}

const QLocale kUs(QLocale::English, QLocale::UnitedStates);

std::unique_ptr<ForecastDialog> dialogAt(const SystemTime& cityTime, bool celsius = false) {
    auto state = makeForecastState(mondayForecast(), cityTime, celsius, builtInConditions());
    EXPECT_TRUE(state);
    auto dialog = std::make_unique<ForecastDialog>(*state, nullptr, kUs);
    dialog->show();
    return dialog;
}

QString deg(const char* s) { return QString::fromUtf8(s); }

TEST(ForecastDialog, AForecastOfTodayShowsFiveDays) {
    const auto d = dialogAt(SystemTime::civil(2027, 1, 11, 9));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Weather Forecast"));
    const char* weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri"};
    const char* columns[] = {"..28°", "39..31°", "40..32°", "33..-40°", "41..30°"};
    const bool pictures[] = {true, true, false, true, true};  // 40 is no code of the table
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(d->weekdayLabel(i)->isVisible()) << i;
        EXPECT_EQ(d->weekdayLabel(i)->text(), QLatin1String(weekdays[i])) << i;
        EXPECT_EQ(d->temperatureLabel(i)->text(), deg(columns[i])) << i;
        EXPECT_EQ(d->tabBar()->tabText(i), QLatin1String(weekdays[i])) << i;
        EXPECT_EQ(d->pictureShown(i), pictures[i]) << i;
    }
    EXPECT_EQ(d->tabBar()->count(), 5);
    EXPECT_EQ(d->tabBar()->currentIndex(), 0);
    EXPECT_EQ(d->focusWidget(), d->tabBar());  // the tabs have the focus
    EXPECT_EQ(d->highValue()->text(), QStringLiteral("-"));
    EXPECT_EQ(d->lowValue()->text(), deg("28°F"));
    EXPECT_EQ(d->conditionLine()->text(), QStringLiteral("Strong Storms"));
    EXPECT_EQ(d->dateLine()->text(), QStringLiteral("Monday, January 11, 2027"));
    EXPECT_EQ(d->updatedValue()->text(), QStringLiteral("1/11/27"));
    EXPECT_FALSE(d->synchronizeLine()->isVisible());
    EXPECT_EQ(d->synchronizeLine()->text(), QStringLiteral("Synchronize for updated weather!"));
    EXPECT_EQ(d->updateButton()->text(), QStringLiteral("Get Updated Forecast..."));
    EXPECT_EQ(d->okButton()->text(), QStringLiteral("OK"));
    // The captions are bold (weight 700), their values not.
    for (QLabel* caption : {d->highCaption(), d->lowCaption(), d->updatedCaption()}) {
        EXPECT_EQ(caption->font().weight(), QFont::Bold) << caption->text().toStdString();
    }
    EXPECT_EQ(d->highCaption()->text(), QStringLiteral("High:"));
    EXPECT_EQ(d->lowCaption()->text(), QStringLiteral("Low:"));
    EXPECT_EQ(d->updatedCaption()->text(), QStringLiteral("Updated:"));
    EXPECT_NE(d->highValue()->font().weight(), QFont::Bold);
}

TEST(ForecastDialog, AForecastThreeDaysOldShowsTwoDaysAndAsksForAnUpdate) {
    const auto d = dialogAt(SystemTime::civil(2027, 1, 14, 15), true);
    EXPECT_EQ(d->tabBar()->count(), 2);
    EXPECT_EQ(d->weekdayLabel(0)->text(), QStringLiteral("Thu"));
    EXPECT_EQ(d->weekdayLabel(1)->text(), QStringLiteral("Fri"));
    EXPECT_EQ(d->temperatureLabel(0)->text(), deg("1..-40°"));
    for (int i = 2; i < 5; ++i) {
        EXPECT_FALSE(d->weekdayLabel(i)->isVisible()) << i;
        EXPECT_FALSE(d->temperatureLabel(i)->isVisible()) << i;
        EXPECT_FALSE(d->pictureShown(i)) << i;
    }
    EXPECT_TRUE(d->synchronizeLine()->isVisible());
    EXPECT_EQ(d->highValue()->text(), deg("1°C"));
    EXPECT_EQ(d->lowValue()->text(), deg("-40°C"));
    EXPECT_EQ(d->conditionLine()->text(), QStringLiteral("Sunny"));
    EXPECT_EQ(d->dateLine()->text(), QStringLiteral("Thursday, January 14, 2027"));
    EXPECT_EQ(d->updatedValue()->text(), QStringLiteral("1/11/27"));  // the forecast's own date
}

TEST(ForecastDialog, TheSourceIsCreditedUnderTheDatesWithNothingCutOrCovered) {
    // With and without the call to update (fewer than three days left).
    for (const bool old : {false, true}) {
        const auto d =
            dialogAt(old ? SystemTime::civil(2027, 1, 14, 15) : SystemTime::civil(2027, 1, 11, 9), old);
        d->show();
        QLabel* credit = d->creditLine();
        EXPECT_TRUE(credit->isVisible()) << old;
        EXPECT_EQ(credit->text(), QStringLiteral("Weather data from MET Norway (CC BY 4.0)"));
        EXPECT_LE(credit->fontMetrics().horizontalAdvance(credit->text()), credit->width()) << old;
        EXPECT_LE(credit->fontMetrics().height(), credit->height()) << old;
        EXPECT_TRUE(d->rect().contains(credit->geometry()));
        // It overlaps none of the lines and buttons around it.
        for (QWidget* other :
             std::initializer_list<QWidget*>{d->updatedValue(), d->updatedCaption(), d->synchronizeLine(),
                                             d->updateButton(), d->okButton()}) {
            if (other->isVisible()) EXPECT_FALSE(credit->geometry().intersects(other->geometry())) << old;
        }
    }
}

TEST(ForecastDialog, TabsAndIconsChooseTheDay) {
    const auto d = dialogAt(SystemTime::civil(2027, 1, 11, 9));
    QTabBar* tabs = d->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(d->selectedTab(), 2);
    EXPECT_EQ(d->highValue()->text(), deg("40°F"));
    EXPECT_EQ(d->conditionLine()->text(), QString());  // no such code in the table
    EXPECT_EQ(d->dateLine()->text(), QStringLiteral("Wednesday, January 13, 2027"));
    // A tap on a day's picture chooses it too.
    const ForecastRect icon = forecastIconRect(4);
    QTest::mouseClick(d.get(), Qt::LeftButton, {}, QPoint(icon.x + 20, icon.y + 20));
    EXPECT_EQ(d->selectedTab(), 4);
    EXPECT_EQ(tabs->currentIndex(), 4);
    EXPECT_EQ(d->conditionLine()->text(), QStringLiteral("Clear"));
    EXPECT_EQ(d->lowValue()->text(), deg("30°F"));
    // The arrow keys move between the tabs.
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_Left);
    EXPECT_EQ(d->selectedTab(), 3);
    EXPECT_EQ(d->conditionLine()->text(), QStringLiteral("Sunny"));
    // Off the icons, and on the field of a day not shown, a tap chooses nothing.
    const auto few = dialogAt(SystemTime::civil(2027, 1, 14, 15));
    const ForecastRect hidden = forecastIconRect(3);
    QTest::mouseClick(few.get(), Qt::LeftButton, {}, QPoint(hidden.x + 20, hidden.y + 20));
    QTest::mouseClick(few.get(), Qt::LeftButton, {}, QPoint(120, 200));
    EXPECT_EQ(few->selectedTab(), 0);
}

TEST(ForecastDialog, IconFieldsHitTest) {
    struct Case {
        int x, y, days, day;
    } cases[] = {
        {4, 19, 5, 0},    {46, 61, 5, 0}, {47, 40, 5, -1}, {51, 19, 5, 1},  {200, 40, 5, 4},
        {200, 40, 4, -1}, {4, 18, 5, -1}, {4, 62, 5, -1},  {120, 30, 3, 2}, {120, 30, 2, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(forecastIconAt(c.x, c.y, c.days), c.day) << c.x << "," << c.y;
}

TEST(ForecastDialog, EndsWithOkOrAnUpdate) {
    for (const bool update : {false, true}) {
        auto state =
            makeForecastState(mondayForecast(), SystemTime::civil(2027, 1, 12), false, builtInConditions());
        ForecastDialog d(*state, nullptr, kUs);
        QTimer::singleShot(0, &d, [&d, update] { (update ? d.updateButton() : d.okButton())->click(); });
        EXPECT_EQ(d.exec(), update ? kForecastUpdateResult : int(QDialog::Accepted));
    }
    EXPECT_EQ(kForecastUpdateResult, 1103);
}

TEST(ForecastDialog, DrawsEachPictureInItsIconField) {
    const auto d =
        dialogAt(SystemTime::civil(2027, 1, 14, 15));  // two days: storms... Thursday sunny, Friday clear
    const QImage shot = d->grab().toImage();
    auto inked = [&](int column) {
        const ForecastRect r = forecastIconRect(column);
        const QRgb ground = shot.pixel(r.x - 1, r.y + r.height + 1);
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) n += shot.pixel(x, y) != ground;
        }
        return n;
    };
    EXPECT_GT(inked(0), 200);
    EXPECT_GT(inked(1), 200);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(inked(i), 0) << i;
}

TEST(ConditionPictures, NinePicturesOfTheirOwn) {
    const int bitmaps[] = {193, 195, 199, 204, 207, 211, 216, 224, 226};
    // The forecast dialog's size and the Today item's, each at two pixel ratios.
    for (const int size : {kConditionPictureSize, 22}) {
        std::vector<QImage> drawn;
        for (const int bitmap : bitmaps) {
            for (const qreal dpr : {1.0, 2.0}) {
                const QImage image = conditionPicture(bitmap, size, dpr);
                ASSERT_FALSE(image.isNull()) << bitmap;
                EXPECT_EQ(image.deviceIndependentSize(), QSizeF(size, size)) << bitmap;
                EXPECT_EQ(image.size(), QSize(qRound(size * dpr), qRound(size * dpr))) << bitmap;
                int opaque = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
                }
                // Enough ink to be seen, and a transparent ground around it.
                EXPECT_GT(opaque, image.width() * image.height() / 8)
                    << bitmap << " at " << size << "/" << dpr;
                EXPECT_LT(opaque, image.width() * image.height() * 3 / 4)
                    << bitmap << " at " << size << "/" << dpr;
                if (dpr == 1.0) drawn.push_back(image);
            }
        }
        for (size_t i = 0; i < drawn.size(); ++i) {
            for (size_t j = i + 1; j < drawn.size(); ++j)
                EXPECT_NE(drawn[i], drawn[j]) << bitmaps[i] << " " << bitmaps[j] << " at " << size;
        }
    }
    for (const int none : {0, 1, 192, 200, 225, 227})
        EXPECT_TRUE(conditionPicture(none, 43, 1).isNull()) << none;
    EXPECT_TRUE(conditionPicture(193, 0, 1).isNull());
}

}  // namespace
}  // namespace tripora
