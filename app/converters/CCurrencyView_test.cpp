// The Currency Converter tab with real widgets on the offscreen platform, its rates
// update against a real local server, and rates written by a real second process.
#include "app/converters/CCurrencyView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "app/converters/CurrencyChoices.h"
#include "app/converters/RatesUpdateDialog.h"
#include "shared/SettingsKey.h"
#include "app/online/OnlineUpdate.h"
#include "app/online/ServiceMessageDialog.h"
#include "app/widgets/NumberEdit.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "shared/CurrencyStore.h"

namespace tripora {
namespace {

constexpr char kRatesFile[] = "/content/tripora/currencies/currency.dat";
constexpr char kWelcomeFile[] = "/content/tripora/service/ppc/400/welcome.txt";

int32_t stored(const char16_t* name) {
    int32_t v = -12345;
    SettingsKey(kCurrencyKey).readNumber(name, &v, -12345);
    return v;
}

bool hasLastUpdate() { return RatesUpdateDialog::readLastUpdate().has_value(); }

// "%.2f" of (r_to × (1 ÷ r_from)) × x with the C library, as the field shows it.
QString converted(double x, double from, double to) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", (to * (1.0 / from)) * x);
    QString s = QString::fromLatin1(text);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
    return s == "0" ? QString() : s;
}

class CurrencyViewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(doc.onNewDocument()); }

    void open() {
        view = std::make_unique<CCurrencyView>(doc, nullptr);
        view->resize(240, 271);
        view->onInitialUpdate();
        view->show();
        view->onActivate(true);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    void type(int column, int line, const QString& text) {
        NumberEdit* f = view->field(column, line);
        f->setFocus();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, text);
    }
    QString shown(int column, int line) const { return view->field(column, line)->text(); }
    QString total(int column) const { return view->total(column)->text(); }
    platform::RecordId idOf(const char16_t* symbol) {
        CurrencyStore currencies(doc.store(), false);
        return currencies.findBySymbol(symbol);
    }
    // Runs `act` on every modal window that shows until it returns true, in place of
    // what an earlier call asked.
    void onModal(std::function<bool(QWidget*)> act) {
        delete modalTimer;
        QTimer* timer = new QTimer(view.get());
        modalTimer = timer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && act(modal)) timer->stop();
        });
        timer->start();
    }

    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    std::unique_ptr<CCurrencyView> view;
    QPointer<QTimer> modalTimer;
};

TEST_F(CurrencyViewTest, FirstShowingConvertsTheExampleIntoTheDefaultColumns) {
    open();
    const char* const symbols[] = {"USD", "EUR", "JPY"};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(view->header(c)->text(), symbols[c]);
        EXPECT_EQ(view->baseList()->itemText(c), symbols[c]);
    }
    EXPECT_EQ(stored(u"Curr_1"), static_cast<int32_t>(idOf(u"USD")));
    EXPECT_EQ(stored(u"Curr_3"), static_cast<int32_t>(idOf(u"JPY")));
    // "Lines_Shown" missing: three lines, nothing to add.
    for (int l = 0; l < 3; ++l) EXPECT_TRUE(view->field(0, l)->isVisible()) << l;
    EXPECT_TRUE(view->removeLineButton()->isVisible());
    EXPECT_FALSE(view->addLineButton()->isVisible());
    // The rate line of base USD.
    EXPECT_EQ(view->rateButton(0)->text(), "1.09");
    EXPECT_EQ(view->rateSymbol(0)->text(), "EUR");
    EXPECT_EQ(view->rateButton(1)->text(), "125.13");

    type(0, 0, "10");
    EXPECT_EQ(shown(0, 0), "10");
    EXPECT_EQ(shown(1, 0), "10.85");
    EXPECT_EQ(shown(2, 0), "1251.28");
    EXPECT_EQ(total(0), "10");
    EXPECT_EQ(total(1), "10.85");
    EXPECT_EQ(total(2), "1251.28");

    // A line of its own changes only itself and the totals.
    type(1, 1, "1");
    EXPECT_EQ(shown(0, 1), "0.92");
    EXPECT_EQ(shown(2, 1), "115.28");
    EXPECT_EQ(shown(1, 0), "10.85");
    EXPECT_EQ(shown(0, 2), "");
    EXPECT_EQ(total(0), "10.92");
    EXPECT_EQ(total(1), "11.85");
    EXPECT_EQ(total(2), "1366.56");

    // The base EUR: one euro in dollars and yen.
    view->baseList()->setCurrentIndex(1);
    emit view->baseList()->activated(1);
    EXPECT_EQ(view->rateButton(0)->text(), "0.92");
    EXPECT_EQ(view->rateSymbol(0)->text(), "USD");
    EXPECT_EQ(view->rateButton(1)->text(), "115.28");
    EXPECT_EQ(view->rateSymbol(1)->text(), "JPY");
    EXPECT_EQ(stored(u"Base_Curr"), 1);

    view->clearButton()->click();
    for (int l = 0; l < 3; ++l)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(shown(c, l), "") << c << "," << l;
    EXPECT_EQ(total(2), "");
}

