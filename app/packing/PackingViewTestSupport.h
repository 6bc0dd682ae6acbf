// Helpers of the packing list's widget tests: answering the modal windows the screen
// opens, and a seeded device with the view on it.
#pragma once

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace tripora::testing {

// Answers every message box that opens while it lives with `button`, keeping its texts.
class MessageAnswers final {
public:
    explicit MessageAnswers(QMessageBox::StandardButton button = QMessageBox::Ok) : m_button(button) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                captions << box->windowTitle();
                if (QAbstractButton* b = box->button(m_button)) b->click();
            }
        });
        m_timer.start(5);
    }
    QStringList texts;
    QStringList captions;

private:
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
};

// Runs `act` on the next modal window of type W, once it is open (polled for up to ten
// seconds).
template <typename W>
void whenModal(std::function<void(W*)> act, int triesLeft = 2000) {
    QTimer::singleShot(5, [act, triesLeft] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            act(w);
        } else if (triesLeft > 0) {
            whenModal<W>(act, triesLeft - 1);
        }
    });
}

}  // namespace tripora::testing
