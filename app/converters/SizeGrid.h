// The columns of a clothing chart: which size of which row stands in which column, so
// that the view can draw the sizes of the four regions one above the other.
//
// A scale's sizes are its blank-separated words. The chart has as many columns as its
// fullest scale has sizes, and a scale with that many fills them in order. A scale with
// fewer sizes starts under the size of the fullest scale that its first size stands
// nearest to in the written text (its leading blanks say where it starts: the Japanese
// men's shoes begin under the third size). A scale holding "=" is a remark, not sizes,
// and spans the row as written.
#pragma once

#include <string>
#include <vector>

namespace tripora {

struct SizeCell {
    int column = 0;
    std::u16string text;
};

struct SizeGridRow {
    std::vector<SizeCell> cells;  // in column order
    bool remark = false;
    std::u16string remarkText;  // the remark without its outer blanks
};

struct SizeGrid {
    int columns = 0;
    std::vector<SizeGridRow> rows;
};

SizeGrid layOutSizes(const std::vector<std::u16string>& scales);

}  // namespace tripora
