#include "app/online/ForecastDialog.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>

#include "app/resources/Text.h"
#include "app/widgets/QtText.h"
#include "shared/gui/ConditionPictures.h"

namespace tripora {

namespace {

QRect toQRect(const ForecastRect& r) { return QRect(r.x, r.y, r.width, r.height); }
QString qs(const std::u16string& s) { return QString::fromStdU16String(s); }
QDate date(const SystemTime& t) { return QDate(t.year, t.month, t.day); }

}  // namespace

ForecastDialog::ForecastDialog(ForecastState state, QWidget* parent, const QLocale& locale)
    : QDialog(parent), m_state(std::move(state)), m_locale(locale) {
    setWindowTitle(qText(text::kForecastCaption));
    setFixedSize(kForecastDialogWidth, kForecastDialogHeight);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    const int shown = static_cast<int>(m_state.days.size());
    for (int i = 0; i < kForecastColumns; ++i) {
        Column& c = m_columns[i];
        c.weekday = label(toQRect(forecastWeekdayRect(i)), {}, false, Qt::AlignHCenter);
        c.temperature = label(toQRect(forecastTemperatureRect(i)), {}, false, Qt::AlignHCenter);
        if (i < shown) {
            c.weekday->setText(qs(weekdayName(m_state.days[i].weekday)));
            c.temperature->setText(qs(columnTemperatureText(m_state.days[i])));
        } else {
            c.weekday->hide();
            c.temperature->hide();
        }
    }

    m_tabs = new QTabBar(this);
    m_tabs->setGeometry(2, 82, 236, 22);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    for (int i = 0; i < shown; ++i) m_tabs->addTab(qs(weekdayName(m_state.days[i].weekday)));

    auto* details = new QFrame(this);
    details->setGeometry(2, 103, 236, 80);
    details->setFrameShape(QFrame::StyledPanel);
    details->lower();
    m_highCaption = label(QRect(8, 109, 36, 16), qText(text::kHighLabel), true);
    m_high = label(QRect(44, 109, 72, 16), {});
    m_lowCaption = label(QRect(122, 109, 32, 16), qText(text::kLowLabel), true);
    m_low = label(QRect(154, 109, 78, 16), {});
    m_date = label(QRect(8, 128, 224, 16), {});
    m_condition = label(QRect(8, 146, 224, 32), {});
    m_condition->setWordWrap(true);
    m_condition->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_updatedCaption = label(QRect(6, 186, 58, 16), qText(text::kUpdatedLabel), true);
    m_updated =
        label(QRect(68, 186, 166, 16), m_locale.toString(date(m_state.forecastDate), QLocale::ShortFormat));
    m_synchronize = label(QRect(6, 202, 228, 16), qText(text::kSynchronizeForWeather));
    m_synchronize->setVisible(showSynchronizeLine(m_state));
    // The forecasts' source, as its licence asks to be credited.
    m_credit = label(QRect(6, 218, 228, 14), qText(text::kForecastCredit));
    QFont creditFont = font();
    creditFont.setPixelSize(10);
    m_credit->setFont(creditFont);
    m_credit->setForegroundRole(QPalette::PlaceholderText);

    m_update = new QPushButton(qText(text::kGetUpdatedForecast), this);
    m_update->setGeometry(6, 235, 150, 26);
    m_update->setAutoDefault(false);
    m_ok = new QPushButton(qText(text::kOk), this);
    m_ok->setGeometry(162, 235, 72, 26);
    m_ok->setAutoDefault(false);
    connect(m_update, &QPushButton::clicked, this, [this] { done(kForecastUpdateResult); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { selectDay(tab); });

    selectDay(0);
    m_tabs->setFocus();
}

QLabel* ForecastDialog::label(const QRect& where, const QString& text, bool bold, Qt::Alignment align) {
    auto* l = new QLabel(text, this);
    l->setGeometry(where);
    l->setAlignment(align | Qt::AlignVCenter);
    if (bold) {
        QFont f = font();
        f.setWeight(QFont::Bold);  // 700
        l->setFont(f);
    }
    return l;
}

void ForecastDialog::selectDay(int tab) {
    if (tab < 0 || tab >= static_cast<int>(m_state.days.size())) return;
    m_state.selectedTab = tab;
    if (m_tabs->currentIndex() != tab) m_tabs->setCurrentIndex(tab);
    const ForecastDay& day = m_state.days[tab];
    m_high->setText(qs(highText(day, m_state.celsius)));
    m_low->setText(qs(lowText(day, m_state.celsius)));
    m_condition->setText(qs(day.condition.text));
    m_date->setText(m_locale.toString(date(dayDate(m_state, tab)), QLocale::LongFormat));
}

bool ForecastDialog::pictureShown(int column) const {
    return column < static_cast<int>(m_state.days.size()) && m_state.days[column].bitmap != 0;
}

void ForecastDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    const qreal dpr = devicePixelRatioF();
    if (dpr != m_pictureRatio) {
        m_pictureRatio = dpr;
        for (int i = 0; i < kForecastColumns; ++i) {
            m_pictures[i] =
                pictureShown(i)
                    ? QPixmap::fromImage(conditionPicture(m_state.days[i].bitmap, kConditionPictureSize, dpr))
                    : QPixmap();
        }
    }
    QPainter g(this);
    for (int i = 0; i < kForecastColumns; ++i) {
        if (!m_pictures[i].isNull()) g.drawPixmap(toQRect(forecastIconRect(i)).topLeft(), m_pictures[i]);
    }
}

void ForecastDialog::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int day = forecastIconAt(at.x(), at.y(), static_cast<int>(m_state.days.size()));
    if (day >= 0) {
        selectDay(day);
        m_tabs->setFocus();
        return;
    }
    QDialog::mousePressEvent(event);
}

}  // namespace tripora
