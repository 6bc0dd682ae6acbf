#include "app/map/CityPoints.h"

#include <cstdint>

namespace tripora {

std::optional<int> CityPoints::nearestTo(int px, int py) const {
    std::optional<int> best;
    int32_t bestDistance = 0;
    for (int i = 0; i < size(); ++i) {
        const MapPoint& p = m_points[i];
        if (!p.onMap()) continue;
        const int32_t d = (py - p.y) * (py - p.y) + (px - p.x) * (px - p.x);
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<int> CityPoints::nearestChange(int px, int py) {
    const std::optional<int> nearest = nearestTo(px, py);
    if (!nearest || nearest == m_lastNearest) return std::nullopt;
    m_lastNearest = nearest;
    return nearest;
}

}  // namespace tripora
