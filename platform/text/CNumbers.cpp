#include "platform/text/CNumbers.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tripora::text {

namespace {

locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

template <typename T, typename Parse>
std::optional<T> parse(std::string_view field, size_t* consumed, Parse strto) {
    char buf[128];
    const size_t n = std::min(field.size(), sizeof buf - 1);
    std::memcpy(buf, field.data(), n);
    buf[n] = '\0';
    char* end = nullptr;
    const T value = strto(buf, &end, cLocale());
    if (end == buf) return std::nullopt;
    if (consumed) *consumed = static_cast<size_t>(end - buf);
    return value;
}

}  // namespace

std::optional<double> parseCDouble(std::string_view field, size_t* consumed) {
    return parse<double>(field, consumed, strtod_l);
}

std::optional<float> parseCFloat(std::string_view field, size_t* consumed) {
    return parse<float>(field, consumed, strtof_l);
}

std::string formatC(const char* format, double value) {
    const locale_t previous = uselocale(cLocale());
    char buf[512];
    std::snprintf(buf, sizeof buf, format, value);
    uselocale(previous);
    return buf;
}

}  // namespace tripora::text
