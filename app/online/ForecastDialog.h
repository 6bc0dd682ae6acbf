// "Weather Forecast": the stored forecast of one city. Up to five days side by side,
// each with its weekday, condition picture and high..low temperature; under them a tab
// per day with that day's high, low, date and condition; the date of the forecast
// ("Updated:"), when fewer than three days are left a call to update it, and the credit
// line of the forecasts' source. The dialog ends with OK or with "Get Updated
// Forecast..." (kForecastUpdateResult).
//
// Everything it shows is worked out by ForecastState; the dialog only lays it out.
#pragma once

#include <QDialog>
#include <QLocale>
#include <QPixmap>
#include <array>

#include "app/online/ForecastLayout.h"
#include "app/online/ForecastState.h"

class QLabel;
class QPushButton;
class QTabBar;

namespace tripora {

class ForecastDialog final : public QDialog {
    Q_OBJECT
public:
    ForecastDialog(ForecastState state, QWidget* parent = nullptr, const QLocale& locale = QLocale());

    const ForecastState& state() const { return m_state; }
    int selectedTab() const { return m_state.selectedTab; }
    // Shows the details of day `tab` and selects its tab.
    void selectDay(int tab);

    QLabel* weekdayLabel(int column) const { return m_columns[column].weekday; }
    QLabel* temperatureLabel(int column) const { return m_columns[column].temperature; }
    // Whether column's icon field shows a picture.
    bool pictureShown(int column) const;
    QTabBar* tabBar() const { return m_tabs; }
    QLabel* highCaption() const { return m_highCaption; }
    QLabel* lowCaption() const { return m_lowCaption; }
    QLabel* updatedCaption() const { return m_updatedCaption; }
    QLabel* highValue() const { return m_high; }
    QLabel* lowValue() const { return m_low; }
    QLabel* dateLine() const { return m_date; }
    QLabel* conditionLine() const { return m_condition; }
    QLabel* updatedValue() const { return m_updated; }
    QLabel* synchronizeLine() const { return m_synchronize; }
    QLabel* creditLine() const { return m_credit; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Column {
        QLabel* weekday = nullptr;
        QLabel* temperature = nullptr;
    };
    QLabel* label(const QRect& where, const QString& text, bool bold = false,
                  Qt::Alignment align = Qt::AlignLeft);

    ForecastState m_state;
    QLocale m_locale;
    std::array<Column, kForecastColumns> m_columns;
    QTabBar* m_tabs;
    QLabel *m_highCaption, *m_lowCaption, *m_updatedCaption;
    QLabel *m_high, *m_low, *m_date, *m_condition, *m_updated, *m_synchronize, *m_credit;
    QPushButton *m_update, *m_ok;
    qreal m_pictureRatio = 0;
    std::array<QPixmap, kForecastColumns> m_pictures;
};

}  // namespace tripora
