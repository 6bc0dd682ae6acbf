// The packing list's texts, exactly as the user sees them.
#pragma once

namespace tripora::text {

inline constexpr char16_t kFullList[] = u"Full List";
inline constexpr char16_t kMyList[] = u"My List";
inline constexpr char16_t kTickHint[] = u"Checked items in the Full List, are displayed in the My List view.";
inline constexpr char16_t kUncheckAllFull[] =
    u"All checked items will be removed from 'My List'. Are you sure?\"";
inline constexpr char16_t kUncheckAllMine[] = u"Clear all items marked as packed in current category?";
inline constexpr char16_t kMyListEmpty1[] = u"To add items to 'My List' switch";
inline constexpr char16_t kMyListEmpty2[] = u"to 'Full List' and check the items";
inline constexpr char16_t kMyListEmpty3[] = u"you'd like to add to 'My list'.";
inline constexpr char16_t kShowInMyList[] = u"Show in \"My List\"";
inline constexpr char16_t kDontShowInMyList[] = u"Don't show in \"My List\"";
inline constexpr char16_t kAlreadyPacked[] = u"Already Packed";
inline constexpr char16_t kNotPacked[] = u"Not Packed";

// The item dialog.
inline constexpr char16_t kItemCaption[] = u"Packing Item";
inline constexpr char16_t kCategoryLabel[] = u"Category:";
inline constexpr char16_t kDescriptionLabel[] = u"Description:";
inline constexpr char16_t kStatusLabel[] = u"Status:";
inline constexpr char16_t kDeleteItem[] = u"Delete Item";
inline constexpr char16_t kEnterDescription[] = u"Please write a description of the item.";

}  // namespace tripora::text
