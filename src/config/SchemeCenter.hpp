#pragma once
// The engine side's skill indexers, owned by the game core for the whole run.
#include "src/config/SkillScheme.hpp"
#include "src/config/SkillVocationScheme.hpp"

class SchemeCenter {
  public:
    SchemeCenter() = default;
    SchemeCenter(const SchemeCenter&) = delete;
    SchemeCenter& operator=(const SchemeCenter&) = delete;

    SkillScheme& GetSkillScheme() { return skill_; }
    const SkillScheme& GetSkillScheme() const { return skill_; }
    SkillVocationScheme& GetSkillVocationScheme() { return skill_vocation_scheme_; }
    const SkillVocationScheme& GetSkillVocationScheme() const { return skill_vocation_scheme_; }

    /// Loads the skill table only. Errors of the table itself propagate as config::TableError.
    bool Load();
    bool IsLoaded() const { return is_loaded; }

  private:
    SkillScheme skill_;
    SkillVocationScheme skill_vocation_scheme_;
    bool is_loaded = false;
};
