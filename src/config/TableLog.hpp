#pragma once
// Where the configuration code writes its lines. The log centre takes this over once it exists;
// until then (and in tests that do not care) lines go to the engine log.
#include <functional>
#include <string_view>

#include "engine/core/Log.hpp"

namespace config {

using TableLogWriter = std::function<void(eng::LogType type, std::string_view message)>;

/// Replaces the writer; an empty function restores the engine log.
void SetTableLogWriter(TableLogWriter writer);

void WriteTableLog(eng::LogType type, std::string_view message);

}  // namespace config
