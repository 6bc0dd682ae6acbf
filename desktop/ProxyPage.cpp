/*
 * A modal Qt dialog that edits one partnership's ProviderSettings. The constructor builds the
 * controls, fills m_fields with initialFields and lays everything out in dialog units; the
 * registry is read only on the first show, after setDeviceKey. m_fields is the shared state:
 * fieldsToControls copies it into the widgets, controlsToFields copies it back at every box click
 * and at OK, and save writes it with saveDialogSettings. runFor bundles construction,
 * setDeviceKey, exec and save.
 */
#include "desktop/ProxyPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace tripora::desktop {

namespace {

// The layout is given in dialog units: a quarter of the font's average character width
// across, an eighth of its height down, so the dialog keeps its proportions with any
// font the desktop uses.
class DialogUnits final {
public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics fm(font);
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The 52 letters divided by 26 give twice the average width; adding 1 and halving yields
        // the average plus half a pixel. For example, 312 px / 26 = 12, and (12 + 1) / 2 = 6.5.
        m_baseX = (fm.horizontalAdvance(letters) / 26.0 + 1) / 2.0;
        m_baseY = fm.height();
    }
    // Rounded to the nearest pixel: with a base of 6.5, x(4) = 4 * 6.5 / 4 + 0.5 = 7.0, giving 7
    // px; with a font height of 13, y(8) = 13 + 0.5, giving 13 px.
    int x(int units) const { return static_cast<int>(units * m_baseX / 4.0 + 0.5); }
    int y(int units) const { return static_cast<int>(units * m_baseY / 8.0 + 0.5); }
    QRect rect(int left, int top, int width, int height) const {
        return QRect(x(left), y(top), x(width), y(height));
    }

private:
    double m_baseX = 6;
    double m_baseY = 13;
};

QString fromField(const std::string& text) { return QString::fromStdString(text); }
std::string toField(const QString& text) { return text.toStdString(); }

}  // namespace

// Only host and port differ from the struct's defaults, so a first opening shows period index 0
// ("24") with both boxes unticked.
ProviderSettings CProxyPage::initialFields() {
    ProviderSettings s;
    s.proxyHost = kPlaceholderProxyHost;
    s.proxyPort = kInitialProxyPort;
    return s;
}

// m_fields starts as the initial values, so a dialog without a device key, or with a just-created
// settings key, shows them.
CProxyPage::CProxyPage(QWidget* parent) : QDialog(parent), m_fields(initialFields()) {
    setWindowTitle(QStringLiteral("Tripora - Settings"));
    setModal(true);
    // The frames first, so that the controls lie on top of them.
    m_network = new QGroupBox(QStringLiteral("Network Settings"), this);
    m_authentication = new QGroupBox(QStringLiteral("Proxy Authentication"), this);
    m_everyLabel = new QLabel(QStringLiteral("Online Content Updates every"), this);
    m_period = new QComboBox(this);
    // The item index is the stored "UpdatePeriod", so this order must match kUpdateEvery24Hours
    // through kUpdateAtEverySync; "0" is index 3.
    m_period->addItems(
        {QStringLiteral("24"), QStringLiteral("12"), QStringLiteral("6"), QStringLiteral("0")});
    m_hoursLabel = new QLabel(QStringLiteral("hours."), this);
    m_useProxy = new QCheckBox(QStringLiteral("Use Proxy"), this);
    m_hostLabel = new QLabel(QStringLiteral("Host:"), this);
    m_host = new QLineEdit(this);
    m_portLabel = new QLabel(QStringLiteral("Port:"), this);
    m_port = new QLineEdit(this);
    m_useAuthentication = new QCheckBox(QStringLiteral("Use Authentication"), this);
    m_userNameLabel = new QLabel(QStringLiteral("User Name:"), this);
    m_userName = new QLineEdit(this);
    m_passwordLabel = new QLabel(QStringLiteral("Password:"), this);
    m_password = new QLineEdit(this);
    m_domainLabel = new QLabel(QStringLiteral("Domain:"), this);
    m_domain = new QLineEdit(this);
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);

    m_hostLabel->setBuddy(m_host);
    m_portLabel->setBuddy(m_port);
    m_userNameLabel->setBuddy(m_userName);
    m_passwordLabel->setBuddy(m_password);
    m_domainLabel->setBuddy(m_domain);
    m_password->setEchoMode(QLineEdit::Password);
    // Digits only, at most five of them, as typed or pasted. No maximum length on the
    // field itself: a longer port loaded from the registry shows whole and is refused at OK.
    m_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_port));
    // Longer texts would not come back from the registry's 100-byte reads.
    for (QLineEdit* edit : {m_host, m_userName, m_password, m_domain}) edit->setMaxLength(kMaxTextCharacters);
    m_ok->setDefault(true);

    // clicked is emitted for user clicks and click(), not for setChecked, so showEvent calls
    // updateEnabledStates itself after filling the boxes.
    connect(m_useProxy, &QCheckBox::clicked, this, &CProxyPage::updateEnabledStates);
    connect(m_useAuthentication, &QCheckBox::clicked, this, &CProxyPage::updateEnabledStates);
    connect(m_ok, &QPushButton::clicked, this, &CProxyPage::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CProxyPage::reject);

    setTabOrder(m_period, m_useProxy);
    setTabOrder(m_useProxy, m_host);
    setTabOrder(m_host, m_port);
    setTabOrder(m_port, m_useAuthentication);
    setTabOrder(m_useAuthentication, m_userName);
    setTabOrder(m_userName, m_password);
    setTabOrder(m_password, m_domain);
    setTabOrder(m_domain, m_ok);
    setTabOrder(m_ok, m_cancel);
    layOut();
}

