// The settings dialog driven through its real widgets (offscreen), against a real
// registry hive.
#include "desktop/ProxyPage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"

namespace tripora::desktop {
namespace {

using platform::RegKey;
using platform::RegRoot;
using platform::RegStatus;

// Each test gets its own hive file and the partnership key P1; the settings subkey exists only
// once the dialog or a save has made it.
class ProxyPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        hive = platform::RegistryHive::open(dir.path() / "registry.db", &error);
        ASSERT_TRUE(hive) << error;
        ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Partners\\P1", &device), RegStatus::Ok);
    }
    // Every value of the settings key, to compare the registry before and after.
    std::vector<platform::RegValue> stored() {
        RegKey key;
        std::vector<platform::RegValue> values;
        // A missing settings key yields an empty list; the first-opening test relies on this.
        if (device.openSubkey(kSettingsSubkey, &key) == RegStatus::Ok) key.values(&values);
        return values;
    }
    // Opens the dialog as the options command does and leaves it showing.
    std::unique_ptr<CProxyPage> open() {
        auto page = std::make_unique<CProxyPage>();
        page->setDeviceKey(device);
        // show plus processEvents delivers the show event, which loads the registry and fills the
        // controls before the test looks at them.
        page->show();
        QApplication::processEvents();
        return page;
    }
    // Runs the dialog as the options command does, lets `act` work on it once it shows,
    // and tells whether it ended with OK and saved.
    bool runModal(const std::function<void(CProxyPage&)>& act) {
        // shown runs before exec starts its loop, so singleShot(0) queues act to run inside that
        // loop while the dialog is up; act must end the dialog, or exec never returns.
        return CProxyPage::runFor(device, nullptr, [&](CProxyPage& page) {
            QTimer::singleShot(0, &page, [&page, &act] { act(page); });
        });
    }

    tripora::testing::TempDir dir;
    std::shared_ptr<platform::RegistryHive> hive;
    RegKey device;
};

// The enabled state of Host, Port, "Use Authentication", User Name, Password, Domain.
std::vector<bool> enabledStates(const CProxyPage& page) {
    return {page.hostEdit()->isEnabled(),
            page.portEdit()->isEnabled(),
            page.useAuthenticationBox()->isEnabled(),
            page.userNameEdit()->isEnabled(),
            page.passwordEdit()->isEnabled(),
            page.domainEdit()->isEnabled()};
}

TEST_F(ProxyPageTest, AFirstOpeningShowsTheInitialValues) {
    auto page = open();
    EXPECT_EQ(page->windowTitle(), "Tripora - Settings");
    QStringList entries;
    for (int i = 0; i < page->periodList()->count(); ++i) entries << page->periodList()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"24", "12", "6", "0"}));
    EXPECT_EQ(page->periodList()->currentText(), "24");
    EXPECT_FALSE(page->useProxyBox()->isChecked());
    EXPECT_FALSE(page->useAuthenticationBox()->isChecked());
    EXPECT_EQ(page->hostEdit()->text(), kPlaceholderProxyHost);
    EXPECT_EQ(page->portEdit()->text(), "8080");
    EXPECT_EQ(page->userNameEdit()->text(), "");
    EXPECT_EQ(page->passwordEdit()->echoMode(), QLineEdit::Password);
    // With Use Proxy unticked, every dependent control starts disabled.
    EXPECT_EQ(enabledStates(*page), (std::vector<bool>{false, false, false, false, false, false}));
    // The opening made the settings key, and wrote nothing into it.
    RegKey key;
    EXPECT_EQ(device.openSubkey(kSettingsSubkey, &key), RegStatus::Ok);
    EXPECT_TRUE(stored().empty());
}

TEST_F(ProxyPageTest, TheTwoBoxesEnableTheirControls) {
    auto page = open();
    const struct {
        QCheckBox* box;
        std::vector<bool> enabled;
        const char* what;
    } steps[] = {
        {page->useProxyBox(), {true, true, true, false, false, false}, "Use Proxy ticked"},
        {page->useAuthenticationBox(), {true, true, true, true, true, true}, "and Use Authentication"},
        {page->useProxyBox(), {false, false, false, false, false, false}, "Use Proxy unticked"},
        {page->useProxyBox(), {true, true, true, true, true, true}, "ticked again: the credentials return"},
        {page->useAuthenticationBox(),
         {true, true, true, false, false, false},
         "Use Authentication unticked"},
    };
    // The steps run in order on one dialog, each click toggling its box from the state the
    // previous step left.
    for (const auto& s : steps) {
        // A real mouse click near the box's left edge, so Qt emits clicked as it would for a user
        // and the slot runs.
        QTest::mouseClick(s.box, Qt::LeftButton, {}, QPoint(4, s.box->height() / 2));
        EXPECT_EQ(enabledStates(*page), s.enabled) << s.what;
    }
}