TEST_F(CurrencyViewTest, RemovingAndAddingLines) {
    open();
    type(0, 0, "10");
    type(0, 2, "100");
    EXPECT_EQ(total(0), "110");
    QTest::mouseClick(view->removeLineButton(), Qt::LeftButton);
    EXPECT_EQ(view->linesShown(), 1);
    EXPECT_EQ(stored(u"Lines_Shown"), 1);
    EXPECT_FALSE(view->field(0, 2)->isVisible());
    EXPECT_TRUE(view->field(0, 1)->isVisible());
    EXPECT_TRUE(view->addLineButton()->isVisible());
    EXPECT_EQ(shown(0, 2), "");
    EXPECT_EQ(shown(2, 2), "");
    EXPECT_EQ(total(0), "10");
    EXPECT_EQ(total(2), "1251.28");

    QTest::mouseClick(view->removeLineButton(), Qt::LeftButton);
    EXPECT_EQ(stored(u"Lines_Shown"), 0);
    EXPECT_FALSE(view->removeLineButton()->isVisible());
    QTest::mouseClick(view->addLineButton(), Qt::LeftButton);
    EXPECT_EQ(stored(u"Lines_Shown"), 1);
    EXPECT_TRUE(view->field(2, 1)->isVisible());
    // Leaving the tab keeps the count; the next start shows it.
    view->onActivate(false);
    view.reset();
    open();
    EXPECT_EQ(view->linesShown(), 1);
    EXPECT_FALSE(view->field(0, 2)->isVisible());
}

TEST_F(CurrencyViewTest, PickingAColumnsCurrencyKeepsItsAmountsAndRecomputesTheOthers) {
    open();
    type(0, 0, "10");
    type(0, 1, "20");
    const QString line2 = shown(2, 1);
    view->openCurrencyList(2);
    ASSERT_TRUE(view->currencyList()->isVisible());
    ASSERT_TRUE(view->currencyList()->currentItem());
    EXPECT_EQ(view->currencyList()->currentItem()->text(), "JPY - Japan, Yen");
    QListWidgetItem* gbp = view->currencyList()->findItems("GBP - ", Qt::MatchStartsWith).value(0);
    ASSERT_TRUE(gbp);
    view->currencyList()->scrollToItem(gbp);
    QTest::mouseClick(view->currencyList()->viewport(), Qt::LeftButton, {},
                      view->currencyList()->visualItemRect(gbp).center());
    EXPECT_FALSE(view->currencyList()->isVisible());
    EXPECT_EQ(view->header(2)->text(), "GBP");
    EXPECT_EQ(view->baseList()->itemText(2), "GBP");
    EXPECT_EQ(stored(u"Curr_3"), static_cast<int32_t>(idOf(u"GBP")));
    // Column 3 keeps 1251.28 and 2502.56; the others follow the pound.
    EXPECT_EQ(shown(2, 0), "1251.28");
    EXPECT_EQ(shown(0, 0), converted(1251.28, 0.6323, 0.9213));
    EXPECT_EQ(shown(1, 0), converted(1251.28, 0.6323, 1));
    EXPECT_EQ(shown(2, 1), line2);
    EXPECT_EQ(shown(0, 1), converted(line2.toDouble(), 0.6323, 0.9213));
    EXPECT_EQ(view->rateButton(1)->text(), "0.69");
}

