#include "app/converters/CCurrencyView.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include "app/converters/CurrencyChoices.h"
#include "app/converters/CurrencyDetailsDialog.h"
#include "app/converters/EditCurrenciesDialog.h"
#include "app/converters/RatesUpdateDialog.h"
#include "app/core/CommandIds.h"
#include "app/online/OnlineUpdate.h"
#include "app/online/UpdateFlow.h"
#include "app/widgets/InputPanel.h"
#include "app/widgets/NumberEdit.h"
#include "platform/text/CNumbers.h"
#include "platform/text/Utf.h"
#include "shared/Messages.h"

namespace tripora {

namespace {

// How often the view looks for another process's change of the rates while it shows.
constexpr int kChangePollMs = 250;

// The layout of the 240-pixel-wide view.
constexpr int kLeft = 4;
constexpr int kColumnWidth = 70;
constexpr int kColumnGap = 2;
constexpr int kRowHeight = 22;
constexpr int kHeaderTop = 4;
constexpr int kFirstLineTop = 30;
constexpr int kLineStep = 24;
constexpr int kTotalsTop = kFirstLineTop + 3 * kLineStep + 8;
constexpr int kRateTop = kTotalsTop + kLineStep + 10;
constexpr int kButtonsTop = kRateTop + kLineStep + 12;
constexpr int kLineControlLeft = kLeft + 3 * (kColumnWidth + kColumnGap) + 2;

int columnLeft(int column) { return kLeft + column * (kColumnWidth + kColumnGap); }
int lineTop(int line) { return kFirstLineTop + line * kLineStep; }

QString listText(const CurrencyRecord& c) {
    return QString::fromStdU16String(c.symbol) + QStringLiteral(" - ") + QString::fromStdU16String(c.name);
}

}  // namespace

CCurrencyView::CCurrencyView(CTriporaDoc& doc, QWidget* parent)
    : CTriporaView(doc, QStringLiteral("Currency Converter"), parent), m_store(doc.store(), false) {
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    for (int c = 0; c < kColumns; ++c) {
        m_headers[c] = new QPushButton(this);
        m_headers[c]->setGeometry(columnLeft(c), kHeaderTop, kColumnWidth, kRowHeight);
        m_headers[c]->setFocusPolicy(Qt::NoFocus);
        connect(m_headers[c], &QPushButton::clicked, this, [this, c] { openCurrencyList(c); });
    }
    for (int l = 0; l < kLines; ++l) {
        for (int c = 0; c < kColumns; ++c) {
            auto* f = new NumberEdit(this);
            f->setGeometry(columnLeft(c), lineTop(l), kColumnWidth, kRowHeight);
            f->setAlignment(Qt::AlignRight);
            f->installEventFilter(this);
            connect(f, &QLineEdit::textChanged, this, [this, c, l] {
                if (!m_converting) convertFrom(c, l);
            });
            m_fields[l][c] = f;
        }
    }
    m_removeLine = new QToolButton(this);
    m_removeLine->setText(QStringLiteral("-"));
    m_removeLine->setToolTip(QStringLiteral("Remove a line"));
    m_removeLine->setFocusPolicy(Qt::NoFocus);
    m_addLine = new QToolButton(this);
    m_addLine->setText(QStringLiteral("+"));
    m_addLine->setToolTip(QStringLiteral("Add a line"));
    m_addLine->setFocusPolicy(Qt::NoFocus);
    connect(m_removeLine, &QToolButton::clicked, this, &CCurrencyView::removeLine);
    connect(m_addLine, &QToolButton::clicked, this, &CCurrencyView::addLine);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(kLeft, kTotalsTop - 6, 3 * kColumnWidth + 2 * kColumnGap, 2);
    for (int c = 0; c < kColumns; ++c) {
        auto* t = new NumberEdit(this);
        t->setGeometry(columnLeft(c), kTotalsTop, kColumnWidth, kRowHeight);
        t->setAlignment(Qt::AlignRight);
        t->setReadOnly(true);
        m_totals[c] = t;
    }

    m_base = new QComboBox(this);
    m_base->setGeometry(kLeft, kRateTop, 58, kRowHeight);
    m_base->installEventFilter(this);
    connect(m_base, &QComboBox::activated, this, &CCurrencyView::applyBase);
    m_equals = new QLabel(QStringLiteral("="), this);
    m_equals->setAlignment(Qt::AlignCenter);
    m_equals->setGeometry(kLeft + 58, kRateTop, 12, kRowHeight);
    const int slotLeft[2] = {kLeft + 72, kLeft + 154};
    for (int s = 0; s < 2; ++s) {
        m_rateButtons[s] = new QPushButton(this);
        m_rateButtons[s]->setFlat(true);
        m_rateButtons[s]->setFocusPolicy(Qt::NoFocus);
        m_rateButtons[s]->setStyleSheet(QStringLiteral("text-align: right; color: palette(link);"));
        m_rateButtons[s]->setGeometry(slotLeft[s], kRateTop, 50, kRowHeight);
        connect(m_rateButtons[s], &QPushButton::clicked, this, [this, s] { editRate(s); });
        m_rateSymbols[s] = new QLabel(this);
        m_rateSymbols[s]->setGeometry(slotLeft[s] + 52, kRateTop, 28, kRowHeight);
    }

    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_clear->setGeometry(kLeft, kButtonsTop, 64, 24);
    connect(m_clear, &QPushButton::clicked, this, &CCurrencyView::clearAll);
    m_update = new QPushButton(QStringLiteral("Get Updated Rates..."), this);
    m_update->setGeometry(240 - kLeft - 130, kButtonsTop, 130, 24);
    connect(m_update, &QPushButton::clicked, this, &CCurrencyView::getUpdatedRates);

    m_list = new QListWidget(this);
    m_list->setGeometry(2, kHeaderTop + kRowHeight + 2, 236, kButtonsTop - kHeaderTop - kRowHeight);
    m_list->hide();
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { setColumnCurrency(item->data(Qt::UserRole).toUInt()); });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { setColumnCurrency(item->data(Qt::UserRole).toUInt()); });

    m_changeTimer = new QTimer(this);
    m_changeTimer->setInterval(kChangePollMs);
    connect(m_changeTimer, &QTimer::timeout, this, &CCurrencyView::checkForChanges);
    if (auto store = document().store()) m_seenChange = store->changeStamp();
}