TEST_F(ProxyPageTest, OkSavesEveryValueAndChoosingZeroStoresPeriodThree) {
    ASSERT_EQ(runModal([](CProxyPage& page) {
                  auto* list = page.periodList();
                  list->setFocus();
                  // Three Down presses move the list from index 0 ("24") to index 3 ("0"), which
                  // is stored as kUpdateAtEverySync.
                  for (int i = 0; i < 3; ++i) QTest::keyClick(list, Qt::Key_Down);
                  QTest::mouseClick(page.useProxyBox(), Qt::LeftButton, {}, QPoint(4, 4));
                  // The host starts with the placeholder and the port with 8080, so both are
                  // cleared before typing; the credential edits start empty.
                  page.hostEdit()->clear();
                  QTest::keyClicks(page.hostEdit(), "cache.example.net");
                  page.portEdit()->clear();
                  QTest::keyClicks(page.portEdit(), "3128");
                  QTest::mouseClick(page.useAuthenticationBox(), Qt::LeftButton, {}, QPoint(4, 4));
                  QTest::keyClicks(page.userNameEdit(), "alice");
                  QTest::keyClicks(page.passwordEdit(), "s3cret");
                  QTest::keyClicks(page.domainEdit(), "CORP");
                  // Unticking the proxy disables the rest; its values are saved all the same.
                  QTest::mouseClick(page.useProxyBox(), Qt::LeftButton, {}, QPoint(4, 4));
                  EXPECT_EQ(page.periodList()->currentText(), "0");
                  QTest::mouseClick(page.okButton(), Qt::LeftButton);
              }),
              true);
    ProviderSettings loaded;
    // Preset, so the check proves loadDialogSettings left lastUpdate alone.
    loaded.lastUpdate = SystemTime::civil(2026, 1, 1);
    ASSERT_TRUE(loadDialogSettings(device, &loaded));
    ProviderSettings expected;
    expected.useProxy = 0;
    expected.proxyHost = "cache.example.net";
    expected.proxyPort = "3128";
    expected.proxyAuthentication = 1;
    expected.proxyUserName = "alice";
    expected.proxyPassword = "s3cret";
    expected.proxyDomain = "CORP";
    expected.updatePeriod = kUpdateAtEverySync;
    expected.lastUpdate = SystemTime::civil(2026, 1, 1);
    EXPECT_EQ(loaded, expected);
    // "LastUpdate" is the store's: OK never writes it.
    for (const auto& v : stored()) EXPECT_NE(v.name, u"LastUpdate");
    // Eight values: the dialog's own, with no LastUpdate among them.
    EXPECT_EQ(stored().size(), 8u);

    // The next opening shows what was saved.
    auto page = open();
    EXPECT_EQ(page->periodList()->currentText(), "0");
    EXPECT_FALSE(page->useProxyBox()->isChecked());
    EXPECT_TRUE(page->useAuthenticationBox()->isChecked());
    EXPECT_EQ(page->hostEdit()->text(), "cache.example.net");
    EXPECT_EQ(page->passwordEdit()->text(), "s3cret");
    // Use Authentication is ticked but Use Proxy is not, so every dependent control stays
    // disabled.
    EXPECT_EQ(enabledStates(*page), (std::vector<bool>{false, false, false, false, false, false}));
}