TEST_F(CurrencyViewTest, TheListOpensOnTheColumnsCurrencyAlsoForSymbolsBeginningWithK) {
    // Stripping "01K " from the front would find no entry for "KES" or "KRW".
    CurrencyChoices::writeColumn(0, idOf(u"KES"));
    CurrencyChoices::writeColumn(1, idOf(u"KRW"));
    CurrencyChoices::writeColumn(2, idOf(u"USD"));
    open();
    const char* const expected[] = {"KES - ", "KRW - ", "USD - "};
    for (int c = 0; c < 3; ++c) {
        view->openCurrencyList(c);
        ASSERT_TRUE(view->currencyList()->currentItem()) << c;
        EXPECT_TRUE(view->currencyList()->currentItem()->text().startsWith(expected[c])) << c;
        // A tap outside the list closes it.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(120, 265));
        EXPECT_FALSE(view->currencyList()->isVisible());
    }
}

class CurrencyUpdateTest : public CurrencyViewTest {
protected:
    void SetUp() override {
        CurrencyViewTest::SetUp();
        server.server().Get(kRatesFile, [this](const httplib::Request&, httplib::Response& res) {
            if (ratesStatus != 200) {
                res.status = ratesStatus;
                return;
            }
            res.set_content("USD,0.95\r\nJPY,150.5\r\n", "text/plain");
        });
        server.server().Get(kWelcomeFile, [](const httplib::Request&, httplib::Response& res) {
            res.set_content("Welcome|to the rates", "text/plain");
        });
        server.start();
        setenv("TRIPORA_CONTENT_BASE", server.base().c_str(), 1);
    }
    void TearDown() override { unsetenv("TRIPORA_CONTENT_BASE"); }

    // Answers the update's dialogs: "Update Now" (or Cancel), the service message, and
    // the failure message, which it keeps.
    void answerDialogs(bool updateNow) {
        onModal([this, updateNow](QWidget* modal) {
            if (auto* ask = qobject_cast<RatesUpdateDialog*>(modal)) {
                askedLastUpdate = ask->lastUpdate()->text();
                askedTitle = ask->windowTitle();
                (updateNow ? ask->updateNowButton() : ask->cancelButton())->click();
            } else if (auto* message = qobject_cast<ServiceMessageDialog*>(modal)) {
                message->okButton()->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                failure = box->text();
                box->accept();
            }
            return false;
        });
    }

    tripora::testing::LocalHttpServer server;
    int ratesStatus = 200;
    QString askedTitle, askedLastUpdate, failure;
};

TEST_F(CurrencyUpdateTest, AnUpdateRefreshesTheColumnsAndStampsTheTime) {
    open();
    type(0, 0, "10");
    answerDialogs(true);
    view->updateButton()->click();
    EXPECT_EQ(askedTitle, "Wireless Currency Update");
    EXPECT_EQ(askedLastUpdate, "Never");
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(hasLastUpdate());
    // The base column's amounts stand; the others follow the new rates.
    EXPECT_EQ(shown(0, 0), "10");
    EXPECT_EQ(shown(1, 0), converted(10, 0.95f, 1));
    EXPECT_EQ(shown(2, 0), converted(10, 0.95f, 150.5f));
    EXPECT_EQ(shown(2, 0), "1584.21");
    EXPECT_EQ(view->rateButton(1)->text(), "158.42");

    // The next question says when.
    const QString when = RatesUpdateDialog::lastUpdateText(RatesUpdateDialog::readLastUpdate(), QLocale());
    EXPECT_NE(when, "Never");
    answerDialogs(false);
    view->updateButton()->click();
    EXPECT_EQ(askedLastUpdate, when);
}

