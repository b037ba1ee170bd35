/*
 * Loads the skill indexer and flags success, which a throwing load leaves unset.
 */
#include "src/config/SchemeCenter.hpp"

#include "src/config/TableLog.hpp"

bool SchemeCenter::Load() {
    if (skill_.Load()) {
        is_loaded = true;
        return true;
    }
    config::WriteTableLog(eng::LogType::Error, "skill_.Load() Failed!");
    return false;
}
