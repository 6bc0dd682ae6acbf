// The service message from the maker's server, shown once after an update: its title
// line, its text in a field (line feeds as line breaks) and OK.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tripora {

class ServiceMessageDialog final : public QDialog {
    Q_OBJECT
public:
    ServiceMessageDialog(const QString& title, const QString& body, QWidget* parent);

    QLabel* titleLine() const { return m_title; }
    QPlainTextEdit* textField() const { return m_body; }
    QPushButton* okButton() const { return m_ok; }

private:
    QLabel* m_title;
    QPlainTextEdit* m_body;
    QPushButton* m_ok;
};

}  // namespace tripora
