#pragma once
// A skill table of 20,000 rows (about 2 MB), the size of a large table a game ships: the same
// bytes for every benchmark that reads tables.
#include <fmt/format.h>

#include <string>

#include "config/tables/Skill.pb.h"

namespace bench {

inline constexpr int kSkillRows = 20000;

inline const std::string& SkillTableBytes() {
    static const std::string bytes = [] {
        schemes::Skill table;
        for (int i = 0; i < kSkillRows; ++i) {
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
    return bytes;
}

}  // namespace bench
