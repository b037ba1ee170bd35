// Compressed bundles (LZMA alone format), decoded in memory and to a file as the client does.
#include <vector>

#include "FuzzSupport.hpp"
#include "src/resources/LzmaAlone.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)LzmaAlone::ReadHeader(bytes);
    std::vector<std::uint8_t> out;
    const auto inMemory = LzmaAlone::DecodeBytes(bytes, out);
    // To a file only what memory held, so that a bomb cannot fill the disk here.
    if (inMemory) {
        static const auto file = fuzz::WriteInput("", ".plain");
        if (LzmaAlone::DecodeToFile(bytes, file).ok != inMemory.ok) __builtin_trap();
    }
    return 0;
}
