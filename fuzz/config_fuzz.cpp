// Feeds arbitrary bytes to the table decoders (through the indexers and by name through the
// schema pool) and to the CSV reader. Any input may be rejected with the documented errors; none
// may crash, hang or leak.
#include <google/protobuf/message.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/config/CreatureScheme.hpp"
#include "src/config/MonsterScheme.hpp"
#include "src/config/Schemas.hpp"
#include "src/config/SkillScheme.hpp"
#include "src/config/SkillVocationScheme.hpp"
#include "src/config/TableLog.hpp"
#include "src/config/TableSource.hpp"
#include "src/config/zen/CSVReader.hpp"

namespace {

// The scheme takes no bytes from its caller: Load gets them through the reader that the entry
// point has put into TableSource, so that reader must be set before this runs. The parameter
// itself is not read.
template <class Scheme>
void LoadScheme(const std::string& bytes) {
    Scheme scheme;
    try {
        if (scheme.Load()) {
            const auto* data = scheme.GetData();
            // The ids come from the decoded rows, so the lookups ask for keys the table really
            // holds, repeated ones included. The limit of 64 keeps a table with very many rows
            // from making one input slow.
            for (int i = 0; i < data->items_size() && i < 64; ++i) (void)scheme.GetItem(data->items(i).id());
        }
    } catch (const config::TableError&) {
    }
    (void)bytes;
}

// A name that the schema pool does not hold ends quietly, so a mistyped name in the switch below
// would test nothing and show no failure.
void DecodeBySchema(std::string_view name, std::string_view bytes) {
    const auto* type = config::FindSchemaMessage(name);
    if (!type) return;
    auto message = config::NewSchemaMessage(*type);
    if (message->ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
        (void)message->SerializeAsString();
}

void ReadCsv(std::span<const std::uint8_t> bytes, bool header, bool notes) {
    try {
        Zen::CSVReader reader(bytes);
        Zen::DataTable table = reader.CreateDataTable(header, notes);
        for (const Zen::DataRow& row : table.Rows)
            for (const Zen::Value& value : row.ItemArray) (void)Zen::ToText(value);
        // Looks a cell up by column as well as by position. Both checks are needed, since front()
        // and back() of an empty container are undefined.
        if (!table.Columns.empty() && !table.Rows.empty()) (void)table.Rows.back()[table.Columns.front()];
    } catch (const Zen::CSVError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        config::SetTableLogWriter([](eng::LogType, std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    // The first byte picks the target, the rest is the input.
    const std::uint8_t selector = data[0];
    // The reader below captures this string by reference, so it must outlive every load made in
    // the switch.
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    // Whatever table is asked for, the answer is the same input bytes.
    config::TableSource::SetReader(
        [&bytes](std::string_view) -> std::optional<std::string> { return bytes; });
    // The low three bits choose the target, and a remainder of 7 falls to the CSV reader. Bits 8
    // and 16 lie above them and stay free as its flags: 7 sets neither, 15 the header, 23 the
    // notes, 31 both.
    switch (selector % 8) {
        case 0:
            LoadScheme<SkillScheme>(bytes);
            break;
        case 1:
            LoadScheme<SkillVocationScheme>(bytes);
            break;
        case 2:
            LoadScheme<CreatureScheme>(bytes);
            break;
        case 3:
            LoadScheme<MonsterScheme>(bytes);
            break;
        case 4:
            DecodeBySchema("Misc.SkillKeyFrames", bytes);
            break;
        case 5:
            DecodeBySchema("Misc.NavigationMesh", bytes);
            break;
        case 6:
            DecodeBySchema("schemes.SkillAttackFrameMap", bytes);
            break;
        default:
            ReadCsv(std::span<const std::uint8_t>(data + 1, size - 1), (selector & 8) != 0,
                    (selector & 16) != 0);
            break;
    }
    // Takes the reader out before the string it refers to goes out of scope.
    config::TableSource::Reset();
    return 0;
}
