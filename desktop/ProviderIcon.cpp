/*
 * Paints the provider's globe with QPainter into ARGB32 images of 16 and 32 pixels and copies each
 * into a vector that a TpReplIcon points at. Both sizes are drawn together on the first call under
 * std::call_once and kept in function-local statics. The returned pointers therefore stay valid,
 * and concurrent first callers draw only once.
 */
#include "desktop/ProviderIcon.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <mutex>
#include <vector>

namespace tripora::desktop {

namespace {

struct DrawnIcon {
    std::vector<uint32_t> pixels;
    TpReplIcon icon{};
};

// A globe: a blue disc with a meridian, two parallels and the equator.
void drawIcon(DrawnIcon* out, uint32_t size) {
    QImage image(static_cast<int>(size), static_cast<int>(size), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        const QRectF disc(0.5, 0.5, s - 1, s - 1);
        p.setPen(QPen(QColor(0x1d, 0x4e, 0x89), s / 16));
        p.setBrush(QColor(0x3a, 0x86, 0xd4));
        p.drawEllipse(disc);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xf4, 0xf8, 0xfc), s / 20));
        p.drawEllipse(QRectF(s * 0.3, 0.5, s * 0.4, s - 1));
        p.drawLine(QPointF(s / 2, 0.5), QPointF(s / 2, s - 0.5));
        p.drawLine(QPointF(0.5, s / 2), QPointF(s - 0.5, s / 2));
        p.drawLine(QPointF(s * 0.12, s * 0.3), QPointF(s * 0.88, s * 0.3));
        p.drawLine(QPointF(s * 0.12, s * 0.7), QPointF(s * 0.88, s * 0.7));
    }
    out->pixels.resize(size * size);
    // Copies the image row by row through constScanLine, so pixel (x, y) lands at index y*size +
    // x. At 32 pixels, row 2 starts at index 64.
    for (uint32_t y = 0; y < size; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(static_cast<int>(y)));
        std::copy(line, line + size, out->pixels.begin() + y * size);
    }
    // The icon points into the pixel vector, which is why that vector must not be resized
    // afterwards.
    out->icon = TpReplIcon{size, size, out->pixels.data()};
}

}  // namespace

const TpReplIcon* providerIcon(uint32_t size) {
    static std::once_flag once;
    static DrawnIcon small;
    static DrawnIcon large;
    std::call_once(once, [] {
        drawIcon(&small, 16);
        drawIcon(&large, 32);
    });
    if (size == 16) return &small.icon;
    if (size == 32) return &large.icon;
    return nullptr;
}

}  // namespace tripora::desktop
