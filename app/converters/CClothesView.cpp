#include "app/converters/CClothesView.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

#include "app/converters/SizeChartWidget.h"
#include "app/converters/WearerButton.h"
#include "shared/SettingsKey.h"

namespace tripora {

namespace {

constexpr char16_t kCurrModeValue[] = u"Curr_Mode";

}  // namespace

CClothesView::CClothesView(CTriporaDoc& doc, QWidget* parent)
    : CTriporaView(doc, QStringLiteral("Clothing Sizes"), parent), m_charts(ClothingCharts::load()) {
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    m_types = new QComboBox(this);
    m_types->setGeometry(6, 8, 140, 24);
    const char letters[3] = {'M', 'W', 'C'};
    for (int wearer = 0; wearer < 3; ++wearer) {
        m_buttons[wearer] = new WearerButton(QChar(letters[wearer]), this);
        m_buttons[wearer]->setGeometry(154 + wearer * 27, 8, 26, 24);
        connect(m_buttons[wearer], &WearerButton::clicked, this, [this, wearer] {
            if (!m_selection) return;
            m_selection->pressWearer(static_cast<Wearer>(wearer));
            showChart();
        });
    }
    m_heading = new QLabel(this);
    m_heading->setGeometry(6, 40, 228, 20);
    m_heading->setTextFormat(Qt::PlainText);
    QFont bold = small;
    bold.setBold(true);
    bold.setPixelSize(12);
    m_heading->setFont(bold);
    m_chart = new SizeChartWidget(this);
    m_chart->setGeometry(0, 64, 240, ClothingCharts::kRowsShown * SizeChartWidget::kRowHeight);
    m_note = new QLabel(QStringLiteral("Note:  Use as a guideline only!"), this);
    m_note->setGeometry(6, 172, 228, 18);
    m_cupNote = new QLabel(QStringLiteral("Cup size stays the same"), this);
    m_cupNote->setGeometry(6, 192, 228, 18);
    connect(m_types, &QComboBox::activated, this, [this](int index) {
        if (!m_selection || index < 0) return;
        m_selection->selectType(m_types->itemText(index).toStdU16String());
        showChart();
    });
}

void CClothesView::onInitialUpdate() {
    if (m_loaded) return;
    m_loaded = true;
    int32_t stored = 1;
    SettingsKey(kClothesKey).readNumber(kCurrModeValue, &stored, 1);
    {
        const QSignalBlocker block(m_types);
        for (const std::u16string& type : m_charts.types()) m_types->addItem(QString::fromStdU16String(type));
    }
    m_selection.emplace(m_charts);
    selectChart(stored);
}

void CClothesView::selectChart(int chart) {
    if (!m_selection) return;
    m_selection->start(chart);
    showChart();
}

void CClothesView::showChart() {
    const ClothingSelection& s = *m_selection;
    {
        const QSignalBlocker block(m_types);
        m_types->setCurrentIndex(m_types->findText(QString::fromStdU16String(s.type())));
    }
    // "&&" in a heading is one "&" on the screen.
    m_heading->setText(
        QString::fromStdU16String(s.heading()).replace(QStringLiteral("&&"), QStringLiteral("&")));
    m_cupNote->setVisible(s.cupNoteShown());
    for (int wearer = 0; wearer < 3; ++wearer) {
        m_buttons[wearer]->setVisible(s.available(static_cast<Wearer>(wearer)));
        m_buttons[wearer]->setChecked(s.wearer() == wearer);
    }
    SettingsKey(kClothesKey).writeNumber(kCurrModeValue, s.chart());
    m_chart->setRows(s.rows());
}

}  // namespace tripora
