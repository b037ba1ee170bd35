/*
 * Sends each log line to one process-wide replaceable writer, or to the engine log while that
 * writer is empty.
 */
#include "src/config/TableLog.hpp"

#include <mutex>
#include <utility>

namespace config {
namespace {

std::mutex& WriterLock() {
    static std::mutex lock;
    return lock;
}

TableLogWriter& Writer() {
    static TableLogWriter writer;
    return writer;
}

}  // namespace

void SetTableLogWriter(TableLogWriter writer) {
    std::lock_guard<std::mutex> guard(WriterLock());
    Writer() = std::move(writer);
}

void WriteTableLog(eng::LogType type, std::string_view message) {
    // The copy is called after the lock is released, so a writer may itself log or replace the
    // writer without deadlocking.
    TableLogWriter writer;
    {
        std::lock_guard<std::mutex> guard(WriterLock());
        writer = Writer();
    }
    if (writer)
        writer(type, message);
    else
        eng::Debug::Write(type, message);
}

}  // namespace config
