// The modal "Please wait..." dialog shown while an update's worker thread runs:
// "Updating Forecast" or "Updating Currencies". It has no cancel: neither Escape, nor
// closing the window, nor accept() end it; only end() does, when the update is over.
#pragma once

#include <QDialog>

class QLabel;

namespace tripora {

class WaitingDialog final : public QDialog {
    Q_OBJECT
public:
    WaitingDialog(const QString& caption, QWidget* parent);

    QLabel* caption() const { return m_caption; }
    QLabel* text() const { return m_text; }
    // Ends the dialog's modal run (the update is over).
    void end();
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_caption;
    QLabel* m_text;
    bool m_ending = false;
};

}  // namespace tripora
