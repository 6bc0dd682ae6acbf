// "About Tripora": the program's name and version line, what it does, and the credit of
// the public sources of real forecasts and rates, as their licences ask. It fits the
// handheld's 240-pixel-wide screen: the texts wrap at its width. Ends with OK.
#pragma once

#include <QDialog>

class QLabel;

namespace tripora {

class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* descriptionLabel() const { return m_description; }
    QLabel* creditLabel() const { return m_credit; }

private:
    QLabel* m_description;
    QLabel* m_credit;
};

}  // namespace tripora
