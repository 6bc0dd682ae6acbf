#include "app/converters/CConversionView.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>

#include "app/converters/ResultText.h"
#include "shared/SettingsKey.h"
#include "app/widgets/InputPanel.h"
#include "app/widgets/NumberEdit.h"
#include "platform/text/CNumbers.h"
#include "platform/text/Utf.h"

namespace tripora {

namespace {

constexpr char16_t kTypeValue[] = u"Type";
constexpr char16_t kFromValue[] = u"From";
constexpr char16_t kToValue[] = u"To";

// The amount field: 4 decimals, a leading minus, 14 characters, values up to 1e10.
constexpr int kAmountDecimals = 4;
constexpr int kAmountLength = 14;
constexpr double kAmountMaximum = 10000000000.0;

// QLineEdit keeps this many pixels between its text area and its text at each side.
constexpr int kLineEditMargin = 2;

int32_t stored(const char16_t* name, int32_t defaultValue) {
    int32_t value = defaultValue;
    SettingsKey(kMeasurementKey).readNumber(name, &value, defaultValue);
    return value;
}

void store(const char16_t* name, int value) { SettingsKey(kMeasurementKey).writeNumber(name, value); }

}  // namespace

CConversionView::CConversionView(CTriporaDoc& doc, QWidget* parent)
    : CTriporaView(doc, QStringLiteral("Measurements Converter"), parent) {
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    m_convertLabel = new QLabel(QStringLiteral("Convert:"), this);
    m_convertLabel->setGeometry(6, 10, 52, 22);
    m_category = new QComboBox(this);
    m_category->setGeometry(60, 10, 174, 22);
    m_amount = new NumberEdit(this);
    m_amount->setGeometry(6, 48, 92, 22);
    m_from = new QComboBox(this);
    m_from->setGeometry(102, 48, 132, 22);
    m_isLabel = new QLabel(QStringLiteral("is"), this);
    m_isLabel->setGeometry(44, 76, 20, 18);
    m_result = new QLineEdit(this);
    m_result->setGeometry(6, 98, 92, 22);
    m_result->setReadOnly(true);
    m_to = new QComboBox(this);
    m_to->setGeometry(102, 98, 132, 22);
    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_clear->setGeometry(6, 136, 64, 24);
    for (QComboBox* list : {m_category, m_from, m_to}) list->setMaxVisibleItems(12);

    connect(m_category, &QComboBox::activated, this, &CConversionView::categoryChosen);
    connect(m_from, &QComboBox::activated, this, [this](int position) {
        store(kFromValue, position);
        convert();
    });
    connect(m_to, &QComboBox::activated, this, [this](int position) {
        store(kToValue, position);
        convert();
    });
    connect(m_amount, &QLineEdit::textChanged, this, &CConversionView::convert);
    connect(m_clear, &QPushButton::clicked, this, &CConversionView::clear);
    m_amount->installEventFilter(this);
}

void CConversionView::onInitialUpdate() {
    if (m_loaded) return;
    m_loaded = true;
    m_converter.emplace(UnitTable::load());
    const QSignalBlocker blockCategory(m_category);
    for (const std::u16string& name : m_converter->categories())
        m_category->addItem(QString::fromStdU16String(name));
    m_amount->configure(0, kAmountDecimals, true, kAmountLength, kAmountMaximum);
    const int category = stored(kTypeValue, 0);
    // A stored category the table does not have shows the first.
    m_category->setCurrentIndex(category >= 0 && category < m_category->count() ? category : 0);
    fillUnitLists(m_category->currentIndex());
    const int to = stored(kToValue, 2);
    const int from = stored(kFromValue, 0);
    const QSignalBlocker blockTo(m_to);
    const QSignalBlocker blockFrom(m_from);
    m_to->setCurrentIndex(to >= 0 && to < m_to->count() ? to : -1);
    m_from->setCurrentIndex(from >= 0 && from < m_from->count() ? from : -1);
}

void CConversionView::fillUnitLists(int category) {
    const QSignalBlocker blockFrom(m_from);
    const QSignalBlocker blockTo(m_to);
    m_from->clear();
    m_to->clear();
    if (!m_converter) return;
    for (const MeasureUnit* unit : m_converter->unitsOf(category)) {
        const QString name = QString::fromStdU16String(unit->name);
        m_from->addItem(name, unit->index);
        m_to->addItem(name, unit->index);
    }
}

void CConversionView::categoryChosen(int category) {
    fillUnitLists(category);
    {
        const QSignalBlocker blockFrom(m_from);
        const QSignalBlocker blockTo(m_to);
        m_from->setCurrentIndex(m_from->count() > 0 ? 0 : -1);
        m_to->setCurrentIndex(m_to->count() > 1 ? 1 : -1);
    }
    clear();
    store(kTypeValue, category);
    // The stored units follow what the lists now show, so the next start shows it too.
    store(kFromValue, m_from->currentIndex());
    store(kToValue, m_to->currentIndex());
}

void CConversionView::clear() {
    m_amount->clear();
    m_result->clear();
}

bool CConversionView::resultFits(const QString& text) const {
    QStyleOptionFrame option;
    option.initFrom(m_result);
    option.rect = m_result->rect();
    option.lineWidth = m_result->hasFrame()
                           ? m_result->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_result)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    QRect area = m_result->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_result);
    area = area.marginsRemoved(m_result->textMargins());
    const int available = area.width() - 2 * kLineEditMargin - 2;
    return QFontMetrics(m_result->font()).horizontalAdvance(text) <= available;
}

void CConversionView::convert() {
    if (!m_converter || m_from->currentIndex() < 0 || m_to->currentIndex() < 0) return;
    // The whole text the field shows: the character rule lets a text grow one character
    // past the maximum length, which the field's own conversion would leave out.
    const double amount =
        text::parseCDouble(text::narrowLatin1(m_amount->text().toStdU16String())).value_or(0.0);
    const auto r = m_converter->convert(m_category->currentIndex(), m_from->currentIndex(),
                                        m_to->currentIndex(), amount);
    if (!r) return;
    const std::string text = resultText(
        r->value, r->decimals, [this](std::string_view t) { return resultFits(QString::fromLatin1(t)); });
    m_result->setText(QString::fromLatin1(text));
    m_result->setCursorPosition(0);
}

bool CConversionView::eventFilter(QObject* watched, QEvent* event) {
    // Focus that leaves with the whole window (another program, or the window closing)
    // leaves the panel as it is: the field gets the focus back when the window does.
    if (watched == m_amount && event->type() == QEvent::FocusIn) InputPanel::instance().setShown(true);
    if (watched == m_amount && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
        InputPanel::instance().setShown(false);
    }
    return CTriporaView::eventFilter(watched, event);
}

}  // namespace tripora