void CProxyPage::layOut() {
    const DialogUnits du(font());
    // A control given only by its top-left corner takes the size its text needs, centred
    // on the line of a text of 8 units (a box of 10).
    const auto place = [&](QWidget* w, int left, int top, int lineUnits) {
        const QSize hint = w->sizeHint();
        const int line = du.y(lineUnits);
        const int height = std::max(hint.height(), line);
        // The taller of hint and line wins, and the top moves up by half the difference: a 17 px
        // hint on a 13 px line is placed 2 px above the line's top.
        w->setGeometry(du.x(left), du.y(top) + (line - height) / 2, hint.width(), height);
    };
    place(m_everyLabel, 20, 14, 8);
    const QRect list = du.rect(125, 12, 27, 12);
    // The list takes at least 27 by 12 units, but grows to its size hint when the style needs
    // more, staying centred on the 12-unit row.
    const int listWidth = std::max(list.width(), m_period->sizeHint().width());
    const int listHeight = std::max(list.height(), m_period->sizeHint().height());
    m_period->setGeometry(list.x(), list.y() + (list.height() - listHeight) / 2, listWidth, listHeight);
    place(m_hoursLabel, 156, 14, 8);
    // A list widened by its hint could reach under "hours."; the label is then pushed to start 3
    // units past the list's right edge.
    if (m_hoursLabel->x() < m_period->geometry().right() + du.x(3)) {
        m_hoursLabel->move(m_period->geometry().right() + du.x(3), m_hoursLabel->y());
    }
    m_network->setGeometry(du.rect(11, 30, 172, 145));
    place(m_useProxy, 17, 45, 10);
    // A label before an edit box sits on the box's middle line.
    const auto labelFor = [&](QLabel* label, int left, QLineEdit* edit, const QRect& box) {
        edit->setGeometry(box);
        const QSize hint = label->sizeHint();
        label->setGeometry(du.x(left), box.center().y() - hint.height() / 2, hint.width(), hint.height());
    };
    labelFor(m_hostLabel, 18, m_host, du.rect(39, 60, 132, 14));
    labelFor(m_portLabel, 18, m_port, du.rect(39, 76, 40, 14));
    m_authentication->setGeometry(du.rect(18, 93, 158, 78));
    place(m_useAuthentication, 28, 106, 10);
    labelFor(m_userNameLabel, 27, m_userName, du.rect(71, 118, 99, 14));
    labelFor(m_passwordLabel, 28, m_password, du.rect(71, 134, 99, 14));
    labelFor(m_domainLabel, 28, m_domain, du.rect(71, 150, 99, 14));
    m_ok->setGeometry(du.rect(17, 184, 50, 14));
    m_cancel->setGeometry(du.rect(121, 184, 50, 14));
    setFixedSize(du.x(193), du.y(215));
}

