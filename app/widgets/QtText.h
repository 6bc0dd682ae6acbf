// The program's own texts (app/resources/Text.h) as Qt strings.
#pragma once

#include <QString>

namespace tripora {

inline QString qText(const char16_t* text) { return QString::fromUtf16(text); }

}  // namespace tripora
