#include "app/converters/SizeGrid.h"

#include <cstdlib>
#include <limits>

namespace tripora {

namespace {

struct Word {
    size_t at = 0;
    std::u16string text;
};

std::vector<Word> wordsOf(const std::u16string& scale) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < scale.size()) {
        while (i < scale.size() && scale[i] == u' ') ++i;
        const size_t start = i;
        while (i < scale.size() && scale[i] != u' ') ++i;
        if (i > start) words.push_back({start, scale.substr(start, i - start)});
    }
    return words;
}

std::u16string withoutOuterBlanks(const std::u16string& s) {
    const size_t first = s.find_first_not_of(u' ');
    if (first == std::u16string::npos) return {};
    return s.substr(first, s.find_last_not_of(u' ') - first + 1);
}

}  // namespace

SizeGrid layOutSizes(const std::vector<std::u16string>& scales) {
    SizeGrid grid;
    std::vector<std::vector<Word>> words(scales.size());
    int fullest = -1;
    for (size_t r = 0; r < scales.size(); ++r) {
        if (scales[r].find(u'=') != std::u16string::npos) continue;
        words[r] = wordsOf(scales[r]);
        if (static_cast<int>(words[r].size()) > grid.columns) {
            grid.columns = static_cast<int>(words[r].size());
            fullest = static_cast<int>(r);
        }
    }
    for (size_t r = 0; r < scales.size(); ++r) {
        SizeGridRow row;
        if (scales[r].find(u'=') != std::u16string::npos) {
            row.remark = true;
            row.remarkText = withoutOuterBlanks(scales[r]);
            grid.rows.push_back(std::move(row));
            continue;
        }
        const auto& own = words[r];
        const int count = static_cast<int>(own.size());
        int first = 0;
        if (count > 0 && count < grid.columns) {
            // The fullest scale's size nearest to where this scale's first size is written.
            long best = std::numeric_limits<long>::max();
            for (int c = 0; c <= grid.columns - count; ++c) {
                const long distance =
                    std::labs(static_cast<long>(words[fullest][c].at) - static_cast<long>(own[0].at));
                if (distance < best) {
                    best = distance;
                    first = c;
                }
            }
        }
        for (int i = 0; i < count; ++i) row.cells.push_back({first + i, own[i].text});
        grid.rows.push_back(std::move(row));
    }
    return grid;
}

}  // namespace tripora
