// Scripted input (taps, drags, keys over time).
#include "FuzzSupport.hpp"
#include "engine/input/InputScript.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto script = eng::InputScript::Parse(fuzz::Text(data, size));
        (void)script.Duration();
    } catch (const std::exception&) {  // what the client catches when it reads the file
    }
    return 0;
}
