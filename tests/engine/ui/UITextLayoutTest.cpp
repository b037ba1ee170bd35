// Labels laid out by a font's metrics: where lines break (words for Latin text, characters for
// CJK), what each overflow method does with text the rectangle cannot hold, and the system
// face's own numbers. Most cases use the monospace stand-in (half an em a character, one em a
// line), so the expected lines can be worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.hpp"
#include "engine/ui/UITextLayout.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "support/TestWorld.hpp"

namespace {

// The characters of each line, UTF-8, without the spaces a line ends with.
std::vector<std::string> Lines(const eng::UITextLayout& layout, std::string_view text) {
    std::vector<std::string> lines(static_cast<std::size_t>(layout.shownLines));
    for (const eng::UITextGlyph& g : layout.glyphs) {
        std::size_t end = g.index;
        eng::NextUtf8(text, end);
        lines[static_cast<std::size_t>(g.line)] += text.substr(g.index, end - g.index);
    }
    for (auto& l : lines)
        while (!l.empty() && l.back() == ' ') l.pop_back();
    return lines;
}

TEST(UITextLayout, LatinBreaksBetweenWordsAndCjkBetweenCharacters) {
    struct Case {
        const char* text;
        float width;  // 10 pixels a character at size 20
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"page 1, item 1", 100, {"page 1,", "item 1"}},
        {"page 1, item 1", 0, {"page 1, item 1"}},
        {"page 1, item 1", 140, {"page 1, item 1"}},  // exactly as wide as the text
        {"page 1, item 1", 139, {"page 1, item", "1"}},
        {"abcdefghijklmno", 50, {"abcde", "fghij", "klmno"}},  // a word longer than a line
        {"aaaa bbbb", 40, {"aaaa", "bbbb"}},                   // the space it broke at is dropped
        {"正在更新资源", 40, {"正在更新", "资源"}},
        {"你好，世界", 20, {"你", "好，", "世界"}},  // a comma never starts a line
        {"正在更新资源：95.0% (37.75K/39.73K)", 160, {"正在更新资源：95.0%", "(37.75K/39.73K)"}},
        {"正在更新资源：95.0% (37.75K/39.73K)", 100, {"正在更新资源：", "95.0%", "(37.75K/39", ".73K)"}},
        {"ab\n\ncd", 0, {"ab", "", "cd"}},
        {"[ff0000]ab[-] [url=x:1]cd[/url]", 30, {"ab", "cd"}},
    };
    const auto mono = eng::FontMetrics::Monospace();
    for (const Case& c : cases) {
        const eng::UITextLayout l = eng::LayOutText(c.text, 20, c.width, *mono);
        EXPECT_EQ(Lines(l, c.text), c.lines) << c.text << " at " << c.width;
        EXPECT_EQ(l.lines, static_cast<int>(c.lines.size())) << c.text;
        for (const auto& g : l.glyphs)
            if (g.character != ' ')
                EXPECT_LE(g.x + g.advance, c.width > 0 ? c.width + 0.01f : 1e9f) << c.text;
    }
    // A wrapped line starts at the left edge; colour runs stay with their characters.
    const std::string text = "[ff0000]aaaa[-] bbbb";
    const eng::UITextLayout l = eng::LayOutText(text, 20, 40, *mono);
    ASSERT_EQ(l.glyphs.size(), 9u);
    EXPECT_EQ(l.glyphs[5].line, 1);
    EXPECT_FLOAT_EQ(l.glyphs[5].x, 0);
    EXPECT_EQ(l.glyphs[0].colour, (eng::Color{1, 0, 0, 1}));
    EXPECT_EQ(l.glyphs[8].colour, (eng::Color{1, 1, 1, 1}));
}

TEST(UITextLayout, EachOverflowMethodHandlesTextTheRectangleCannotHold) {
    test::TestWorld world;
    using O = eng::UILabel::Overflow;
    struct Case {
        const char* what;
        O overflow;
        int width, height, maxLines;
        const char* text;
        const char* shown;
        int lines;
        float size;  // the font size it is drawn at
        int widthAfter, heightAfter;
    };
    const Case cases[] = {
        // At 20 it takes two lines of 50 pixels; at 11 (9 characters a line) still two, 22
        // high; at 10 one line of 10 characters fits in 20.
        {"shrinks", O::ShrinkContent, 50, 20, 0, "abcdefghij", "abcdefghij", 1, 10, 50, 20},
        {"fits as it is", O::ShrinkContent, 50, 40, 0, "abcdefghij", "abcdefghij", 2, 20, 50, 40},
        {"clamps at the height", O::ClampContent, 50, 40, 0, "abcdefghijklmno", "abcdefghij", 3, 20, 50, 40},
        {"one line below its height", O::ClampContent, 50, 39, 0, "abcdefghijklmno", "abcde", 3, 20, 50, 39},
        {"clamps at the line count", O::ClampContent, 50, 100, 1, "abcdefghijklmno", "abcde", 3, 20, 50, 100},
        {"resizes freely", O::ResizeFreely, 10, 10, 0, "abc\nde fgh", "abc\nde fgh", 2, 20, 60, 40},
        {"resizes its height", O::ResizeHeight, 50, 10, 0, "abcdefghijk", "abcdefghijk", 3, 20, 50, 60},
    };
    for (const Case& c : cases) {
        auto* label = eng::GameObject::Create("label")->AddComponent<eng::UILabel>();
        label->font = eng::FontMetrics::Monospace();
        label->fontSize = 20;
        label->width = c.width;
        label->height = c.height;
        label->maxLineCount = c.maxLines;
        label->overflowMethod = c.overflow;
        label->SetText(c.text);
        EXPECT_EQ(label->processedText(), c.shown) << c.what;
        EXPECT_EQ(label->lineCount(), c.lines) << c.what;
        EXPECT_FLOAT_EQ(label->Layout().fontSize, c.size) << c.what;
        EXPECT_EQ(label->width, c.widthAfter) << c.what;
        EXPECT_EQ(label->height, c.heightAfter) << c.what;
        const auto& l = label->Layout();
        EXPECT_LE(l.height(), static_cast<float>(label->height) + 0.5f) << c.what;
    }
}

// The face the client ships with (WenQuanYi Micro Hei): 2048 units an em, ascender 1918,
// descender -483, no line gap, ideographs a full em wide.
TEST(UITextLayout, TheSystemFaceGivesItsOwnAscentDescentAndAdvances) {
    test::TestWorld world;
    auto* label = eng::GameObject::Create("label")->AddComponent<eng::UILabel>();
    label->fontSize = 20;
    label->width = 200;
    label->height = 24;  // one line: 20 * 2401 / 2048 = 23.4
    label->SetText("gjpqy 中");
    const eng::UITextLayout& l = label->Layout();
    EXPECT_NEAR(l.ascent, 20.f * 1918 / 2048, 0.01);
    EXPECT_NEAR(l.descent, 20.f * 483 / 2048, 0.01);
    EXPECT_NEAR(l.lineHeight, 20.f * 2401 / 2048, 0.01);
    EXPECT_FLOAT_EQ(l.fontSize, 20);
    EXPECT_NEAR(l.glyphs.back().advance, 20, 0.01);
    // One pixel less than a line at 18 (21.1) and the text shrinks to 17 (19.9).
    label->height = 20;
    EXPECT_FLOAT_EQ(label->Layout().fontSize, 17);
}

}  // namespace