TEST_F(CurrencyUpdateTest, AFailedUpdateChangesNothingAndSaysSo) {
    ratesStatus = 404;
    open();
    type(0, 0, "10");
    answerDialogs(true);
    view->updateButton()->click();
    EXPECT_EQ(failure, OnlineUpdate::updateFailedText());
    EXPECT_FALSE(hasLastUpdate());
    EXPECT_EQ(shown(2, 0), "1251.28");
    EXPECT_EQ(view->rateButton(1)->text(), "125.13");
    // Cancel does nothing at all.
    failure.clear();
    ratesStatus = 200;
    answerDialogs(false);
    view->updateButton()->click();
    EXPECT_TRUE(failure.isEmpty());
    EXPECT_FALSE(hasLastUpdate());
    EXPECT_EQ(shown(2, 0), "1251.28");
}

TEST(RatesUpdateDialog, TheLastUpdateIsShownInTheUsersLocaleWithoutSeconds) {
    const SystemTime t{2027, 1, 5, 15, 14, 7, 59, 0};
    // The short US formats: month/day/year, and the hour of 12 with its AM or PM (the
    // blank before it differs between locale data versions).
    const QString us = RatesUpdateDialog::lastUpdateText(t, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(us.startsWith("1/15/27 2:07")) << us.toStdString();
    EXPECT_TRUE(us.endsWith("PM")) << us.toStdString();
    EXPECT_EQ(RatesUpdateDialog::lastUpdateText(t, QLocale(QLocale::German, QLocale::Germany)),
              "15.01.27 14:07");
    EXPECT_EQ(RatesUpdateDialog::lastUpdateText(std::nullopt, QLocale::c()), "Never");
    EXPECT_EQ(RatesUpdateDialog::lastUpdateText(SystemTime{2027, 2, 0, 30, 0, 0, 0, 0}, QLocale::c()),
              "Never");
}

TEST_F(CurrencyViewTest, RatesAnotherProcessAppliesShowWhileTheTabShows) {
    open();
    type(0, 0, "10");
    ASSERT_EQ(shown(2, 0), "1251.28");
    tripora::testing::TempDir files;
    const auto rates = files.path() / "currency.dat";
    std::ofstream(rates) << "JPY,200\nEUR,1\n";
    const auto r =
        tripora::testing::runProcess({tripora::testing::builtProgram("tools/device/tripora-device").string(),
                                      "--device", device.path().string(), "apply-rates", rates.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The view looks on its own timer; the event loop runs until it has.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->rateButton(1)->text() == "217.08"; }, 20000))
        << view->rateButton(1)->text().toStdString();
    // Amounts worked out with the old rate are gone.
    EXPECT_EQ(shown(0, 0), "");
    EXPECT_EQ(shown(2, 0), "");
    type(0, 0, "10");
    EXPECT_EQ(shown(2, 0), converted(10, 0.9213, 200));

    // A change to a currency no column shows leaves the amounts.
    std::ofstream(rates) << "GBP,0.7\n";
    ASSERT_EQ(
        tripora::testing::runProcess({tripora::testing::builtProgram("tools/device/tripora-device").string(),
                                      "--device", device.path().string(), "apply-rates", rates.string()})
            .exitCode,
        0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->checkForChanges() == false; }, 20000));
    EXPECT_EQ(shown(2, 0), converted(10, 0.9213, 200));
}

TEST_F(CurrencyViewTest, RatesASyncPushDeliversShowWhileTheTabShows) {
    open();
    type(0, 0, "10");
    ASSERT_EQ(shown(2, 0), "1251.28");
    EXPECT_FALSE(hasLastUpdate());
    tripora::testing::TempDir files;
    const auto rates = files.path() / "currency.dat";
    std::ofstream(rates) << "JPY,180.5\r\nUSD,1.25\r\n";
    const auto r =
        tripora::testing::runProcess({tripora::testing::builtProgram("hosts/sync/tripora-sync").string(),
                                      "push", "--device", device.path().string(), "rates", rates.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // The store's change notice brings the synchronised rates into the view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->rateButton(1)->text() == "144.40"; }, 20000))
        << view->rateButton(1)->text().toStdString();
    EXPECT_EQ(shown(2, 0), "");
    type(0, 0, "10");
    EXPECT_EQ(shown(2, 0), converted(10, 1.25, 180.5));
    // The rates dialog's "last update" is the synchronisation's.
    EXPECT_TRUE(hasLastUpdate());
}

}  // namespace
}  // namespace tripora
