#include "app/converters/CPhonesView.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>

#include "app/converters/DialingTable.h"
#include "shared/SettingsKey.h"
#include "app/widgets/InputPanel.h"
#include "app/widgets/ReportList.h"

namespace tripora {

namespace {

constexpr char16_t kTabValue[] = u"Tab";
constexpr int kListTop = 60;

}  // namespace

CPhonesView::CPhonesView(CTriporaDoc& doc, QWidget* parent)
    : CTriporaView(doc, QStringLiteral("Dialing Prefixes"), parent) {
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    m_showLabel = new QLabel(QStringLiteral("Show:"), this);
    m_showLabel->setGeometry(6, 8, 36, 22);
    m_show = new QComboBox(this);
    m_show->setGeometry(44, 8, 190, 22);
    m_findLabel = new QLabel(QStringLiteral("Find:"), this);
    m_findLabel->setGeometry(6, 34, 36, 22);
    m_find = new QLineEdit(this);
    m_find->setGeometry(44, 34, 190, 22);
    m_list = new ReportList(this);
    m_list->setGeometry(0, kListTop, 240, 214);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int table = 0; table < DialingTable::kTables; ++table) {
        m_show->addItem(QString::fromStdU16String(DialingTable::title(table)));
    }
    connect(m_show, &QComboBox::activated, this, [this](int table) {
        loadTable(table);
        SettingsKey(kCodesKey).writeNumber(kTabValue, table);
    });
    connect(m_find, &QLineEdit::textChanged, this, &CPhonesView::find);
    m_find->installEventFilter(this);
}

void CPhonesView::onInitialUpdate() {
    if (m_loaded) return;
    m_loaded = true;
    int32_t table = 0;
    SettingsKey(kCodesKey).readNumber(kTabValue, &table, 0);
    // A stored number that names no table shows the first one.
    if (table < 0 || table >= DialingTable::kTables) table = 0;
    m_show->setCurrentIndex(table);
    loadTable(table);
}

void CPhonesView::loadTable(int table) {
    m_list->setUpdatesEnabled(false);
    if (m_list->rowCount() > 0) m_list->deleteAllRows();
    // Columns made afresh: no column is sorted and the rows stay in table order.
    m_list->deleteAllColumns();
    m_list->addColumn(QStringLiteral("Name"), 90);
    m_list->addColumn(QStringLiteral("Phone"), 60);
    m_list->addColumn(QStringLiteral("GMT"), 60);
    m_list->setColumnOrder(2, DialingTable::gmtBefore);
    // The GMT column takes the rest of the list's width, so "+04.5 +10" shows whole.
    m_list->fitLastColumn(60);
    const auto rows = DialingTable::load(table);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = m_list->insertRow(static_cast<int>(i), QString::fromStdU16String(rows[i].name));
        m_list->setCellText(row, 1, QString::fromStdU16String(rows[i].phone));
        m_list->setCellText(row, 2, QString::fromStdU16String(rows[i].gmt));
    }
    m_list->setUpdatesEnabled(true);
}

void CPhonesView::find(const QString& text) {
    std::vector<std::u16string> names;
    names.reserve(m_list->rowCount());
    for (int row = 0; row < m_list->rowCount(); ++row)
        names.push_back(m_list->cellText(row, 0).toStdU16String());
    const DialingTable::Found found = DialingTable::find(names, text.toStdU16String());
    if (found.row >= 0) {
        m_list->selectRow(found.row);
        m_list->scrollToItem(m_list->topLevelItem(found.row));
        return;
    }
    if (!found.beep) return;
    QApplication::beep();
    emit beeped();
    // The shorter text is found in its turn.
    m_find->setText(QString::fromStdU16String(found.text));
    m_find->setCursorPosition(m_find->text().size());
}

void CPhonesView::resizeEvent(QResizeEvent* event) {
    m_list->setGeometry(0, kListTop, width(), std::max(0, height() - kListTop));
    CTriporaView::resizeEvent(event);
}

bool CPhonesView::eventFilter(QObject* watched, QEvent* event) {
    // Focus that leaves with the whole window (another program, or the window closing)
    // leaves the panel as it is: the field gets the focus back when the window does.
    if (watched == m_find && event->type() == QEvent::FocusIn) InputPanel::instance().setShown(true);
    if (watched == m_find && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
        InputPanel::instance().setShown(false);
    }
    return CTriporaView::eventFilter(watched, event);
}

}  // namespace tripora
