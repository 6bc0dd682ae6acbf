#include "app/core/AboutDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/CMainFrame.h"
#include "app/resources/Text.h"
#include "app/widgets/QtText.h"

namespace tripora {

namespace {

// The text as HTML, with what stands in parentheses ("(v 4.0.2)", "(CC BY 4.0)") kept on
// one line.
QString keptTogether(const char16_t* text) {
    QString html = qText(text).toHtmlEscaped();
    for (qsizetype open = html.indexOf(u'('); open >= 0; open = html.indexOf(u'(', open + 1)) {
        const qsizetype close = html.indexOf(u')', open);
        if (close < 0) break;
        QString inside = html.mid(open, close - open + 1);
        inside.replace(u' ', QStringLiteral("&nbsp;"));
        html.replace(open, close - open + 1, inside);
    }
    return html;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Tripora"));
    m_description = new QLabel(
        QStringLiteral(
            "<b>Tripora</b><br>%1<br><br>A travel assistant: world clocks, a world map, currencies, "
            "measurements, dialing codes, clothing sizes and a packing list.")
            .arg(keptTogether(text::kVersionLine)),
        this);
    m_credit = new QLabel(QStringLiteral("%1.<br>%2.")
                              .arg(keptTogether(text::kForecastCredit), keptTogether(text::kRatesCredit)),
                          this);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_credit->setFont(small);
    for (QLabel* label : {m_description, m_credit}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->addWidget(m_description);
    rows->addWidget(m_credit);
    rows->addWidget(buttons);
    // The texts wrap at the screen's width rather than widening the dialog past it.
    const int width = kScreenWidth - 16;
    setFixedSize(width, rows->totalHeightForWidth(width));
}

}  // namespace tripora
