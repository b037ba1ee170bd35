/*
 * Forwards entries to the engine log by kind and drops the kinds it has no case for.
 */
#include "src/logging/LogControlTrace.hpp"

#include "engine/core/Log.hpp"
#include "src/logging/LogCenter.hpp"

void LogControlTrace::AddLog(const LogTraceNode& node) {
    // After Create, an entry forwarded below comes back through the listener and stops here.
    if (LogCenter::InEngineLogDelivery()) return;
    switch (node.type) {
        case 0:
            eng::Debug::LogError(node.msg);
            break;
        case 2:
            eng::Debug::LogWarning(node.msg);
            break;
        case 3:
            eng::Debug::Log(node.msg);
            break;
        default:
            break;
    }
}
