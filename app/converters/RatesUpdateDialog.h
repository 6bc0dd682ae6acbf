// "Wireless Currency Update": what a rates update will do and when the last one was,
// with "Update Now" (accept) and "Cancel" (reject).
#pragma once

#include <QDialog>
#include <QLocale>
#include <optional>

#include "shared/SystemTime.h"

class QLabel;
class QPushButton;

namespace tripora {

class RatesUpdateDialog final : public QDialog {
    Q_OBJECT
public:
    explicit RatesUpdateDialog(QWidget* parent);

    // "Last_Update" as the dialog shows it: the date in the locale's short date format
    // and the time without seconds in its time format, "%s %s"; "Never" when the value
    // is missing or no valid date.
    static QString lastUpdateText(const std::optional<SystemTime>& last, const QLocale& locale);
    // "Last_Update" from the registry; nothing when it is missing or not 16 bytes.
    static std::optional<SystemTime> readLastUpdate();

    QLabel* lastUpdate() const { return m_lastUpdate; }
    QPushButton* updateNowButton() const { return m_updateNow; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLabel* m_lastUpdate;
    QPushButton* m_updateNow;
    QPushButton* m_cancel;
};

}  // namespace tripora
