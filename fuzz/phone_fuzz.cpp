// The phone stand-in's file: answers and messages per method.
#include <nlohmann/json.hpp>

#include "FuzzSupport.hpp"
#include "engine/device/PhoneStandIn.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    try {
        auto phone = eng::PhoneStandIn::FromJson(nlohmann::json::parse(fuzz::Text(data, size)));
        (void)phone->StartMessages();
        for (const char* method : {"getDeviceId", "login", "pay", ""}) {
            try {
                (void)phone->Call(method, {});
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {  // what the client catches when it reads the file
    }
    return 0;
}
