#pragma once
// Small helpers shared by the fuzz targets.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Log.hpp"

namespace fuzz {

/// The root types of the demo's tables, in the order of its table list; a first input byte
/// below their count picks one (the seeds use this).
inline constexpr std::array<const char*, 12> kDemoTables = {
    "schemes.Skill",          "schemes.SkillVocation", "schemes.Creature",     "schemes.Monster",
    "Misc.AnimationEventSet", "Misc.SkillKeyFrames",   "schemes.DownloadPack", "schemes.ConstValue",
    "schemes.LoadingTips",    "schemes.GameScene",     "schemes.Sound",        "schemes.SkillAttackFrameMap"};

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The engine's log stays quiet: every input may be refused with a logged reason.
inline void Quiet() {
    static const bool done = [] {
        eng::Debug::SetConsoleEnabled(false);
        return true;
    }();
    (void)done;
}

/// A file of this process that holds the input, for parsers that read files.
inline std::filesystem::path WriteInput(std::string_view bytes, std::string_view suffix) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("vorfuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::filesystem::path file = dir / ("input" + std::string(suffix));
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    return file;
}

}  // namespace fuzz
