#include "app/converters/CurrencyDetailsDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/converters/CurrencyChoices.h"
#include "app/converters/CurrencyEdit.h"
#include "app/widgets/NumberEdit.h"

namespace tripora {

namespace {

// Typed letters of a symbol show upper case.
class UpperCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

QString entryText(const CurrencyRecord& c) {
    return QString::fromStdU16String(c.symbol) + QStringLiteral(" - ") + QString::fromStdU16String(c.name);
}

}  // namespace

CurrencyDetailsDialog::CurrencyDetailsDialog(std::shared_ptr<platform::ObjectStore> store,
                                             platform::RecordId a, platform::RecordId reference, Mode mode,
                                             QWidget* parent)
    : QDialog(parent), m_store(std::move(store), false), m_a(a), m_b(reference), m_mode(mode) {
    setWindowTitle(QStringLiteral("Currency Details"));
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    setFixedSize(240, 200);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_symbol = new QLineEdit(this);
    m_symbol->setValidator(new UpperCaseValidator(m_symbol));
    m_name = new QLineEdit(this);
    grid->addWidget(new QLabel(QStringLiteral("Symbol: "), this), 0, 0);
    grid->addWidget(m_symbol, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 1, 0);
    grid->addWidget(m_name, 1, 1);
    // "Rate: 1" and the reference on one line, " = ", the rate and the symbol below it.
    m_reference = new QComboBox(this);
    m_reference->setMinimumContentsLength(4);
    m_reference->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    grid->addWidget(new QLabel(QStringLiteral("Rate: 1 "), this), 2, 0);
    grid->addWidget(m_reference, 2, 1);
    auto* rateLine = new QHBoxLayout;
    m_rate = new NumberEdit(this);
    m_rate->configure(0, CurrencyEdit::kRateDecimals, false, 14, 10000000000.0);
    m_rate->setTrimZeros(false);
    m_rate->setAlignment(Qt::AlignRight);
    rateLine->addWidget(m_rate, 1);
    m_rateSymbol = new QLabel(this);
    m_rateSymbol->setMinimumWidth(30);
    rateLine->addWidget(m_rateSymbol);
    auto* equals = new QLabel(QStringLiteral(" = "), this);
    equals->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(equals, 3, 0);
    grid->addLayout(rateLine, 3, 1);

    layout->addLayout(grid);
    m_euroNote = new QLabel(QStringLiteral("Note: This currency is Euro Fixed!"), this);
    layout->addWidget(m_euroNote);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_delete = new QPushButton(QStringLiteral("Delete..."), this);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &CurrencyDetailsDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &CurrencyDetailsDialog::askDelete);
    m_delete->setVisible(mode == Mode::ExistingFromList);

    if (mode == Mode::New) {
        m_euroNote->hide();
    } else if (const auto currency = m_store.read(m_a)) {
        const QString symbol = QString::fromStdU16String(currency->symbol);
        m_symbol->setText(symbol);
        m_rateSymbol->setText(symbol);
        m_name->setText(QString::fromStdU16String(currency->name));
        m_name->setReadOnly(true);
        m_euroNote->setVisible(currency->euroFixed);
    }
    connect(m_symbol, &QLineEdit::textChanged, m_rateSymbol, &QLabel::setText);

    const QSignalBlocker block(m_reference);
    QString referenceSymbol;
    if (const auto b = m_store.read(m_b)) referenceSymbol = QString::fromStdU16String(b->symbol);
    m_store.forEach([&](platform::RecordId id, const CurrencyRecord& c) {
        m_reference->addItem(entryText(c), id);
        if (m_previous < 0 && id == m_b) m_previous = m_reference->count() - 1;
    });
    m_reference->setCurrentIndex(m_previous);
    connect(m_reference, &QComboBox::activated, this, &CurrencyDetailsDialog::referenceChosen);
    if (mode != Mode::New) showRate();
}

void CurrencyDetailsDialog::showRate() {
    const auto a = m_store.read(m_a);
    const auto b = m_store.read(m_b);
    if (!a || !b) return;
    m_rate->setValue(CurrencyEdit::shownRate(*a, *b).value_or(0.0));
    m_rate->setReadOnly(CurrencyEdit::rateLocked(*a, *b));
}

void CurrencyDetailsDialog::referenceChosen(int index) {
    const platform::RecordId chosen = m_reference->itemData(index).toUInt();
    if (m_mode != Mode::New && chosen == m_a) {
        // A currency has no rate against itself.
        emit beeped();
        QApplication::beep();
        m_reference->setCurrentIndex(m_previous);
        return;
    }
    m_previous = index;
    m_b = chosen;
    if (m_mode != Mode::New) showRate();
}

void CurrencyDetailsDialog::accept() {
    const std::u16string symbol = m_symbol->text().trimmed().toStdU16String();
    const std::u16string name = m_name->text().trimmed().toStdU16String();
    const double rate = m_rate->value();
    if (!CurrencyEdit::complete(symbol, name, rate)) {
        const QString caption = QStringLiteral("Missing Data");
        const QString text = QStringLiteral("You must enter a currency symbol and rate!");
        emit messageShown(caption, text);
        QMessageBox::warning(this, caption, text);
        return;
    }
    bool stored;
    if (m_mode == Mode::New) {
        m_added = CurrencyEdit::addNew(m_store, m_b, symbol, name, rate);
        stored = m_added != platform::kNoRecord;
    } else {
        stored = CurrencyEdit::storeExisting(m_store, m_a, m_b, symbol, name, rate);
    }
    if (!stored) {
        const QString caption = QStringLiteral("Currency Details");
        const QString text = QStringLiteral("The currency could not be stored.");
        emit messageShown(caption, text);
        QMessageBox::warning(this, caption, text);
        return;
    }
    QDialog::accept();
}

void CurrencyDetailsDialog::askDelete() {
    const QString caption = QStringLiteral("Delete Currency");
    const CurrencyChoices choices = CurrencyChoices::read();
    for (platform::RecordId used : choices.columns) {
        if (used == m_a) {
            const QString text = QStringLiteral("Currencies used in the currencies table cannot be deleted!");
            emit messageShown(caption, text);
            QMessageBox::warning(this, caption, text);
            return;
        }
    }
    const QString text = QStringLiteral("Delete selected currency?");
    emit messageShown(caption, text);
    if (QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        done(kDeleteResult);
}

}  // namespace tripora
