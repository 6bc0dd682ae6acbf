#include "app/converters/EditCurrenciesDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/converters/CurrencyDetailsDialog.h"
#include "platform/text/CNumbers.h"

namespace tripora {

namespace {

QString entryText(const CurrencyRecord& c) {
    return QString::fromStdU16String(c.symbol) + QStringLiteral(" - ") + QString::fromStdU16String(c.name);
}

QString rateText(double rate, double baseRate) {
    return QString::fromStdString(text::formatC("%.3f", baseRate != 0 ? rate / baseRate : 0.0));
}

}  // namespace

EditCurrenciesDialog::EditCurrenciesDialog(std::shared_ptr<platform::ObjectStore> store,
                                           const QString& baseSymbol, double baseRate, QWidget* parent)
    : QDialog(parent), m_objects(store), m_store(std::move(store), false), m_baseRate(baseRate) {
    setWindowTitle(QStringLiteral("Edit Currencies"));
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    setFixedSize(240, 294);
    auto* layout = new QVBoxLayout(this);
    auto* baseLine = new QHBoxLayout;
    baseLine->addWidget(new QLabel(QStringLiteral("Base:"), this));
    m_base = new QComboBox(this);
    m_base->setMinimumContentsLength(8);
    m_base->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    baseLine->addWidget(m_base, 1);
    layout->addLayout(baseLine);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Name"), QStringLiteral("Rate")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setUniformRowHeights(true);
    m_list->header()->setStretchLastSection(false);
    // Symbol, Name and Rate within the screen's width beside the scroll bar.
    m_list->setColumnWidth(0, 48);
    m_list->setColumnWidth(1, 94);
    m_list->setColumnWidth(2, 62);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    layout->addWidget(m_list, 1);
    auto* findLine = new QHBoxLayout;
    findLine->addWidget(new QLabel(QStringLiteral("Find:"), this));
    m_find = new QLineEdit(this);
    findLine->addWidget(m_find, 1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_new = new QPushButton(QStringLiteral("New..."), this);
    m_ok->setFixedWidth(50);
    m_new->setFixedWidth(56);
    findLine->addWidget(m_ok);
    findLine->addWidget(m_new);
    layout->addLayout(findLine);

    fill(baseSymbol);
    connect(m_base, &QComboBox::activated, this, &EditCurrenciesDialog::baseChosen);
    connect(m_find, &QLineEdit::textChanged, this, &EditCurrenciesDialog::findChanged);
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { openRow(row); });
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* row) { openRow(row); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_new, &QPushButton::clicked, this, &EditCurrenciesDialog::newCurrency);
}

void EditCurrenciesDialog::fill(const QString& baseSymbol) {
    const QSignalBlocker block(m_base);
    m_list->clear();
    m_base->clear();
    int chosen = -1;
    m_store.forEach([&](platform::RecordId id, const CurrencyRecord& c) {
        writeRow(new QTreeWidgetItem(m_list), id, c);
        m_base->addItem(entryText(c), id);
        if (chosen < 0 && m_base->itemText(m_base->count() - 1).startsWith(baseSymbol))
            chosen = m_base->count() - 1;
    });
    m_base->setCurrentIndex(chosen);
}

void EditCurrenciesDialog::writeRow(QTreeWidgetItem* row, platform::RecordId id,
                                    const CurrencyRecord& currency) {
    row->setText(0, QString::fromStdU16String(currency.symbol));
    row->setText(1, QString::fromStdU16String(currency.name));
    row->setText(2, rateText(currency.rate, m_baseRate));
    row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    row->setData(0, Qt::UserRole, id);
}

platform::RecordId EditCurrenciesDialog::baseId() const { return m_base->currentData().toUInt(); }

void EditCurrenciesDialog::baseChosen(int) {
    const auto base = m_store.read(baseId());
    if (!base) return;
    m_baseRate = base->rate;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (const auto c = m_store.read(row->data(0, Qt::UserRole).toUInt()))
            row->setText(2, rateText(c->rate, m_baseRate));
    }
}

void EditCurrenciesDialog::findChanged(const QString& typed) {
    if (typed.isEmpty()) return;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (row->text(0).startsWith(typed, Qt::CaseInsensitive)) {
            m_list->setCurrentItem(row);
            m_list->scrollToItem(row);
            return;
        }
    }
    // No symbol begins so: the last character is taken back.
    const QSignalBlocker block(m_find);
    m_find->setText(typed.left(typed.size() - 1));
    m_find->setCursorPosition(m_find->text().size());
    beep();
}

void EditCurrenciesDialog::beep() {
    emit beeped();
    QApplication::beep();
}

void EditCurrenciesDialog::openRow(QTreeWidgetItem* row) {
    if (!row) return;
    const platform::RecordId a = row->data(0, Qt::UserRole).toUInt();
    if (a == baseId()) {
        beep();
        return;
    }
    CurrencyDetailsDialog details(m_objects, a, baseId(), CurrencyDetailsDialog::Mode::ExistingFromList,
                                  this);
    QMetaObject::invokeMethod(
        this, [this, &details] { emit detailsOpened(&details); }, Qt::QueuedConnection);
    const int result = details.exec();
    if (result == CurrencyDetailsDialog::kDeleteResult) {
        if (!m_store.remove(a)) return;
        for (int i = 0; i < m_base->count(); ++i) {
            if (m_base->itemData(i).toUInt() == a) {
                m_base->removeItem(i);
                break;
            }
        }
        delete row;
    } else if (result == QDialog::Accepted) {
        // A euro-fixed change moves the whole group: every row is read again.
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* r = m_list->topLevelItem(i);
            const platform::RecordId id = r->data(0, Qt::UserRole).toUInt();
            if (const auto c = m_store.read(id)) writeRow(r, id, *c);
        }
    }
}

void EditCurrenciesDialog::newCurrency() {
    CurrencyDetailsDialog details(m_objects, platform::kNoRecord, baseId(), CurrencyDetailsDialog::Mode::New,
                                  this);
    QMetaObject::invokeMethod(
        this, [this, &details] { emit detailsOpened(&details); }, Qt::QueuedConnection);
    if (details.exec() != QDialog::Accepted) return;
    QString base;
    if (const auto b = m_store.read(baseId())) base = QString::fromStdU16String(b->symbol);
    fill(base);
}

}  // namespace tripora
