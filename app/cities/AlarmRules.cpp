#include "app/cities/AlarmRules.h"

namespace tripora {

int64_t nextAlarmInstant(int64_t localNow, int alarmMinutes) {
    constexpr int64_t kDay = 86400;
    const int64_t midnight = localNow - ((localNow % kDay) + kDay) % kDay;
    const int nowMinutes = static_cast<int>((localNow - midnight) / 60);
    int64_t instant = midnight + int64_t{alarmMinutes} * 60;
    if (nowMinutes >= alarmMinutes) instant += kDay;
    return instant;
}

int64_t replannedLaunchInstant(int64_t instant, int64_t shift, int64_t localNow,
                               std::optional<int> alarmMinutes) {
    constexpr int64_t kDay = 86400;
    if (alarmMinutes && ((instant % kDay) + kDay) % kDay == int64_t{*alarmMinutes} * 60) {
        return nextAlarmInstant(localNow, *alarmMinutes);
    }
    return instant + shift;
}

NumberFieldValue readAlarmNumberField(std::u16string_view text, int limit) {
    NumberFieldValue result;
    if (text.empty()) return result;
    int64_t n = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return result;
        // Past the limit the rest of the digits cannot bring it back.
        if (n <= limit) n = n * 10 + (c - u'0');
    }
    if (n > limit) {
        result.value = limit;
        result.clamped = true;
    } else {
        result.value = static_cast<int>(n);
    }
    return result;
}

std::u16string alarmSoundFile(int index) {
    std::u16string name = u"Alarm";
    for (char c : std::to_string(index + 1)) name += static_cast<char16_t>(c);
    return name + u".wav";
}

}  // namespace tripora
