// The program's own texts that code refers to by name: labels, list entries and
// messages, exactly as the user sees them. Longer tables live in strings/.
#pragma once

namespace tripora::text {

inline constexpr char16_t kAllCategories[] = u"All Categories";
inline constexpr char16_t kNoCategories[] = u"No Categories";
inline constexpr char16_t kEditCategories[] = u"Edit Categories...";

}  // namespace tripora::text
