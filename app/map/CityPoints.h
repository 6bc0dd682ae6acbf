// The map positions of the Map tab's cities, parallel to its city list (same indexes),
// and the search for the city nearest to a touch.
#pragma once

#include <optional>
#include <vector>

namespace tripora {

struct MapPoint {
    int x = -1;
    int y = -1;
    // A city outside the map has -1 in either coordinate.
    bool onMap() const { return x != -1 && y != -1; }
    bool operator==(const MapPoint&) const = default;
};

class CityPoints final {
public:
    int size() const { return static_cast<int>(m_points.size()); }
    const MapPoint& at(int index) const { return m_points[index]; }
    void clear() { m_points.clear(); }
    void append(MapPoint p) { m_points.push_back(p); }
    void insert(int index, MapPoint p) { m_points.insert(m_points.begin() + index, p); }
    void replace(int index, MapPoint p) { m_points[index] = p; }
    void remove(int index) { m_points.erase(m_points.begin() + index); }

    // The index of the on-map city nearest to (px, py) by squared distance; the earlier
    // entry wins a tie. Nothing when no city is on the map.
    std::optional<int> nearestTo(int px, int py) const;

    // As nearestTo, but reports only a change: nothing when the nearest city is the one
    // this reported last. The last report is kept across calls.
    std::optional<int> nearestChange(int px, int py);
    void forgetLastNearest() { m_lastNearest.reset(); }

private:
    std::vector<MapPoint> m_points;
    std::optional<int> m_lastNearest;
};

}  // namespace tripora
