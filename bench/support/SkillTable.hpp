#pragma once
// A skill table of 20,000 rows (about 2 MB), the size of a large table a game ships: the same
// bytes for every benchmark that reads tables.
#include <fmt/format.h>
#include <google/protobuf/arena.h>

#include <map>
#include <string>

#include "config/tables/Skill.pb.h"

namespace bench {

inline constexpr int kSkillRows = 20000;

/// The table's bytes with `rows` rows (made once per size).
inline const std::string& SkillTableBytes(int rows = kSkillRows) {
    static std::map<int, std::string> made;
    if (auto it = made.find(rows); it != made.end()) return it->second;
    const std::string bytes = [rows] {
        schemes::Skill table;
        for (int i = 0; i < rows; ++i) {
            schemes::Skill::Item* row = table.add_items();
            row->set_id(100000 + i * 7);
            row->set_type(i % 5);
            row->set_name(fmt::format("Skill {}", i));
            row->set_tips(fmt::format("Deals heavy damage to enemies in front (rank {}).", i % 10));
            row->set_icon(fmt::format("icon_skill_{}", i % 300));
            row->set_attackanimation(fmt::format("pg{}", i % 3 + 1));
            row->set_behitanimation("behit");
            row->set_attackeffect(fmt::format("effect/skill/skill_{}", i % 500));
            row->set_attackeffectbone("root");
            row->set_behiteffect("effect/hit/hit01");
            row->set_hitsound("hit01");
            row->set_casteffecttype(i % 2);
            row->set_casteffectdelay(0.1f * static_cast<float>(i % 4));
            row->set_damageparameter1(2);
            row->set_damageparameter2(2.5f);
            row->set_damageparameter3(3.0f);
            row->set_damageparameter4(1);
            row->set_damagedistance(4.0f);
            row->set_cooldownid(i % 40);
            row->set_skillstyle(i % 9 + 1);
            row->set_buff1(i % 13);
            row->set_buffprobability1(50);
            row->set_attackpoint(100 + i % 50);
            row->set_attackpercentage(120);
            row->set_stopbyrun(i % 2 == 0);
            row->set_canmove(i % 3 == 0);
            row->set_needfury(i % 100);
        }
        return table.SerializeAsString();
    }();
    return made.emplace(rows, bytes).first->second;
}

/// What a C++ program would do to read the table fast: libprotobuf's generated parser into an
/// arena (no allocation per row), the arena freed at the end as a load would. The rows read.
inline int ArenaParse(const std::string& bytes) {
    google::protobuf::Arena arena;
    auto* table = google::protobuf::Arena::CreateMessage<schemes::Skill>(&arena);
    if (!table->ParseFromString(bytes)) return -1;
    return table->items_size();
}

}  // namespace bench
