#include "engine/device/ErrorOverlay.hpp"

#include <mutex>

namespace eng {

namespace {
// Errors may be logged on any thread; the frame reads on the main thread.
std::mutex mutex;
std::optional<ErrorOverlay::Shown>& Slot() {
    static std::optional<ErrorOverlay::Shown> shown;
    return shown;
}
}  // namespace

void ErrorOverlay::Show(Shown shown) {
    // More than a screen holds is cut here, so that a huge message is not copied every frame.
    constexpr std::size_t kMessageBytes = 4000, kLevels = 60;
    if (shown.message.size() > kMessageBytes) {
        std::size_t cut = kMessageBytes;
        while (cut > 0 && (static_cast<unsigned char>(shown.message[cut]) & 0xC0) == 0x80) --cut;
        shown.message.resize(cut);
        shown.message += "...";
    }
    if (shown.traceback.size() > kLevels) {
        shown.traceback.resize(kLevels);
        shown.traceback.push_back("...");
    }
    std::lock_guard lock(mutex);
    auto& slot = Slot();
    shown.count = slot ? slot->count + 1 : 1;
    slot = std::move(shown);
}

bool ErrorOverlay::Dismiss() {
    std::lock_guard lock(mutex);
    const bool was = Slot().has_value();
    Slot().reset();
    return was;
}

std::optional<ErrorOverlay::Shown> ErrorOverlay::Current() {
    std::lock_guard lock(mutex);
    return Slot();
}

void ErrorOverlay::Reset() {
    Dismiss();
}

}  // namespace eng
