#pragma once
// A clean world for effect tests: the effect types registered, the helper's settings at their
// start values, the effect pools made on request, and a small effect template.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/pool/Pool.hpp"
#include "src/effects/EffectTypes.hpp"
#include "src/script/LuaManager.hpp"
#include "src/util/Helper.hpp"
#include "src/util/HelperBindings.hpp"
#include "support/TestWorld.hpp"

namespace test {

class EffectTest : public ::testing::Test {
  protected:
    EffectTest() {
        RegisterEffectTypes();
        AddHelperBindings();  // the effect bindings name Helper's kinds
        LuaManager::AddRegistrar(&RegisterEffectBindings);
        Helper::ResetFields();
        Helper::ResetSceneServices();
    }
    ~EffectTest() override {
        eng::PoolManager::DestroyAll();
        Helper::ResetFields();
        Helper::ResetSceneServices();
    }

    void MakePools() {
        skillfx = eng::PoolManager::Create("skillfx");
        fx = eng::PoolManager::Create("fx");
    }

    /// An effect: a controller and a particle system that lives `duration` + `particleLife`
    /// seconds, quality levels FD_01..FD_03 under its first child, and a trail.
    static nlohmann::json EffectTemplate(float lifeTime = 0, float duration = 1, float particleLife = 0.5f) {
        return {
            {"name", "fx_hit"},
            {"components",
             {{{"type", "ParticleSystemControler"}, {"lifeTime", lifeTime}},
              {{"type", "ParticleSystem"},
               {"loop", false},
               {"duration", duration},
               {"startLifetime", particleLife},
               {"startSize", 2},
               {"shape", {{"shapeType", "Box"}, {"box", {1, 2, 3}}}}}}},
            {"children",
             {{{"name", "levels"},
               {"children", {{{"name", "FD_01"}}, {{"name", "FD_02"}}, {{"name", "FD_03"}}}}},
              {{"name", "trail"},
               {"components", {{{"type", "TrailRenderer"}, {"startWidth", 1}, {"endWidth", 0.5}}}}}}},
        };
    }

    TestWorld world{0.1};
    eng::Pool* skillfx = nullptr;
    eng::Pool* fx = nullptr;
};

}  // namespace test
