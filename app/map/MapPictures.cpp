#include "app/map/MapPictures.h"

#include <cstring>

// The pictures live in this library's resources, which a static library must register
// (from the global namespace, where the resource compiler puts its function).
static void registerMapPictures() { Q_INIT_RESOURCE(map); }

namespace tripora {

namespace {
QImage loadPicture(const char* path) {
    static const bool registered = [] {
        registerMapPictures();
        return true;
    }();
    (void)registered;
    return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_RGB32);
}
}  // namespace

QImage mapDayPicture() {
    static const QImage picture = loadPicture(":/map/day.png");
    return picture;
}

QImage mapNightPicture() {
    static const QImage picture = loadPicture(":/map/night.png");
    return picture;
}

namespace {
// Whole degrees scaled and truncated toward zero, with the sign of the hemisphere.
int scaledWholeDegrees(double degrees, double factor) {
    const int whole = static_cast<int>(degrees < 0 ? -degrees : degrees);
    const int scaled = static_cast<int>(whole * factor);
    return degrees < 0 ? -scaled : scaled;
}
}  // namespace

int mapColumnOf(double longitude) { return 120 + scaledWholeDegrees(longitude, 0.6666666666666666); }

int mapRowOf(double latitude) { return 66 - scaledWholeDegrees(latitude, 0.7777777777777778); }

void copyNightSide(QImage& map, const QImage& night, const NightShading& shading) {
    constexpr int kPixel = static_cast<int>(sizeof(QRgb));
    for (int c = 0; c < shading.width(); ++c) {
        const NightBand& band = shading.band(c);
        for (int row = band.top; row < band.top + band.height; ++row) {
            std::memcpy(map.scanLine(row) + c * kPixel, night.constScanLine(row) + c * kPixel, kPixel);
        }
    }
}

}  // namespace tripora
