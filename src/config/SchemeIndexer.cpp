/*
 * Loads a protobuf table into an arena and maps each row's ID to its position in the table. Load
 * reads the bytes, decodes them, builds the index and only then publishes the table through data_,
 * which GetItem tests before it looks anything up. The constructors at the end tie each scheme to
 * its file name and completion line.
 */
#include "src/config/SchemeIndexer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "src/config/CreatureScheme.hpp"
#include "src/config/MonsterScheme.hpp"
#include "src/config/SkillScheme.hpp"
#include "src/config/SkillVocationScheme.hpp"
#include "src/config/TableLog.hpp"
#include "src/config/TableSource.hpp"

google::protobuf::ArenaOptions config::TableArenaOptions(std::size_t fileBytes) {
    constexpr std::size_t kAlign = 8;
    // A file of 1000 bytes asks for 2000 and gets the minimum of 4096; one of 5001 bytes asks for
    // 10002, which the next step rounds up to 10008. The upper limit is 64 MiB.
    std::size_t size = std::clamp<std::size_t>(fileBytes * 2, 4096, std::size_t{64} << 20);
    google::protobuf::ArenaOptions options;
    options.start_block_size = (size + kAlign - 1) / kAlign * kAlign;
    options.max_block_size = std::size_t{8} << 20;
    return options;
}

template <class Table>
bool SchemeIndexer<Table>::Load() {
    if (data_) return true;
    std::optional<std::string> bytes = config::TableSource::Read(file_name_);
    if (!bytes) throw config::TableError(fmt::format("table \"{}\" not found", file_name_));

    // The arena and table stay in locals until decoding has succeeded, so a throw leaves data_
    // null and a later Load starts over.
    auto arena = std::make_unique<google::protobuf::Arena>(config::TableArenaOptions(bytes->size()));
    Table* table = google::protobuf::Arena::CreateMessage<Table>(arena.get());
    config::DecodeTableBytes(file_name_, *bytes, *table);
    // The raw bytes are no longer needed, so they are freed before the index takes its memory.
    bytes.reset();

    id_index_map_.clear();
    id_index_map_.reserve(static_cast<std::size_t>(table->items_size()));
    for (int i = 0; i < table->items_size(); ++i)
        id_index_map_[table->items(i).id()] = i;  // a later row with the same ID wins
    arena_ = std::move(arena);
    data_ = table;

    config::WriteTableLog(eng::LogType::Warning, completion_line_);
    return true;
}

template <class Table>
const typename SchemeIndexer<Table>::Item* SchemeIndexer<Table>::GetItem(std::int32_t id) const {
    if (!data_) return nullptr;
    auto found = id_index_map_.find(id);
    if (found == id_index_map_.end()) return nullptr;
    return &data_->items(found->second);
}

// The template bodies exist only in this file, so a new table type needs its own line here or it
// will not link.
template class SchemeIndexer<schemes::Skill>;
template class SchemeIndexer<schemes::SkillVocation>;
template class SchemeIndexer<schemes::Creature>;
template class SchemeIndexer<schemes::Monster>;

SkillScheme::SkillScheme() : SchemeIndexer("skill", "Skill.pb加载完毕") {}
SkillVocationScheme::SkillVocationScheme() : SchemeIndexer("SkillVocation", "SkillVocation.pb加载完毕") {}
CreatureScheme::CreatureScheme() : SchemeIndexer("Creature", "Creature.pb加载完毕") {}
MonsterScheme::MonsterScheme() : SchemeIndexer("Monster", "Monster.pb加载完毕") {}
