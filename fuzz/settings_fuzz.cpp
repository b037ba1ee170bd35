// Deployment settings: a JSON object file, and "key=value" overrides.
#include <stdexcept>

#include "FuzzSupport.hpp"
#include "engine/core/Settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eng::Settings settings;
    try {
        settings.LoadFile(fuzz::WriteInput(fuzz::Text(data, size), ".json"));
        (void)settings.Describe();
        for (const auto& [key, value] : settings.Values().items()) {
            (void)settings.GetString(key);
            (void)settings.GetInt(key);
            (void)settings.GetDouble(key);
            (void)settings.GetBool(key);
        }
    } catch (const std::runtime_error&) {
    }
    // A block of its own, so that a refused file does not keep the override text from being tried.
    // It works on the same settings object, and each block lets through exceptions other than the
    // kind it names, which ends the run.
    try {
        settings.SetFromText(fuzz::Text(data, size));
        (void)settings.Describe();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
