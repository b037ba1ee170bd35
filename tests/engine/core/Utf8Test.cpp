/*
 * Checks the conversions between UTF-8 and UTF-16 and the handling of malformed text. One table of
 * inputs goes through cleaning, validation and a round trip by way of UTF-16, which must all agree
 * on what is malformed. The remaining tests cover surrogate pairs and the functions that read or
 * write a single character.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Utf8.hpp"

namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// One rule for malformed input: each byte that does not start a well-formed character is one U+FFFD.
TEST(Utf8Test, EachMalformedByteBecomesOneReplacement) {
    struct Case {
        const char* name;
        std::string input, sanitized;
    };
    // The count of marks follows from restarting at the next byte. In E0 80 AF, E0 may not be
    // followed by 80, so it is replaced alone; 80 and AF are then continuations with no lead,
    // giving three marks in all.
    const std::vector<Case> cases = {
        {"ascii", "abc", "abc"},
        {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
         "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"lone continuation", "a\x80z", "a" + R + "z"},
        {"overlong slash", "\xC0\xAF", R + R},
        {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"largest", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"cut at the end", "ok\xE4\xB8", "ok" + R + R},
        {"lead then ascii", "\xE4x", R + "x"},
        {"invalid lead", "\xFF\xFE", R + R},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eng::SanitizeUtf8(c.input), c.sanitized) << c.name;
        // Text is valid exactly when cleaning leaves it unchanged.
        EXPECT_EQ(eng::IsValidUtf8(c.input), c.input == c.sanitized) << c.name;
        EXPECT_TRUE(eng::IsValidUtf8(eng::SanitizeUtf8(c.input))) << c.name;
        // The detour through UTF-16 must put in the same number of marks as cleaning does.
        EXPECT_EQ(eng::Utf16ToUtf8(eng::Utf8ToUtf16(c.input)), c.sanitized) << c.name;
    }
}

// U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
// give DE00.
TEST(Utf8Test, Utf16UnitsAndSurrogatePairs) {
    EXPECT_EQ(eng::Utf8ToUtf16("a\xE4\xB8\xAD\xF0\x9F\x98\x80"),
              (std::u16string{u'a', 0x4E2D, 0xD83D, 0xDE00}));
    EXPECT_EQ(eng::Utf16ToUtf8(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    // A pair cut apart: each half is replaced.
    EXPECT_EQ(eng::Utf16ToUtf8(std::u16string{0xD83D, u'x'}), R + "x");
    // Both halves are present but in the wrong order, so they do not form a pair.
    EXPECT_EQ(eng::Utf16ToUtf8(std::u16string{0xDE00, 0xD83D}), R + R);
}

// The position moves past what was read: two bytes for the first character, then just one for the
// stray 0x80, which yields no value. A caller can therefore loop over bad text without getting
// stuck.
TEST(Utf8Test, NextAndAppend) {
    const std::string text = "\xC3\xA9\x80z";
    std::size_t at = 0;
    EXPECT_EQ(eng::NextUtf8(text, at), U'\u00E9');
    EXPECT_EQ(at, 2u);
    EXPECT_EQ(eng::NextUtf8(text, at), std::nullopt);
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(eng::NextUtf8(text, at), U'z');
    EXPECT_EQ(at, 4u);

    struct Case {
        char32_t c;
        std::string bytes;
    };
    // The values sit on both sides of each change in encoded length, one to four bytes. One past
    // the largest code point and a lone surrogate have no encoding, so the replacement is written.
    for (const Case& c : std::vector<Case>{{0x7F, "\x7F"},
                                           {0x80, "\xC2\x80"},
                                           {0x7FF, "\xDF\xBF"},
                                           {0x800, "\xE0\xA0\x80"},
                                           {0xFFFF, "\xEF\xBF\xBF"},
                                           {0x10000, "\xF0\x90\x80\x80"},
                                           {0x10FFFF, "\xF4\x8F\xBF\xBF"},
                                           {0x110000, R},
                                           {0xD800, R}}) {
        std::string out;
        eng::AppendUtf8(out, c.c);
        EXPECT_EQ(out, c.bytes) << std::hex << static_cast<unsigned>(c.c);
    }
}

}  // namespace