CCurrencyView::~CCurrencyView() = default;

void CCurrencyView::onActivate(bool active) {
    if (!active) {
        m_changeTimer->stop();
        CurrencyChoices::writeLinesShown(m_linesShown);
        return;
    }
    if (!m_activated) firstActivation();
    // What another process changed while the view was away shows as it comes back.
    checkForChanges();
    m_changeTimer->start();
}

void CCurrencyView::firstActivation() {
    m_activated = true;
    const NumberEditRules::Config amount = CurrencyConverter::amountConfig();
    for (auto& line : m_fields)
        for (NumberEdit* f : line)
            f->configure(0, amount.decimals, amount.negativeAllowed, amount.maxLength, amount.maxValue);
    for (NumberEdit* t : m_totals)
        t->configure(0, amount.decimals, amount.negativeAllowed, amount.maxLength, amount.maxValue);
    CurrencyChoices choices = CurrencyChoices::read();
    if (m_store.isOpen()) choices.applyDefaultColumns(m_store);
    m_ids = choices.columns;
    m_linesShown = choices.linesShown;
    updateLineVisibility();
    fillCurrencyList();
    m_list->hide();
    loadColumnsAndRefresh(true);
}

void CCurrencyView::fillCurrencyList() {
    m_list->clear();
    if (!m_store.isOpen()) return;
    m_store.forEach([this](platform::RecordId id, const CurrencyRecord& c) {
        auto* item = new QListWidgetItem(listText(c), m_list);
        item->setData(Qt::UserRole, id);
    });
}

void CCurrencyView::loadColumnsAndRefresh(bool clearAmounts) {
    const QSignalBlocker blockBase(m_base);
    m_base->clear();
    for (int c = 0; c < kColumns; ++c) {
        const auto currency = m_store.isOpen() ? m_store.read(m_ids[c]) : std::nullopt;
        const QString symbol = currency ? QString::fromStdU16String(currency->symbol) : QString();
        m_headers[c]->setText(symbol);
        m_converter.setRate(c, currency ? currency->rate : 0.0);
        m_base->addItem(symbol);
    }
    if (clearAmounts) m_converter.clearAll();
    const int base = CurrencyChoices::read().base;
    m_base->setCurrentIndex(base);
    applyBase(base);
    for (int l = 0; l < kLines; ++l) m_converter.convertFrom(base, l);
    showAmounts();
}

