#include "app/converters/DialingTable.h"

#include "app/core/TextTableReader.h"

namespace tripora {

namespace {

constexpr unsigned kTableIds[DialingTable::kTables] = {159, 157, 158};

std::vector<DialingRow> read(int table, TextTableReader& reader) {
    std::vector<DialingRow> rows;
    // Table 0: country, code, offset. Tables 1 and 2: city, state, code, offset.
    std::u16string fields[4];
    readTable(
        reader,
        [&](int index, const std::u16string& text) {
            if (index < 4) fields[index] = text;
        },
        [&] {
            if (table == 0) {
                rows.push_back({fields[0], fields[1], fields[2]});
            } else {
                rows.push_back({fields[0] + u"," + fields[1], fields[2], fields[3]});
            }
        });
    return rows;
}

// Case folding for the tables' single-byte text: ASCII and the Latin-1 letters.
char16_t folded(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    return c;
}

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (folded(text[i]) != folded(prefix[i])) return false;
    }
    return true;
}

}  // namespace

std::vector<DialingRow> DialingTable::load(int table) {
    if (table < 0 || table >= kTables) return {};
    TextTableReader reader = TextTableReader::forTable(kTableIds[table]);
    return read(table, reader);
}

std::vector<DialingRow> DialingTable::fromText(int table, std::u16string text) {
    if (table < 0 || table >= kTables) return {};
    TextTableReader reader(std::move(text));
    return read(table, reader);
}

std::u16string DialingTable::title(int table) {
    switch (table) {
        case 0:
            return u"International Dialing Prefixes";
        case 1:
            return u"US Area Codes";
        case 2:
            return u"Canada Area Codes";
        default:
            return {};
    }
}

int DialingTable::gmtHours(std::u16string_view gmt) { return fieldToInt(std::u16string(gmt)); }

bool DialingTable::gmtBefore(std::u16string_view a, std::u16string_view b) {
    return gmtHours(a) < gmtHours(b);
}

DialingTable::Found DialingTable::find(const std::vector<std::u16string>& names, std::u16string_view typed) {
    Found found;
    found.text = std::u16string(typed);
    if (typed.empty()) return found;
    for (size_t row = 0; row < names.size(); ++row) {
        if (startsWithIgnoringCase(names[row], typed)) {
            found.row = static_cast<int>(row);
            return found;
        }
    }
    found.text.pop_back();
    found.beep = true;
    return found;
}

}  // namespace tripora
