// CProxyPage: the desktop component's settings dialog "Tripora - Settings", opened by
// the synchronisation manager's options command for one handheld partnership.
//
// It shows how often online content is fetched ("24", "12", "6" or "0" hours; the list
// index is "UpdatePeriod") and the proxy with its credentials. Host, Port and "Use
// Authentication" are enabled exactly when "Use Proxy" is ticked; User Name, Password
// and Domain when both boxes are. The port takes digits only, at most five.
//
// Use: construct, setDeviceKey, exec(); when it returns QDialog::Accepted call save().
// Showing the dialog loads the values of the device key's settings key (creating the
// key when missing; a key just created is not read, so the initial values show);
// without a device key the initial values show and save() writes nothing. OK refuses a
// port of more than five characters (one loaded from the registry) with a message and
// stays open; Cancel saves nothing. save() writes every value, also those of disabled
// controls, and never touches "LastUpdate".
#pragma once

#include <QDialog>

#include <functional>

#include "desktop/ProviderSettings.h"
#include "platform/registry/Registry.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tripora::desktop {

// The initial proxy host: an obviously illustrative name.
inline constexpr char kPlaceholderProxyHost[] = "proxy.example.com";
inline constexpr char kInitialProxyPort[] = "8080";
inline constexpr int kMaxPortCharacters = 5;
// The longest text that comes back from the registry: 100 bytes of UTF-16 with its NUL.
inline constexpr int kMaxTextCharacters = kTextBufferBytes / 2 - 1;

class CProxyPage final : public QDialog {
    Q_OBJECT
public:
    explicit CProxyPage(QWidget* parent = nullptr);

    // The options command's whole use: runs the dialog modally for `deviceKey` and saves
    // when it ends with OK. True when it ended with OK and everything was written.
    // `shown` (when given) sees the dialog once it is set up, before it runs.
    static bool runFor(const platform::RegKey& deviceKey, QWidget* parent = nullptr,
                       const std::function<void(CProxyPage&)>& shown = {});

    // The partnership's registry key (not owned; an unopened key for none).
    void setDeviceKey(const platform::RegKey& key) { m_deviceKey = key; }
    // Writes the fields to the settings key. False when there is no device key or the
    // key cannot be created or written.
    bool save();

    // The values the dialog holds (moved from the controls at each box click and at OK).
    const ProviderSettings& fields() const { return m_fields; }
    // The settings a first opening shows.
    static ProviderSettings initialFields();

    // The controls, for the dialog's tests.
    QComboBox* periodList() const { return m_period; }
    QCheckBox* useProxyBox() const { return m_useProxy; }
    QLineEdit* hostEdit() const { return m_host; }
    QLineEdit* portEdit() const { return m_port; }
    QCheckBox* useAuthenticationBox() const { return m_useAuthentication; }
    QLineEdit* userNameEdit() const { return m_userName; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* domainEdit() const { return m_domain; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void layOut();
    void load();
    void fieldsToControls();
    void controlsToFields();
    void updateEnabledStates();

    platform::RegKey m_deviceKey;
    ProviderSettings m_fields;
    bool m_initialised = false;

    QComboBox* m_period;
    QCheckBox* m_useProxy;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QCheckBox* m_useAuthentication;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QLineEdit* m_domain;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLabel* m_everyLabel;
    QLabel* m_hoursLabel;
    QLabel* m_hostLabel;
    QLabel* m_portLabel;
    QLabel* m_userNameLabel;
    QLabel* m_passwordLabel;
    QLabel* m_domainLabel;
    QGroupBox* m_network;
    QGroupBox* m_authentication;
};

}  // namespace tripora::desktop
