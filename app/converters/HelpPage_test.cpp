// The help page's topics for the converter tabs, and that every link within the page
// leads to a place on it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace tripora {
namespace {

std::string helpPage() {
    std::ifstream in(std::string(TRIPORA_SOURCE_DIR) + "/app/resources/help/Tripora.htm");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HelpPage, HasTheConverterTopicsAndEveryLinkWithinItLeadsSomewhere) {
    const std::string page = helpPage();
    ASSERT_FALSE(page.empty());
    std::set<std::string> anchors;
    const std::regex name(R"re(<a name="([^"]+)")re");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), name); it != std::sregex_iterator(); ++it) {
        anchors.insert((*it)[1]);
    }
    for (const char* topic : {"Measurements", "Dialing", "Clothing", "Converters", "Currency",
                              "CurrencyEditor", "Main_Contents"}) {
        EXPECT_TRUE(anchors.count(topic)) << topic;
    }
    const std::regex link(R"re(href="#([^"]+)")re");
    int links = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it) {
        EXPECT_TRUE(anchors.count((*it)[1])) << "a link to #" << (*it)[1] << " leads nowhere";
        ++links;
    }
    EXPECT_GT(links, 3);
    // What the topics tell must be what the tabs do.
    for (const char* words :
         {"1.000e+13", "cut, not rounded", "400/121 m&sup2;", "<b>Find:</b>", "beeps", "whole hours",
          "<b>M</b>", "<b>W</b>", "<b>C</b>", "guideline", "Wireless Currency Update", "Missing Data",
          "Euro Fixed!", "cannot be deleted", "1.09 EUR"}) {
        EXPECT_NE(page.find(words), std::string::npos) << words;
    }
}

}  // namespace
}  // namespace tripora