TEST_F(ProxyPageTest, CancelAfterChangesLeavesTheRegistryUnchanged) {
    ProviderSettings before = CProxyPage::initialFields();
    before.useProxy = 1;
    before.proxyPort = "8000";
    before.updatePeriod = 2;
    // Values are saved up front, so the check compares against a settings key that is not empty.
    ASSERT_TRUE(saveDialogSettings(device, before));
    const auto values = stored();
    // change unticks Use Proxy, moves the period up from index 2 and types into two edits;
    // whichever of these take effect, none may reach the registry.
    const auto change = [](CProxyPage& page) {
        QTest::mouseClick(page.useProxyBox(), Qt::LeftButton, {}, QPoint(4, 4));
        page.periodList()->setFocus();
        QTest::keyClick(page.periodList(), Qt::Key_Up);
        QTest::keyClicks(page.portEdit(), "1");
        QTest::keyClicks(page.userNameEdit(), "mallory");
    };
    // The Cancel button and the Escape key both end the dialog through reject.
    EXPECT_EQ(runModal([&](CProxyPage& page) {
                  change(page);
                  QTest::mouseClick(page.cancelButton(), Qt::LeftButton);
              }),
              false);
    EXPECT_EQ(runModal([&](CProxyPage& page) {
                  change(page);
                  QTest::keyClick(&page, Qt::Key_Escape);
              }),
              false);
    const auto after = stored();
    ASSERT_EQ(after.size(), values.size());
    // Compared value by value, by name and raw bytes, so a changed value of any type shows.
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].name, values[i].name);
        EXPECT_EQ(after[i].data, values[i].data) << text::toUtf8(after[i].name);
    }
}

TEST_F(ProxyPageTest, ThePortTakesAtMostFiveDigits) {
    auto page = open();
    // Ticked first, so the port edit is enabled as it would be for a user.
    QTest::mouseClick(page->useProxyBox(), Qt::LeftButton, {}, QPoint(4, 4));
    QLineEdit* port = page->portEdit();
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"3128", "3128"},   {"65535", "65535"}, {"123456", "12345"},
        {"80a8b0", "8080"}, {"-1", "1"},        {" 9 9", "99"},
    };
    // Each case starts from an empty field. The validator refuses any keystroke that would break
    // the pattern of up to five digits, so "123456" stops at five and letters, minus signs and
    // spaces are dropped one by one.
    for (const auto& c : cases) {
        port->clear();
        QTest::keyClicks(port, c.typed);
        EXPECT_EQ(port->text(), c.shown) << c.typed;
    }
}

TEST_F(ProxyPageTest, ALongerPortFromTheRegistryIsRefusedAtOkAndTheDialogStaysOpen) {
    ProviderSettings longPort = CProxyPage::initialFields();
    longPort.proxyPort = "123456";
    ASSERT_TRUE(saveDialogSettings(device, longPort));
    QString said;
    bool stillOpen = false;
    // act clicks OK while the port holds six digits, and accept then opens the warning with its
    // own modal loop. The timer queued before that click fires inside the warning's loop, reads
    // and accepts the warning, and queues the next step, which runs once the dialog's loop
    // resumes.
    const bool saved = runModal([&](CProxyPage& page) {
        EXPECT_EQ(page.portEdit()->text(), "123456");
        QTimer::singleShot(0, [&] {
            // While the warning runs it is the active modal widget; if none is found, said stays
            // empty and the later check fails.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                said = box->text();
                box->accept();
            }
            QTimer::singleShot(0, [&] {
                stillOpen = page.isVisible();
                // The loaded Use Proxy is unticked, which leaves the port disabled; ticking it
                // lets the new port be typed.
                QTest::mouseClick(page.useProxyBox(), Qt::LeftButton, {}, QPoint(4, 4));
                // selectAll makes the typed text replace the six digits, so the second OK passes
                // the check and ends the dialog.
                page.portEdit()->selectAll();
                QTest::keyClicks(page.portEdit(), "8081");
                QTest::mouseClick(page.okButton(), Qt::LeftButton);
            });
        });
        QTest::mouseClick(page.okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(said, "Please enter no more than 5 characters.");
    EXPECT_TRUE(stillOpen);
    // True means the second OK ended the dialog and save wrote every value.
    EXPECT_TRUE(saved);
    ProviderSettings loaded;
    ASSERT_TRUE(loadDialogSettings(device, &loaded));
    EXPECT_EQ(loaded.proxyPort, "8081");
}

TEST_F(ProxyPageTest, WithoutADeviceKeyTheInitialValuesShowAndNothingIsSaved) {
    // setDeviceKey is never called, so m_deviceKey stays unopened: load keeps the initial values
    // and save returns false.
    CProxyPage page;
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(page.hostEdit()->text(), kPlaceholderProxyHost);
    EXPECT_FALSE(page.save());
    // Texts are limited to what the registry's reads give back.
    page.useProxyBox()->click();
    page.hostEdit()->clear();
    QTest::keyClicks(page.hostEdit(), QString(60, 'h'));
    // Sixty typed characters stop at 49, the limit that kMaxTextCharacters derives from the
    // 100-byte read.
    EXPECT_EQ(page.hostEdit()->text().size(), kMaxTextCharacters);
}

}  // namespace
}  // namespace tripora::desktop
