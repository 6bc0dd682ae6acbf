#include "app/packing/PackingSettings.h"

#include "shared/SettingsKey.h"

namespace tripora {

namespace {
constexpr char16_t kCategory[] = u"Category";
constexpr char16_t kView[] = u"View";
constexpr char16_t kMessage[] = u"Message";
constexpr char16_t kShowStatus[] = u"ShowStatus";
}  // namespace

PackingSettings PackingSettings::read() {
    const SettingsKey key(kPackingListKey);
    int32_t category = 0, view = 0, message = 0, showStatus = kShowAll;
    key.readNumber(kCategory, &category, 0);
    key.readNumber(kView, &view, 0);
    key.readNumber(kMessage, &message, 0);
    key.readNumber(kShowStatus, &showStatus, kShowAll);
    PackingSettings s;
    s.category = static_cast<uint32_t>(category);
    s.mode = view == 1 ? PackingMode::MyList : PackingMode::FullList;
    s.hintShown = message != 0;
    s.tickFilter = showStatus == kShowChecked || showStatus == kShowUnchecked ? showStatus : kShowAll;
    return s;
}

void PackingSettings::write() const {
    writeCategory();
    writeMode();
    writeHintShown();
    writeTickFilter();
}

void PackingSettings::writeCategory() const {
    SettingsKey(kPackingListKey).writeNumber(kCategory, static_cast<int32_t>(category));
}
void PackingSettings::writeMode() const {
    SettingsKey(kPackingListKey).writeNumber(kView, static_cast<int32_t>(mode));
}
void PackingSettings::writeHintShown() const {
    SettingsKey(kPackingListKey).writeNumber(kMessage, hintShown ? 1 : 0);
}
void PackingSettings::writeTickFilter() const {
    SettingsKey(kPackingListKey).writeNumber(kShowStatus, tickFilter);
}

}  // namespace tripora
