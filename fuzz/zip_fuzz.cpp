// Bundles (zip files): opened, listed, and every entry read and decoded as its kind.
#include "FuzzSupport.hpp"
#include "engine/assets/AssetBundle.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const auto file = fuzz::WriteInput(fuzz::Text(data, size), ".bundle");
    if (auto bundle = eng::AssetBundle::LoadFromFile(file)) {
        int n = 0;
        for (const std::string& name : bundle->GetAllAssetNames()) {
            (void)bundle->Contains(name);
            (void)bundle->LoadAsset(name);
            if (++n == 64) break;
        }
        bundle->Unload(true);
    }
    return 0;
}
