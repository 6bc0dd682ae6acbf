// The program's own texts that code refers to by name: labels, list entries and
// messages, exactly as the user sees them. Longer tables live in strings/.
#pragma once

namespace tripora::text {

inline constexpr char16_t kAllCategories[] = u"All Categories";
inline constexpr char16_t kNoCategories[] = u"No Categories";
inline constexpr char16_t kEditCategories[] = u"Edit Categories...";
inline constexpr char16_t kVersionLine[] = u"Tripora 2003 Standard Edition (v 4.0.2)";

inline constexpr char16_t kNoItemsToDisplay[] = u"No items to display.";

// The Edit Categories dialog.
inline constexpr char16_t kEditCategoriesCaption[] = u"Edit Categories";
inline constexpr char16_t kCategoryNameColumn[] = u"Category Name";
inline constexpr char16_t kAdd[] = u"Add";
inline constexpr char16_t kDelete[] = u"Delete";

}  // namespace tripora::text
