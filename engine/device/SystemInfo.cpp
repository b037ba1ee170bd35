#include "engine/device/SystemInfo.hpp"

#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>

#include "engine/core/Digest.hpp"
#include "engine/core/Settings.hpp"
#include "engine/storage/Prefs.hpp"

namespace eng {
namespace {

// Guards modelOverride, which is read and set under this lock.
std::mutex modelMutex;
std::string modelOverride;

std::string MakeIdentifier() {
    std::uint8_t bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof bytes) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
    }
    return HexEncode(std::span<const std::uint8_t>(bytes));
}

bool IsIdentifier(const std::string& id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::string SystemInfo::deviceUniqueIdentifier() {
    // Read each time: the store may have been reopened on another file (tests, a new data folder).
    static std::mutex makeMutex;
    // Held over read, check and write, so two threads on first use cannot each make an identifier
    // and return different ones.
    std::lock_guard lock(makeMutex);
    std::string id = Prefs::GetEngineValue(kDeviceIdName);
    if (!IsIdentifier(id)) {
        id = MakeIdentifier();
        Prefs::SetEngineValue(kDeviceIdName, id);
    }
    return id;
}

std::string SystemInfo::deviceModel() {
    {
        // The lock covers only the override and is released before the settings are read.
        std::lock_guard lock(modelMutex);
        if (!modelOverride.empty()) return modelOverride;
    }
    std::string configured = Settings::Instance().GetString("device_model");
    if (!configured.empty()) return configured;
    utsname name{};
    if (uname(&name) != 0) return "Desktop";
    return std::string("Desktop (") + name.sysname + " " + name.machine + ")";
}

void SystemInfo::SetDeviceModel(std::string model) {
    std::lock_guard lock(modelMutex);
    modelOverride = std::move(model);
}

std::string SystemInfo::operatingSystem() {
    utsname name{};
    if (uname(&name) != 0) return "Unknown";
    return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

int SystemInfo::processorCount() {
    // The standard allows 0 here when the count is unknown; callers get at least 1.
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

int SystemInfo::systemMemorySize() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // Multiplied in 64 bits before dividing: 4194304 pages of 4096 bytes give 16384.
    return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
}

}  // namespace eng
