// The three manifests (remote, built-in, local) and the version document, all from one input.
#include "FuzzSupport.hpp"
#include "src/resources/VersionManifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const std::string_view xml = fuzz::Text(data, size);
    // Shared by all the parsers and never looked at: a refusal is as good a result as a success.
    std::string error;
    (void)VersionManifest::ReadVersionUrl(xml, error);
    if (auto remote = VersionManifest::ParseRemote(xml, "Vorlandis_fantiban", error))
        for (const auto& b : remote->bundles) (void)b.lday;
    (void)VersionManifest::ParseBuiltIn(xml, "Vorlandis_fantiban", error);
    (void)VersionManifest::ParseShowRate(xml.substr(0, 32));
    VersionManifest::LocalManifest local;
    // Load takes a path, so the input goes through a file. Only a manifest that loaded is changed,
    // which runs the update on top of whatever entries the input produced.
    if (local.Load(fuzz::WriteInput(xml, ".xml"), error)) {
        local.SaveVersion("lua", 7, "0123456789abcdef0123456789abcdef", 1, true);
        (void)local.Versions();
    }
    return 0;
}