void CCurrencyView::applyBase(int base) {
    if (base < 0 || base >= kColumns) return;
    CurrencyChoices::writeBase(base);
    for (int s = 0; s < 2; ++s) {
        const int other = slotColumn(s);
        m_rateButtons[s]->setText(QString::fromStdU16String(m_converter.rateText(base, other)));
        m_rateSymbols[s]->setText(m_headers[other]->text());
    }
}

int CCurrencyView::slotColumn(int slot) const {
    const int base = m_base->currentIndex() < 0 ? 0 : m_base->currentIndex();
    int seen = 0;
    for (int c = 0; c < kColumns; ++c) {
        if (c == base) continue;
        if (seen++ == slot) return c;
    }
    return 0;
}

void CCurrencyView::convertFrom(int column, int line) {
    // The whole text the field shows: typing may let it grow one character past what
    // the field's own conversion reads.
    const double typed =
        text::parseCDouble(text::narrowLatin1(m_fields[line][column]->text().toStdU16String())).value_or(0.0);
    m_converter.setAmount(column, line, typed);
    m_converter.convertFrom(column, line);
    showAmounts();
}

void CCurrencyView::showAmounts() {
    m_converting = true;
    for (int l = 0; l < kLines; ++l) {
        for (int c = 0; c < kColumns; ++c) {
            NumberEdit* f = m_fields[l][c];
            // The field being typed in keeps its text as typed ("10." stays "10.").
            if (f->hasFocus() && m_converter.amount(c, l) == f->rules().convert(f->text().toStdU16String()))
                continue;
            f->setValue(m_converter.amount(c, l));
        }
    }
    for (int c = 0; c < kColumns; ++c) m_totals[c]->setValue(m_converter.total(c));
    m_converting = false;
}

void CCurrencyView::openCurrencyList(int column) {
    m_listColumn = column;
    // The entry of the column's own currency; an entry that begins with the header's
    // symbol when the column's record is gone.
    QListWidgetItem* chosen = nullptr;
    for (int i = 0; i < m_list->count() && !chosen; ++i) {
        if (m_list->item(i)->data(Qt::UserRole).toUInt() == m_ids[column]) chosen = m_list->item(i);
    }
    const QString symbol = m_headers[column]->text();
    for (int i = 0; i < m_list->count() && !chosen && !symbol.isEmpty(); ++i) {
        if (m_list->item(i)->text().startsWith(symbol)) chosen = m_list->item(i);
    }
    m_list->setCurrentItem(chosen);
    if (chosen) m_list->scrollToItem(chosen, QAbstractItemView::PositionAtCenter);
    m_list->show();
    m_list->raise();
    m_list->setFocus();
}

void CCurrencyView::closeCurrencyList() { m_list->hide(); }

void CCurrencyView::setColumnCurrency(platform::RecordId id) {
    const int c = m_listColumn;
    closeCurrencyList();
    CurrencyChoices::writeColumn(c, id);
    const auto currency = m_store.read(id);
    if (currency) m_headers[c]->setText(QString::fromStdU16String(currency->symbol));
    if (id == m_ids[c]) return;
    m_ids[c] = id;
    m_base->setItemText(c, m_headers[c]->text());
    m_converter.setRate(c, currency ? currency->rate : 0.0);
    applyBase(m_base->currentIndex());
    for (int l = 0; l < kLines; ++l) m_converter.convertFrom(c, l);
    showAmounts();
}

void CCurrencyView::updateLineVisibility() {
    for (int l = 1; l < kLines; ++l)
        for (NumberEdit* f : m_fields[l]) f->setVisible(l <= m_linesShown);
    m_removeLine->setVisible(m_linesShown > 0);
    m_addLine->setVisible(m_linesShown < kLines - 1);
    // Remove beside the last line shown, add beside the line it would bring.
    m_removeLine->setGeometry(kLineControlLeft, lineTop(m_linesShown) + 3, 16, 16);
    m_addLine->setGeometry(kLineControlLeft, lineTop(std::min(m_linesShown + 1, kLines - 1)) + 3, 16, 16);
}

void CCurrencyView::removeLine() {
    closeCurrencyList();
    if (m_linesShown == 0) return;
    --m_linesShown;
    updateLineVisibility();
    CurrencyChoices::writeLinesShown(m_linesShown);
    m_converter.clearLine(m_linesShown + 1);
    showAmounts();
}

