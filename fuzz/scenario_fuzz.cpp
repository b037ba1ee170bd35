// The development game server's scenario.
#include <nlohmann/json.hpp>

#include "FuzzSupport.hpp"
#include "tools/vordev/game/GameServer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    try {
        const auto scenario = vordev::GameScenario::FromJson(nlohmann::json::parse(fuzz::Text(data, size)));
        (void)scenario.events.size();
    } catch (const std::exception&) {  // what the server catches when it reads the file
    }
    return 0;
}
