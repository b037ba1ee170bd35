// A bundle's entry sizes are claims from outside: an entry that claims far more than the file
// holds is refused without the memory it claims being taken.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/assets/AssetBundle.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void PutLittleEndian32(std::vector<char>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
}

/// A bundle of one stored entry whose headers claim `claimed` bytes.
void WriteClaimingBundle(const std::filesystem::path& file, std::uint32_t claimed) {
    int code = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    static const char text[] = "{\"name\": \"small\"}";
    zip_source_t* source = zip_source_buffer(zip, text, sizeof text - 1, 0);
    const zip_int64_t index = zip_file_add(zip, "small.json", source, ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0);
    zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(zip), 0);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The uncompressed size of the local header (offset 22) and the central directory (offset 24).
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
        if (std::memcmp(&bytes[at], "PK\x03\x04", 4) == 0) PutLittleEndian32(bytes, at + 22, claimed);
        if (std::memcmp(&bytes[at], "PK\x01\x02", 4) == 0) PutLittleEndian32(bytes, at + 24, claimed);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(BundleClaim, AnEntryClaimingGigabytesIsRefusedWithoutTakingThem) {
    test::TestWorld world;
    test::TempDir dir;
    const auto file = dir.path() / "claims";
    WriteClaimingBundle(file, 1'500'000'000u);  // as the fuzzer found: 1.5 GB in a small file
    auto bundle = eng::AssetBundle::LoadFromFile(file);
    ASSERT_NE(bundle, nullptr);
    ASSERT_TRUE(bundle->Contains("small.json"));
    const long before = PeakKilobytes();
    EXPECT_EQ(bundle->LoadAsset("small.json"), nullptr);
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024) << "kilobytes taken for a claim";
    bundle->Unload(true);
}

}  // namespace