void CCurrencyView::addLine() {
    closeCurrencyList();
    if (m_linesShown >= kLines - 1) return;
    ++m_linesShown;
    updateLineVisibility();
    CurrencyChoices::writeLinesShown(m_linesShown);
}

void CCurrencyView::clearAll() {
    m_converter.clearAll();
    showAmounts();
    closeCurrencyList();
}

bool CCurrencyView::checkForChanges() {
    auto store = document().store();
    if (!store) return false;
    const uint64_t stamp = store->changeStamp();
    if (stamp == m_seenChange) return false;
    m_seenChange = stamp;
    if (m_activated) reloadChangedRates();
    return true;
}

void CCurrencyView::reloadChangedRates() {
    // Another process wrote the store: its rates and its list may have changed.
    fillCurrencyList();
    bool changed = false;
    for (int c = 0; c < kColumns; ++c) {
        const auto currency = m_store.read(m_ids[c]);
        if (!currency) continue;
        if (currency->rate != m_converter.rate(c)) {
            changed = true;
            m_converter.setRate(c, currency->rate);
        }
        if (m_headers[c]->text() != QString::fromStdU16String(currency->symbol)) {
            m_headers[c]->setText(QString::fromStdU16String(currency->symbol));
            m_base->setItemText(c, m_headers[c]->text());
        }
    }
    if (!changed) {
        applyBase(m_base->currentIndex());
        return;
    }
    // Amounts worked out with the old rates would mislead: they go.
    closeCurrencyList();
    m_converter.clearAll();
    showAmounts();
    applyBase(m_base->currentIndex());
}

bool CCurrencyView::onCommand(int commandId) {
    if (commandId == kCmdGetUpdate) {
        getUpdatedRates();
        return true;
    }
    if (commandId == kCmdEditCurrencies) {
        editCurrencies();
        return true;
    }
    if (commandId == kCmdEditPaste) {
        if (auto* f = qobject_cast<NumberEdit*>(focusWidget()); f && !f->isReadOnly())
            f->pasteFromClipboard();
        return true;
    }
    return false;
}

void CCurrencyView::getUpdatedRates() {
    closeCurrencyList();
    RatesUpdateDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    OnlineUpdate::start(*this, UpdateKind::Rates);
}

int64_t CCurrencyView::onMessage(uint32_t msg, uint64_t wparam, int64_t) {
    if (msg != kMsgDownloadDone) return 0;
    OnlineUpdate::finish(*this, UpdateKind::Rates);
    if (!wparam) {
        message(OnlineUpdate::updateFailedText());
        return 0;
    }
    writeRatesUpdateTime(UpdateSettings::forDevice());
    if (auto store = document().store()) m_seenChange = store->changeStamp();
    fillCurrencyList();
    loadColumnsAndRefresh(false);
    return 0;
}

void CCurrencyView::editCurrencies() {
    closeCurrencyList();
    const int base = m_base->currentIndex() < 0 ? 0 : m_base->currentIndex();
    EditCurrenciesDialog dialog(document().store(), m_headers[base]->text(), m_converter.rate(base), this);
    dialog.exec();
    fillCurrencyList();
    loadColumnsAndRefresh(false);
}

void CCurrencyView::editRate(int slot) {
    closeCurrencyList();
    const int base = m_base->currentIndex() < 0 ? 0 : m_base->currentIndex();
    CurrencyDetailsDialog dialog(document().store(), m_ids[slotColumn(slot)], m_ids[base],
                                 CurrencyDetailsDialog::Mode::Existing, this);
    dialog.exec();
    fillCurrencyList();
    loadColumnsAndRefresh(false);
}

void CCurrencyView::message(const QString& text) {
    emit messageShown(text);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tripora"), text, QMessageBox::Ok, this);
    box.exec();
}

void CCurrencyView::mousePressEvent(QMouseEvent* event) {
    if (m_list->isVisible() && !m_list->geometry().contains(event->position().toPoint())) closeCurrencyList();
    InputPanel::instance().setShown(false);
    CTriporaView::mousePressEvent(event);
}

bool CCurrencyView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_base && event->type() == QEvent::FocusIn) closeCurrencyList();
    if (auto* f = qobject_cast<NumberEdit*>(watched); f && !f->isReadOnly()) {
        if (event->type() == QEvent::FocusIn) InputPanel::instance().setShown(true);
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            InputPanel::instance().setShown(false);
    }
    return CTriporaView::eventFilter(watched, event);
}

}  // namespace tripora
