#include "app/core/TextTableReader.h"

#include <gtest/gtest.h>

namespace tripora {
namespace {

// Every line as the canonical pass hands it over: fields joined with '|'.
std::vector<std::u16string> pass(TextTableReader reader) {
    std::vector<std::u16string> lines;
    std::u16string line;
    readTable(
        reader, [&](int index, const std::u16string& field) { line += (index ? u"|" : u"") + field; },
        [&] {
            lines.push_back(line);
            line.clear();
        });
    return lines;
}

TEST(TextTableReader, CanonicalPassOverTables) {
    struct Case {
        const char* name;
        TextTableReader reader;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"comma table keeps blanks", TextTableReader(u"Akron, OH,330,-05\r\nWyoming, WY,307,-07\r\n"),
         {u"Akron| OH|330|-05", u"Wyoming| WY|307|-07"}},
        {"tab table keeps commas", TextTableReader(u'\t', u"0\tGMT-12 Kwajalein\r\n95\tGMT+01 Prague,Budapest\r\n"),
         {u"0|GMT-12 Kwajalein", u"95|GMT+01 Prague,Budapest"}},
        {"one field per line", TextTableReader(u"Clothing\r\nElectronics\r\n"), {u"Clothing", u"Electronics"}},
        {"last line without CR LF loses its last field", TextTableReader(u"a,b,c\r\nd,e,f"), {u"a|b|c", u"d|e"}},
        {"one-field last line without CR LF keeps the previous text", TextTableReader(u"a\r\nb"), {u"a", u"a"}},
        {"empty field ends the line and keeps the previous text", TextTableReader(u"4400,,Missing\r\n300,10,x\r\n"),
         {u"4400", u"300|10|x"}},
        {"string table: LF lines, comma-blank fields",
         TextTableReader(u',', u"\n", u"Bras, Women, 1\nSuits, Men, 9\n"), {u"Bras| Women| 1", u"Suits| Men| 9"}},
        {"empty text passes nothing", TextTableReader(u""), {}},
    };
    for (auto& c : cases) EXPECT_EQ(pass(std::move(c.reader)), c.lines) << c.name;
}

TEST(TextTableReader, StepByStep) {
    TextTableReader r(u"x,y\r\nlast,z\r\n");
    EXPECT_EQ(r.field(), u"x");
    EXPECT_TRUE(r.nextField());
    EXPECT_EQ(r.field(), u"y");
    const size_t atY = r.position();
    EXPECT_FALSE(r.nextField());  // end of the line: position unchanged
    EXPECT_EQ(r.position(), atY);
    EXPECT_EQ(r.field(), u"y");
    EXPECT_TRUE(r.nextLine());
    EXPECT_EQ(r.field(), u"last");
    EXPECT_TRUE(r.nextField());
    EXPECT_FALSE(r.nextLine());  // the final CR LF ends the text
    EXPECT_TRUE(r.reset());
    EXPECT_EQ(r.field(), u"x");

    // A line separator is only a separator when the whole of it is there.
    TextTableReader lone(u"a\rb,c\r\n");
    EXPECT_EQ(lone.field(), u"a\rb");
    // A text that starts with a separator extracts nothing.
    TextTableReader leading(u",a\r\n");
    EXPECT_FALSE(leading.reset());
    EXPECT_EQ(leading.field(), u"");
}

}  // namespace
}  // namespace tripora
