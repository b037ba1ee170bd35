#pragma once
// What the client may learn about the device it runs on.
#include <string>

namespace eng {

struct SystemInfo {
    /// 32 lowercase hexadecimal digits, made once per installation and kept in the settings store.
    static std::string deviceUniqueIdentifier();
    /// SetDeviceModel's text, else the "device_model" setting, else "Desktop (<system> <machine>)".
    static std::string deviceModel();
    /// Empty returns to the default.
    static void SetDeviceModel(std::string model);
    /// For example "Linux 6.1.0-18-amd64 x86_64".
    static std::string operatingSystem();
    static int processorCount();
    /// Megabytes of physical memory.
    static int systemMemorySize();

    /// The settings store's engine value that holds the identifier.
    static constexpr const char* kDeviceIdName = "device_unique_identifier";
};

}  // namespace eng
