// Table sources (JSON rows and CSV) compiled into table files, as the table tool does for the
// demo's tables. The first byte picks the table type and the format.
#include <string_view>

#include "FuzzSupport.hpp"
#include "src/config/TableCompiler.hpp"
#include "src/config/TableLog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        config::SetTableLogWriter([](eng::LogType, std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const std::uint8_t pick = data[0];
    config::TableSourceFile source;
    source.name = "fuzz";
    source.format = (pick & 0x80) ? config::TableSourceFormat::Csv : config::TableSourceFormat::Json;
    source.bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        (void)config::CompileTable(fuzz::kDemoTables[(pick & 0x7f) % fuzz::kDemoTables.size()],
                                   std::span(&source, 1));
    } catch (const std::exception&) {  // what the tool reports as a bad source
    }
    return 0;
}
