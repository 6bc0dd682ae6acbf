#include "app/cities/ClockLabels.h"

#include <QDateTime>

namespace tripora {

namespace {

QDateTime toDateTime(const SystemTime& t) {
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
}

bool isDateLetter(QChar c) { return c == u'd' || c == u'M' || c == u'y'; }

}  // namespace

QString shortDateWithoutYear(const QLocale& locale) {
    const QString picture = locale.dateFormat(QLocale::ShortFormat);
    QString result = picture;
    result.remove(QLatin1Char('y'));
    // The date separator: the first character of the picture that is no date letter
    // and not inside quotes.
    QChar separator;
    for (QChar c : picture) {
        if (!isDateLetter(c) && c != u'\'') {
            separator = c;
            break;
        }
    }
    if (separator.isNull()) return result;
    const bool yearFirst = picture.indexOf(QLatin1Char('y')) >= 0 &&
                           picture.indexOf(QLatin1Char('y')) < picture.indexOf(QLatin1Char('M'));
    const qsizetype at = yearFirst ? result.indexOf(separator) : result.lastIndexOf(separator);
    if (at >= 0) result.remove(at, 1);
    return result.trimmed();
}

QString timeWithSeconds(const QLocale& locale) {
    QString picture = locale.timeFormat(QLocale::LongFormat);
    // The long picture may carry the zone's name, which a clock does not show.
    for (const QString& zone : {QStringLiteral(" tttt"), QStringLiteral(" ttt"), QStringLiteral(" t"),
                                QStringLiteral("tttt"), QStringLiteral("t")}) {
        picture.remove(zone);
    }
    if (!picture.contains(QLatin1Char('s'))) picture.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return picture.trimmed();
}

QString timeWithoutSeconds(const QLocale& locale) {
    return pictureWithoutSeconds(locale.timeFormat(QLocale::ShortFormat));
}

QString pictureWithoutSeconds(const QString& picture) {
    // Seconds ("s" or "ss") go with the separator before them, which is any one character
    // that is not itself part of a field. A plain scan: no pattern engine for one clock.
    const QStringView fieldLetters = u"hHmaAps";
    QString out;
    for (qsizetype i = 0; i < picture.size();) {
        if (picture[i] != u's') {
            out += picture[i++];
            continue;
        }
        const qsizetype run = i + 1 < picture.size() && picture[i + 1] == u's' ? 2 : 1;
        if (!out.isEmpty() && !fieldLetters.contains(out.back())) out.chop(1);
        i += run;
    }
    return out.trimmed();
}

ClockLabelTexts homeClockLabels(const SystemTime& t, const QLocale& locale) {
    const QDateTime dt = toDateTime(t);
    return {locale.toString(dt, timeWithSeconds(locale)),
            locale.toString(dt, locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" ddd")), QString()};
}

ClockLabelTexts cityClockLabels(const SystemTime& t, const QLocale& locale) {
    const QDateTime dt = toDateTime(t);
    return {locale.toString(dt, timeWithoutSeconds(locale)),
            locale.toString(dt, shortDateWithoutYear(locale)), locale.toString(dt, QStringLiteral("ddd"))};
}

}  // namespace tripora
