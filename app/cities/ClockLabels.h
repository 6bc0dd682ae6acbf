// The texts under the clocks, in the user's locale.
#pragma once

#include <QLocale>
#include <QString>

#include "shared/SystemTime.h"

namespace tripora {

struct ClockLabelTexts {
    QString time;
    QString date;
    QString weekday;  // empty for the home clock, whose date carries it
};

// The locale's short-date picture without the year: every 'y' goes, then one date
// separator: the first when the locale writes year-month-day, else the last
// ("M/d/yyyy" becomes "M/d", "yyyy-MM-dd" becomes "MM-dd").
QString shortDateWithoutYear(const QLocale& locale);

// The locale's time picture with seconds (and without a zone name).
QString timeWithSeconds(const QLocale& locale);
// The locale's short time picture without seconds ("HH:mm:ss" becomes "HH:mm").
QString timeWithoutSeconds(const QLocale& locale);
// A time picture without its seconds field and the separator before it.
QString pictureWithoutSeconds(const QString& picture);

// Clock 1: time with seconds; the short date followed by " ddd".
ClockLabelTexts homeClockLabels(const SystemTime& t, const QLocale& locale);
// Clocks 2 to 5: time without seconds; the date without its year; the weekday "ddd".
ClockLabelTexts cityClockLabels(const SystemTime& t, const QLocale& locale);

}  // namespace tripora
