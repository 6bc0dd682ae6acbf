#include "app/widgets/ReportHeader.h"

#include <QPainter>
#include <QStyleOptionHeader>

#include "app/widgets/ReportListRules.h"

namespace tripora {

ReportHeader::ReportHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setHighlightSections(false);
}

void ReportHeader::setSortMark(int column, bool ascending) {
    m_column = column;
    m_ascending = ascending;
    viewport()->update();
}

void ReportHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (logicalIndex != m_column) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text.clear();
    option.sortIndicator = QStyleOptionHeader::None;
    if (isEnabled()) option.state |= QStyle::State_Enabled;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    const report::SortMark mark = report::sortMark(rect, m_ascending);
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const auto alignment =
        model()
            ? Qt::Alignment(model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt())
            : Qt::Alignment();
    const Qt::Alignment horizontal =
        alignment & Qt::AlignHorizontal_Mask ? alignment & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(mark.textArea, horizontal | Qt::AlignVCenter | Qt::TextSingleLine,
                      fontMetrics().elidedText(title, Qt::ElideRight, mark.textArea.width()));

    // The raised look of the buttons: a shadow-coloured triangle whose lit edges are drawn
    // in the highlight colour.
    const auto& [apex, left, right] = mark.triangle;
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(shadow, 1));
    painter->setBrush(shadow);
    painter->drawPolygon(mark.triangle.data(), 3);
    painter->setPen(QPen(light, 1));
    painter->drawLine(apex, right);
    if (m_ascending) painter->drawLine(left, right);
    painter->restore();
}

}  // namespace tripora
