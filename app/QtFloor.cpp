// The floors for the start-up benchmark: an empty Qt Widgets window of the same size,
// ended right after its first paint, printing its peak memory; with --text the same
// window draws one line of text, the least any first screen with words on it pays for
// (the font configuration, a font file, the text shaper and rasteriser).
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstring>

#include "app/FirstPaintReport.h"

namespace {
class FirstPaint final : public QWidget {
public:
    explicit FirstPaint(bool text) : m_text(text) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_text) QPainter(this).drawText(rect(), Qt::AlignCenter, QStringLiteral("Clocks"));
        if (m_done) return;
        m_done = true;
        QTimer::singleShot(0, [] {
            tripora::reportFirstPaint();
            QCoreApplication::quit();
        });
    }

private:
    bool m_text = false;
    bool m_done = false;
};
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication app(argc, argv);
    FirstPaint window(text);
    window.setFixedSize(240, 320);
    window.show();
    return app.exec();
}
