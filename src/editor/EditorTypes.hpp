#pragma once
// The map editor's component types. Most only carry a name: scenes and templates may hold them,
// but the placing and reviewing behind them is not part of the client.
#include "engine/core/Component.hpp"

#define VOR_NAMED_COMPONENT(Name)                                       \
    class Name : public eng::Behaviour {                                \
      public:                                                           \
        std::string_view GetKindName() const override { return #Name; } \
    }

VOR_NAMED_COMPONENT(UIMapEditor);
VOR_NAMED_COMPONENT(UIMapEditorProxy);
VOR_NAMED_COMPONENT(UITriggerOnPlace);
VOR_NAMED_COMPONENT(UITriggerOverview);
VOR_NAMED_COMPONENT(UITriggerOverviewItem);
VOR_NAMED_COMPONENT(UIPuppetOnPlace);
VOR_NAMED_COMPONENT(TriggerOnPlace);
VOR_NAMED_COMPONENT(PuppetOnPlace);

#undef VOR_NAMED_COMPONENT

/// Registers every editor type by name. Idempotent.
void RegisterEditorTypes();
