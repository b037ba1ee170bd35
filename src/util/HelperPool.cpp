// The model pool: spare instances of loaded models, reused by the resource manager and destroyed
// after fModelPoolInvalidTime seconds of unscaled time by a pass every 30 seconds.
#include "engine/core/Time.hpp"
#include "src/util/Helper.hpp"

std::map<std::string, std::deque<Helper::SModelPoolData>> Helper::m_modelPool;

namespace {
constexpr double kModelPoolPassInterval = 30;  // seconds of unscaled time between passes
}

bool Helper::AddToModelPool(eng::GameObject* obj, std::optional<std::string> filename) {
    if (!obj || !filename) return false;
    const auto endTime = static_cast<float>(eng::Time::unscaledTime + fModelPoolInvalidTime);
    m_modelPool[*filename].push_back({eng::Ref<eng::GameObject>(obj), *filename, endTime});
    return true;
}

eng::GameObject* Helper::GetModelPoolObj(std::string_view filename) {
    auto it = m_modelPool.find(std::string(filename));
    if (it == m_modelPool.end()) return nullptr;
    auto& list = it->second;
    // An instance destroyed while it waited is no spare: skip it rather than hand out nothing.
    while (!list.empty()) {
        eng::GameObject* obj = list.front().obj.Get();
        list.pop_front();
        if (obj && !obj->IsDestroyQueued()) return obj;
    }
    return nullptr;
}

void Helper::UpdateModelPoolObj() {
    const double now = eng::Time::unscaledTime;
    if (now < fNextUpdateModelPoolTime) return;
    fNextUpdateModelPoolTime = static_cast<float>(now + kModelPoolPassInterval);
    for (auto it = m_modelPool.begin(); it != m_modelPool.end();) {
        auto& list = it->second;
        int destroyed = 0;
        while (!list.empty() && destroyed < kModelPoolPassLimit && now > list.front().endTime) {
            if (eng::GameObject* obj = list.front().obj.Get()) eng::GameObject::Destroy(obj);
            list.pop_front();
            ++destroyed;
        }
        it = list.empty() ? m_modelPool.erase(it) : std::next(it);
    }
}

void Helper::ClearModelPoolObj() {
    for (auto& [name, list] : m_modelPool)
        for (auto& entry : list)
            if (eng::GameObject* obj = entry.obj.Get()) eng::GameObject::Destroy(obj);
    m_modelPool.clear();
}