void CProxyPage::showEvent(QShowEvent* event) {
    // The registry is read on the first show only, because setDeviceKey comes after construction;
    // later shows keep what the user has typed.
    if (!m_initialised) {
        m_initialised = true;
        load();
        fieldsToControls();
        // This also copies the controls back into m_fields, so a loaded value the controls cannot
        // show is replaced by what they do show.
        updateEnabledStates();
    }
    QDialog::showEvent(event);
}

void CProxyPage::load() {
    if (!m_deviceKey.isOpen()) return;
    // The result is ignored: when the key cannot be opened or created, the fields keep their
    // initial values.
    loadDialogSettings(m_deviceKey, &m_fields);
}

void CProxyPage::fieldsToControls() {
    // A period of 4 or more shows "24" (index 0). Since updateEnabledStates then reads the list
    // back, a stored 7 is saved as 0 after OK.
    m_period->setCurrentIndex(m_fields.updatePeriod < 4 ? static_cast<int>(m_fields.updatePeriod) : 0);
    // Only exactly 1 ticks a box; a stored 2 shows unticked and is saved as 0.
    m_useProxy->setChecked(m_fields.useProxy == 1);
    m_host->setText(fromField(m_fields.proxyHost));
    m_port->setText(fromField(m_fields.proxyPort));
    m_useAuthentication->setChecked(m_fields.proxyAuthentication == 1);
    m_userName->setText(fromField(m_fields.proxyUserName));
    m_password->setText(fromField(m_fields.proxyPassword));
    m_domain->setText(fromField(m_fields.proxyDomain));
}

void CProxyPage::controlsToFields() {
    // currentIndex is -1 on an empty list; the clamp stores period 0 instead.
    m_fields.updatePeriod = static_cast<uint32_t>(std::max(0, m_period->currentIndex()));
    m_fields.useProxy = m_useProxy->isChecked() ? 1 : 0;
    m_fields.proxyHost = toField(m_host->text());
    m_fields.proxyPort = toField(m_port->text());
    m_fields.proxyAuthentication = m_useAuthentication->isChecked() ? 1 : 0;
    m_fields.proxyUserName = toField(m_userName->text());
    m_fields.proxyPassword = toField(m_password->text());
    m_fields.proxyDomain = toField(m_domain->text());
}

void CProxyPage::updateEnabledStates() {
    controlsToFields();
    const bool proxy = m_fields.useProxy == 1;
    const bool credentials = proxy && m_fields.proxyAuthentication == 1;
    m_host->setEnabled(proxy);
    m_port->setEnabled(proxy);
    m_useAuthentication->setEnabled(proxy);
    // Unticking Use Proxy disables the credentials but leaves Use Authentication ticked, so
    // ticking the proxy again brings them back.
    m_userName->setEnabled(credentials);
    m_password->setEnabled(credentials);
    m_domain->setEnabled(credentials);
}

void CProxyPage::accept() {
    controlsToFields();
    // The validator stops a sixth digit from being typed, but a longer port loaded from the
    // registry shows whole. Returning without QDialog::accept keeps exec running so the user can
    // correct it.
    if (m_port->text().size() > kMaxPortCharacters) {
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("Please enter no more than %1 characters.").arg(kMaxPortCharacters));
        m_port->setFocus();
        m_port->selectAll();
        return;
    }
    QDialog::accept();
}

bool CProxyPage::runFor(const platform::RegKey& deviceKey, QWidget* parent,
                        const std::function<void(CProxyPage&)>& shown) {
    // shown runs before exec, so anything it wants to do while the dialog runs must be queued to
    // the event loop.
    CProxyPage page(parent);
    page.setDeviceKey(deviceKey);
    if (shown) shown(page);
    // Cancel, Escape or closing the window give Rejected, and nothing is written.
    if (page.exec() != QDialog::Accepted) return false;
    return page.save();
}

bool CProxyPage::save() {
    if (!m_deviceKey.isOpen()) return false;
    return saveDialogSettings(m_deviceKey, m_fields);
}

}  // namespace tripora::desktop
