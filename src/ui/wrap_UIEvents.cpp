#include "engine/assets/Asset.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/EventDelegate.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIToolkitHelpers.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/ui/UIBindings.hpp"
#include "src/ui/UIToolkitBind.hpp"

namespace ui_wraps {
namespace {

using namespace script;
using Handle = eng::EventDelegateList::Handle;

eng::GameObject* Pressed() {
    return eng::UICamera::pressedObject();
}
int GetEventType() {
    return static_cast<int>(eng::UICamera::eventType);
}
void SetEventType(int t) {
    if (t >= 0 && t <= 3) eng::UICamera::eventType = static_cast<eng::UICamera::EventType>(t);
}

int Count(const Handle& h) {
    return static_cast<int>(h.items().size());
}
void Clear(const Handle& h) {
    h.items().clear();
}

eng::EventDelegate MakeDelegate(std::function<void()> f) {
    return eng::EventDelegate{std::move(f), false};
}
// Answers the script's own delegate (argument 2), not a pointer to it.
bind::Pushed AddDelegate(lua_State* L, const Handle& h, eng::EventDelegate& d) {
    h.items().push_back(d);
    lua_pushvalue(L, 2);
    return {1};
}
eng::EventDelegate AddFunction(const Handle& h, std::function<void()> f) {
    h.items().push_back({f, false});
    return eng::EventDelegate{std::move(f), false};
}
eng::EventDelegate AddFunctionOnce(const Handle& h, std::function<void()> f, bool oneShot) {
    h.items().push_back({f, oneShot});
    return eng::EventDelegate{std::move(f), oneShot};
}
void SetDelegate(const Handle& h, eng::EventDelegate& d) {
    h.items() = {d};
}
void SetFunction(const Handle& h, std::function<void()> f) {
    h.items() = {{std::move(f), false}};
}
void Execute(const Handle& h) {
    h.Execute();
}
void ExecuteOne(const eng::EventDelegate& d) {
    d.Execute();
}
bool IsValid(const Handle& h) {
    for (const auto& d : h.items())
        if (d.callback) return true;
    return false;
}

// Removes the entries whose script function is the given one (or the given delegate's).
int Remove(lua_State* L) {
    bind::StackGuard guard(L);
    const Handle& h = bind::Stack<Handle>::Get(L, 1);
    if (lua_gettop(L) != 2) bind::ThrowArgCount(L, 2, false);
    if (bind::Stack<eng::EventDelegate>::Is(L, 2)) {
        bind::Stack<std::function<void()>>::Push(L, bind::Stack<eng::EventDelegate>::Get(L, 2).callback);
        lua_replace(L, 2);
    }
    bool removed = false;
    auto& items = h.items();
    for (auto it = items.begin(); it != items.end();) {
        bind::Stack<std::function<void()>>::Push(L, it->callback);
        const bool same = lua_rawequal(L, -1, 2) != 0;
        lua_pop(L, 1);
        if (same) {
            it = items.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    lua_pushboolean(L, removed);
    return guard.Return(1);
}

// The box crosses as a table of its centre, size, min and max.
bind::Pushed PushBounds(lua_State* L, const eng::Bounds& b) {
    lua_createtable(L, 0, 4);
    const std::pair<const char*, eng::Vector3> parts[] = {
        {"center", b.center}, {"size", b.size()}, {"min", b.min()}, {"max", b.max()}};
    for (const auto& [name, v] : parts) {
        bind::Stack<eng::Vector3>::Push(L, v);
        lua_setfield(L, -2, name);
    }
    return {1};
}
bind::Pushed RelativeBounds(lua_State* L, eng::Transform* relativeTo, eng::Transform* content) {
    return PushBounds(L, eng::NGUIMath::CalculateRelativeWidgetBounds(relativeTo, content));
}
bind::Pushed OwnBounds(lua_State* L, eng::Transform* content) {
    return PushBounds(L, eng::NGUIMath::CalculateRelativeWidgetBounds(content));
}
std::string EncodeColor(eng::Color c) {
    return eng::NGUIText::EncodeColor(c);
}
std::string EncodeText(const std::string& text, eng::Color c) {
    return eng::NGUIText::EncodeColor(text, c);
}

}  // namespace

void RegisterUIEvents(lua_State* L) {
    bind::Class<eng::MouseOrTouch>(L, "MouseOrTouch")
        .Field<&eng::MouseOrTouch::pos>("pos")
        .Field<&eng::MouseOrTouch::delta>("delta")
        .Field<&eng::MouseOrTouch::totalDelta>("totalDelta")
        .Field<&eng::MouseOrTouch::pressed>("pressed")
        .Field<&eng::MouseOrTouch::current>("current")
        .Field<&eng::MouseOrTouch::dragStarted>("dragStarted");
    bind::Class<eng::UICamera>(L, "UICamera")
        .Enum("EventType", {{"World_3D", 0}, {"UI_3D", 1}, {"World_2D", 2}, {"UI_2D", 3}})
        .StaticProperty<&GetEventType, &SetEventType>("eventType")
        .StaticField<&eng::UICamera::doubleClickTime>("doubleClickTime")
        .StaticField<&eng::UICamera::tooltipDelay>("tooltipDelay")
        .StaticField<&eng::UICamera::lastTouchPosition>("lastTouchPosition")
        .StaticField<&eng::UICamera::lastWorldPosition>("lastWorldPosition")
        .StaticField<&eng::UICamera::currentTouchID>("currentTouchID")
        .StaticReadOnly<&eng::UICamera::currentTouch>("currentTouch")
        .StaticReadOnly<&eng::UICamera::touchCount>("touchCount")
        .StaticReadOnly<&eng::UICamera::selectedObject>("selectedObject")
        .StaticReadOnly<&eng::UICamera::hoveredObject>("hoveredObject")
        .StaticReadOnly<&eng::UICamera::isDragging>("isDragging")
        .Static<&eng::UICamera::GetTouch>("GetTouch")
        .Static<&eng::UICamera::Raycast>("Raycast")
        .Static<&Pressed>("pressedObject");
    bind::Class<eng::UIEventListener, eng::Behaviour>(L, "UIEventListener")
        .Static<&eng::UIEventListener::Get>("Get")
        .Field<&eng::UIEventListener::parameter>("parameter")
        .Field<&eng::UIEventListener::onSubmit>("onSubmit")
        .Field<&eng::UIEventListener::onClick>("onClick")
        .Field<&eng::UIEventListener::onDoubleClick>("onDoubleClick")
        .Field<&eng::UIEventListener::onHover>("onHover")
        .Field<&eng::UIEventListener::onPress>("onPress")
        .Field<&eng::UIEventListener::onSelect>("onSelect")
        .Field<&eng::UIEventListener::onScroll>("onScroll")
        .Field<&eng::UIEventListener::onDragStart>("onDragStart")
        .Field<&eng::UIEventListener::onDrag>("onDrag")
        .Field<&eng::UIEventListener::onDragOver>("onDragOver")
        .Field<&eng::UIEventListener::onDragOut>("onDragOut")
        .Field<&eng::UIEventListener::onDragEnd>("onDragEnd")
        .Field<&eng::UIEventListener::onDrop>("onDrop")
        .Field<&eng::UIEventListener::onKey>("onKey")
        .Field<&eng::UIEventListener::onTooltip>("onTooltip");
    bind::Class<Handle>(L, "EventDelegateList").ReadOnly<&Count>("Count").Method<&Clear>("Clear");
    auto delegate = bind::Class<eng::EventDelegate>(L, "EventDelegate");
    delegate.Static<&MakeDelegate>("New")
        .Field<&eng::EventDelegate::oneShot>("oneShot")
        .Static<&AddDelegate, &AddFunction, &AddFunctionOnce>("Add")
        .Static<&SetDelegate, &SetFunction>("Set")
        .Raw("Remove", &bind::Thunk<&Remove>)
        .Static<&Execute, &ExecuteOne>("Execute")
        .Static<&IsValid>("IsValid");
    delegate.Doc("Add", bind::MemberDoc::Kind::Function).overloads[0].result =
        &bind::TypeName<eng::EventDelegate>;
    bind::Class<eng::NGUIMath>(L, "NGUIMath")
        .Static<&OwnBounds, &RelativeBounds>("CalculateRelativeWidgetBounds")
        .Static<&eng::NGUIMath::RepeatIndex>("RepeatIndex")
        .Static<&eng::NGUIMath::HexToColor>("HexToColor")
        .Static<&eng::NGUIMath::ColorToHex>("ColorToHex");
    bind::Class<eng::NGUIText>(L, "NGUIText")
        .Static<&eng::NGUIText::StripSymbols>("StripSymbols")
        .Static<&EncodeColor, &EncodeText>("EncodeColor")
        .Static<&eng::NGUIText::CharacterCount>("CharacterCount");
    bind::Class<eng::NGUITools>(L, "NGUITools")
        .Static<static_cast<eng::GameObject* (*)(eng::GameObject*, const eng::PrefabAsset&)>(
                    &eng::NGUITools::AddChild),
                static_cast<eng::GameObject* (*)(eng::GameObject*)>(&eng::NGUITools::AddChild)>("AddChild")
        .Static<&eng::NGUITools::SetActive>("SetActive")
        .Static<&eng::NGUITools::GetActive>("GetActive")
        .Static<&eng::NGUITools::Destroy>("Destroy")
        .Static<&eng::NGUITools::DestroyChildren>("DestroyChildren")
        .Static<&eng::NGUITools::CalculateNextDepth>("CalculateNextDepth")
        .Static<&eng::NGUITools::AdjustDepth>("AdjustDepth")
        .Static<&eng::NGUITools::SetLayer>("SetLayer");
}

}  // namespace ui_wraps
