// The floor for the start-up benchmark: an empty Qt Widgets window of the same size,
// ended right after its first paint, printing its peak memory.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/FirstPaintReport.h"

namespace {
class FirstPaint final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (m_done) return;
        m_done = true;
        QTimer::singleShot(0, [] {
            tripora::reportFirstPaint();
            QCoreApplication::quit();
        });
    }

private:
    bool m_done = false;
};
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    FirstPaint window;
    window.setFixedSize(240, 320);
    window.show();
    return app.exec();
}
