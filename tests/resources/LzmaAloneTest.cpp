/*
 * Checks the LZMA-alone codec, in memory and through files, along with the ZIPWrapper calls that
 * compress and decompress files. Generated data is packed and unpacked again, and also exchanged
 * in both directions with the xz command, which has to be installed. The failure tests damage a
 * good stream at fixed header offsets: byte 0 holds the properties, bytes 1 to 4 the dictionary
 * size, bytes 5 to 12 the uncompressed size, low byte first, and the stream starts at byte 13.
 * File tests work in a temporary folder, whose listing shows whether a failed call left anything
 * behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "src/resources/LzmaAlone.hpp"
#include "src/resources/ZIPWrapper.hpp"
#include "support/TempDir.hpp"

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Just past the codec's 1 MiB chunk: two chunks, the second a short one.
constexpr std::size_t kPastAChunk = (std::size_t(1) << 20) + 4096;

// A file that cannot be opened gives an empty vector rather than an error.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An existing file is replaced, which lets a loop use the same path for each case.
void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

/// Text runs and random runs, like a bundle of scripts, tables and compressed textures.
Bytes MixedData(std::size_t size, unsigned seed) {
    static const char* const kWords[] = {"local ",   "function ",   "end\n", "return ",
                                         "self.",    "skill_id = ", "if ",   "then ",
                                         "monster ", "0.25, ",      "nil",   "{ x = 1 }\n"};
    // The standard fixes the sequence of mt19937 for a given seed, so a failing case can be
    // repeated with the same bytes.
    std::mt19937 random(seed);
    Bytes data;
    data.reserve(size);
    while (data.size() < size) {
        // About one round in four adds up to 512 random bytes, the others one word of at most 11
        // characters. By volume most of the data is therefore random and hardly compresses. Both
        // loops check the size for each byte, so the result is exactly `size` long.
        if (random() % 4 == 0) {
            for (int i = 0; i < 512 && data.size() < size; ++i) data.push_back(std::uint8_t(random()));
        } else {
            const char* word = kWords[random() % std::size(kWords)];
            for (const char* c = word; *c && data.size() < size; ++c) data.push_back(std::uint8_t(*c));
        }
    }
    return data;
}

// Callers compare the result with 0, so a failing command, or a missing one, fails the test.
int Shell(const std::string& command) {
    return std::system(command.c_str());
}

// Single quotes keep spaces and most special characters from the shell; the path itself must not
// contain a single quote.
std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

/// Files left in a folder other than the expected ones (temporary outputs must never remain).
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

struct RoundTripCase {
    const char* label;
    Bytes data;
};

TEST(LzmaAloneTest, RoundTripKeepsBytesAndWritesTheHeaderItsReadersExpect) {
    Bytes everyByte(256 * 40);
    // 7 and 256 share no factor, so every 256 steps go through all byte values once: 0, 7, 14 and
    // so on. The 10240 bytes hold each value 40 times.
    for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = std::uint8_t(i * 7);
    const RoundTripCase cases[] = {
        {"empty", {}},
        {"one byte", {0x2a}},
        {"every byte value", everyByte},
        {"mixed, past a chunk boundary", MixedData(kPastAChunk, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes packed;
        ASSERT_TRUE(LzmaAlone::EncodeBytes(c.data, packed).ok);
        auto header = LzmaAlone::ReadHeader(packed);
        ASSERT_TRUE(header);
        // The byte packs the three settings as (pb * 5 + lp) * 9 + lc, here (2 * 5 + 0) * 9 + 3 =
        // 93 = 0x5d.
        EXPECT_EQ(header->properties, 0x5d);  // lc 3, lp 0, pb 2
        EXPECT_EQ(header->dictionarySize, 8u << 20);
        // Our encoder states the real size, 0 for empty data included, so a reader knows it before
        // decoding.
        EXPECT_EQ(header->uncompressedSize, c.data.size());
        Bytes unpacked;
        LzmaAlone::Result result = LzmaAlone::DecodeBytes(packed, unpacked);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(unpacked, c.data);
    }
}

TEST(LzmaAloneTest, FileMadeByXzDecodesToTheOriginalBytes) {
    test::TempDir dir{"lzma-test"};
    Bytes original = MixedData(kPastAChunk, 2);
    WriteFile(dir / "plain", original);
    // The format has to be named because xz would otherwise write its own container. -c sends the
    // result to standard output, which the shell redirects into the file.
    ASSERT_EQ(Shell("xz --format=lzma -k -c " + Quoted(dir / "plain") + " > " + Quoted(dir / "plain.lzma")),
              0);

    Bytes packed = ReadFile(dir / "plain.lzma");
    auto header = LzmaAlone::ReadHeader(packed);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->uncompressedSize, LzmaAlone::kUnknownSize);  // xz leaves it to the end marker

    ASSERT_TRUE(ZIPWrapper::DecompressFileLZMA((dir / "plain.lzma").string(), (dir / "from-file").string()));
    EXPECT_EQ(ReadFile(dir / "from-file"), original);
    // The same stream again, this time from memory; both forms write their result to a file.
    ASSERT_TRUE(ZIPWrapper::DecompressFileLZMABytes(packed, (dir / "from-bytes").string()));
    EXPECT_EQ(ReadFile(dir / "from-bytes"), original);
}

TEST(LzmaAloneTest, FileMadeByOurCompressorDecodesWithXz) {
    test::TempDir dir{"lzma-test"};
    const RoundTripCase cases[] = {{"empty", {}}, {"mixed", MixedData(kPastAChunk, 3)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(dir / "plain", c.data);
        // Despite the name, packed.zip holds a bare LZMA stream, so xz is told the format below.
        // The second round writes over the files of the first.
        ASSERT_TRUE(ZIPWrapper::CompressFileLZMA((dir / "plain").string(), (dir / "packed.zip").string()));
        ASSERT_EQ(
            Shell("xz --format=lzma -d -c " + Quoted(dir / "packed.zip") + " > " + Quoted(dir / "xz-out")),
            0);
        EXPECT_EQ(ReadFile(dir / "xz-out"), c.data);
    }
    // Listed after both rounds: a temporary file left by the compressor would show up as a fourth
    // name.
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"packed.zip", "plain", "xz-out"}));
}

TEST(LzmaAloneTest, UndecodableDataFailsAndLeavesNoFileBehind) {
    Bytes good;
    ASSERT_TRUE(LzmaAlone::EncodeBytes(MixedData(kPastAChunk, 4), good).ok);
    // The header is intact and still declares the full size, so the input ends before that much
    // has been decoded.
    Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    // Nine bytes end inside the size field, four short of the 13-byte header.
    Bytes shortHeader(good.begin(), good.begin() + 9);
    Bytes badProperties = good;
    // The largest valid value is (4 * 5 + 4) * 9 + 8 = 224, so 255 cannot be split into valid
    // settings.
    badProperties[0] = 0xff;  // lc/lp/pb out of range
    // The 13 header bytes stay valid, so the failure has to come from the stream itself.
    Bytes garbageStream(good.begin(), good.begin() + 13);
    for (int i = 0; i < 4096; ++i) garbageStream.push_back(std::uint8_t(0xff - i));
    Bytes sizeBeyondStream = good;
    // Byte 5 is the lowest of the size. The length 1052672 is 0x101000, so that byte goes from 0
    // to 1 and the header declares 1052673.
    sizeBeyondStream[5] ^= 0x01;  // the even length becomes one more than the stream holds

    struct Case {
        const char* label;
        const Bytes* bytes;
    };
    const Case cases[] = {{"truncated", &truncated},
                          {"shorter than the header", &shortHeader},
                          {"bad properties", &badProperties},
                          {"garbage stream", &garbageStream},
                          {"size beyond the stream", &sizeBeyondStream}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case, so a leftover file can be traced to the case that made it.
        test::TempDir dir{"lzma-test"};
        LzmaAlone::Result result = LzmaAlone::DecodeToFile(*c.bytes, dir / "out");
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        // A truncated stream can yield much of its data before the end is missed; that part must
        // not stay either, under the output name or a temporary one.
        EXPECT_TRUE(FilesIn(dir.path()).empty());
    }
}

TEST(LzmaAloneTest, FailedDecodeLeavesAnExistingOutputAsItWas) {
    test::TempDir dir{"lzma-test"};
    WriteFile(dir / "out", Bytes{1, 2, 3});
    // Long enough for a header, but its first byte is already out of range as properties.
    Bytes garbage(64, 0xff);
    EXPECT_FALSE(LzmaAlone::DecodeToFile(garbage, dir / "out").ok);
    EXPECT_EQ(ReadFile(dir / "out"), (Bytes{1, 2, 3}));
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"out"}));
}

TEST(LzmaAloneTest, CancelledDecodeFailsAndLeavesNoFile) {
    test::TempDir dir{"lzma-test"};
    Bytes packed;
    ASSERT_TRUE(LzmaAlone::EncodeBytes(Bytes(kPastAChunk, 'a'), packed).ok);
    // Set before the call, so the outcome does not hang on timing or on a second thread.
    std::atomic<bool> cancel{true};
    LzmaAlone::Result result = LzmaAlone::DecodeToFile(packed, dir / "out", &cancel);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "cancelled");
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

TEST(LzmaAloneTest, MissingOutputFoldersAreCreated) {
    test::TempDir dir{"lzma-test"};
    Bytes packed;
    ASSERT_TRUE(LzmaAlone::EncodeBytes(Bytes{'h', 'i'}, packed).ok);
    // Neither `a` nor `a/b` exists yet, so both levels have to be made.
    ASSERT_TRUE(LzmaAlone::DecodeToFile(packed, dir / "a" / "b" / "out").ok);
    EXPECT_EQ(ReadFile(dir / "a" / "b" / "out"), (Bytes{'h', 'i'}));
}

TEST(LzmaAloneTest, ToolFormsReportMissingInput) {
    test::TempDir dir{"lzma-test"};
    // The output must not be created before the input is known to open, or the folder would not be
    // empty below.
    EXPECT_FALSE(LzmaAlone::EncodeFile(dir / "missing", dir / "out").ok);
    EXPECT_FALSE(LzmaAlone::DecodeFile(dir / "missing", dir / "out").ok);
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

}  // namespace

namespace {

// The output is bounded by what the manifest promises and by a cap, whatever the header says.
TEST(LzmaAloneTest, OutputIsBoundedByThePromisedSizeAndACap) {
    const Bytes plain(3u << 20, 0);  // compresses to a few hundred bytes
    Bytes packed;
    ASSERT_TRUE(LzmaAlone::EncodeBytes(plain, packed).ok);
    Bytes unknownSize = packed;
    // All ones in the size field mean that the size is unknown; the decoder then has to go by the
    // end marker in the stream.
    for (int i = 5; i < 13; ++i) unknownSize[std::size_t(i)] = 0xff;
    const std::uint64_t n = plain.size();
    struct Case {
        const char* label;
        const Bytes* bytes;
        // The first value is the cap, the second the exact size promised; without a promise only
        // the cap applies.
        LzmaAlone::OutputLimit limit;
        const char* error;  // empty: decodes
    };
    // With n = 3145728, a declared size that breaks a limit is refused from the header. Without
    // one, the excess shows only while decoding, and a shortfall, as with n + 1 promised, only at
    // the end. The cap is inclusive: n passes, n - 1 does not.
    const Case cases[] = {
        {"exact, as declared", &packed, {LzmaAlone::kDefaultMaxOutput, n}, ""},
        {"one byte fewer promised", &packed, {LzmaAlone::kDefaultMaxOutput, n - 1}, "the header declares"},
        {"declared beyond the cap", &packed, {n - 1, std::nullopt}, "the header declares"},
        {"no size, exact", &unknownSize, {LzmaAlone::kDefaultMaxOutput, n}, ""},
        {"no size, one fewer promised",
         &unknownSize,
         {LzmaAlone::kDefaultMaxOutput, n - 1},
         "the output exceeds"},
        {"no size, one more promised", &unknownSize, {LzmaAlone::kDefaultMaxOutput, n + 1}, "decoded"},
        {"no size, beyond the cap",
         &unknownSize,
         {1u << 20, std::nullopt},
         "the output exceeds 1048576 bytes"},
        {"no size, at the cap", &unknownSize, {n, std::nullopt}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir{"lzma-test"};
        // The null pointer stands for no cancel flag.
        LzmaAlone::Result result = LzmaAlone::DecodeToFile(*c.bytes, dir / "out", nullptr, c.limit);
        if (*c.error == '\0') {
            EXPECT_TRUE(result.ok) << result.error;
            EXPECT_EQ(fs::file_size(dir / "out"), n);
        } else {
            EXPECT_FALSE(result.ok);
            // Only part of the message is compared, so the table need not spell out its full
            // wording.
            EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
            EXPECT_TRUE(FilesIn(dir.path()).empty());
        }
    }
}

}  // namespace
