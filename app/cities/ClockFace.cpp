#include "app/cities/ClockFace.h"

namespace tripora {

namespace {

// sin(0), sin(6), ..., sin(90 degrees) in single precision.
constexpr std::array<float, 16> kSine = {
    0.0f,        0.104528463f, 0.207911691f, 0.309016994f, 0.406736643f, 0.5f,         0.587785252f, 0.669130606f,
    0.743144825f, 0.809016994f, 0.866025404f, 0.913545458f, 0.951056516f, 0.978147601f, 0.994521895f, 1.0f,
};

// Sine and cosine of 6p degrees from the table, by quadrant.
void sineCosine(int p, float* s, float* c) {
    p = ((p % 60) + 60) % 60;
    if (p <= 15) {
        *s = kSine[p];
        *c = kSine[15 - p];
    } else if (p <= 30) {
        *s = kSine[30 - p];
        *c = -kSine[p - 15];
    } else if (p <= 45) {
        *s = -kSine[p - 30];
        *c = -kSine[45 - p];
    } else {
        *s = -kSine[60 - p];
        *c = kSine[p - 45];
    }
}

}  // namespace

const std::array<ClockFaceGeometry, 5>& clockFaces() {
    static const std::array<ClockFaceGeometry, 5> faces = {{
        {24, 1, 68, 34, 34, 20, 27, 29, true},
        {2, 74, 47, 23, 23, 14, 19, 18, false},
        {2, 151, 47, 23, 23, 14, 19, 18, false},
        {121, 151, 47, 23, 23, 14, 19, 18, false},
        {121, 74, 47, 23, 23, 14, 19, 18, false},
    }};
    return faces;
}

const std::array<IconSpot, 5>& editIcons() {
    static const std::array<IconSpot, 5> spots = {{{217, 5}, {97, 73}, {97, 153}, {217, 153}, {217, 73}}};
    return spots;
}

const std::array<IconSpot, 5>& forecastIcons() {
    static const std::array<IconSpot, 5> spots = {{{217, 25}, {97, 95}, {97, 175}, {217, 175}, {217, 95}}};
    return spots;
}

ClockTap hitTestClocks(int x, int y) {
    auto inside = [&](IconSpot s) { return x >= s.x && x < s.x + 18 && y >= s.y && y < s.y + 18; };
    for (int i = 0; i < 5; ++i) {
        if (inside(editIcons()[i])) return {ClockTap::EditCity, i};
    }
    for (int i = 0; i < 5; ++i) {
        if (inside(forecastIcons()[i])) return {ClockTap::Forecast, i};
    }
    // The alarm icon's area runs from (2, 2) to (21, 21).
    if (x < 2 || x > 21 || y < 2 || y > 21) return {ClockTap::Elsewhere, -1};
    return {ClockTap::Alarm, -1};
}

int hourHandPosition(int hour, int minute) { return (hour % 12) * 5 + minute / 12; }

HandEnd handOffset(int length, int position) {
    float s, c;
    sineCosine(position, &s, &c);
    const float l = static_cast<float>(length);
    return {static_cast<int>(l * s), static_cast<int>(-(l * c))};
}

HandEnd handEnd(const ClockFaceGeometry& face, int length, int position) {
    const HandEnd d = handOffset(length, position);
    return {face.left + face.pivotX + d.x, face.top + face.pivotY + d.y};
}

}  // namespace tripora
