/*
 * Enters the map editor's component classes in the type registry by name, once the UI toolkit's
 * own types have been requested.
 */
#include "src/editor/EditorTypes.hpp"

#include "engine/core/TypeRegistry.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/editor/HeroSelect.hpp"
#include "src/editor/UISelectOnPlace.hpp"

void RegisterEditorTypes() {
    eng::RegisterUIToolkitTypes();
    auto& registry = eng::TypeRegistry::Instance();
    // This one name stands for the whole group: if it is found, the rest is taken as registered
    // and a repeated call adds nothing.
    if (registry.Find("UISelectOnPlace")) return;
    registry.Register<UIMapEditor>("UIMapEditor");
    registry.Register<UIMapEditorProxy>("UIMapEditorProxy");
    registry.Register<UITriggerOnPlace>("UITriggerOnPlace");
    registry.Register<UITriggerOverview>("UITriggerOverview");
    registry.Register<UITriggerOverviewItem>("UITriggerOverviewItem");
    registry.Register<UIPuppetOnPlace>("UIPuppetOnPlace");
    registry.Register<TriggerOnPlace>("TriggerOnPlace");
    registry.Register<PuppetOnPlace>("PuppetOnPlace");
    registry.Register<UISelectOnPlace>("UISelectOnPlace");
    registry.Register<HeroSelect>("HeroSelect");
}
