#pragma once
// Component types by name: a factory, serialised fields (read from JSON in templates and scenes)
// and the message handlers that SendMessage reaches.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Message.hpp"

namespace eng {

class Component;
class GameObject;

/// Reads one serialised field from JSON into a component. Fields made by FieldOf (and the other
/// helpers) also know their JSON shape and can read the value back, which the field reference
/// and the scene panel show; a reader written by hand knows neither.
struct FieldReader {
    std::function<void(Component&, const nlohmann::json&)> read;
    std::string shape;  // "number", "string", "[x, y, z]", ...; empty: unknown
    std::function<nlohmann::json(const Component&)> value;  // empty: cannot be read back

    FieldReader() = default;
    template <class F>
    requires std::is_invocable_v<const F&, Component&, const nlohmann::json&> FieldReader(F f)
        : read(std::move(f)) {}
    void operator()(Component& c, const nlohmann::json& j) const { read(c, j); }
    explicit operator bool() const { return static_cast<bool>(read); }
};

struct TypeInfo {
    using Factory = std::function<std::unique_ptr<Component>()>;
    using FieldReader = eng::FieldReader;
    using MessageHandler = std::function<void(Component&, const MessageArg&)>;

    std::string name;
    const TypeInfo* base = nullptr;
    Factory factory;              // empty for abstract kinds and kinds scripts may not add
    bool singleInstance = false;  // at most one per game object (Transform)
    std::unordered_map<std::string, FieldReader> fields;
    std::unordered_map<std::string, MessageHandler> messages;

    bool IsA(std::string_view typeName) const;
    const MessageHandler* FindMessage(std::string_view message) const;
    const FieldReader* FindField(std::string_view field) const;
};

class TypeRegistry {
  public:
    static TypeRegistry& Instance();

    /// Registers T under name, deriving from an already registered base ("Component", "Behaviour").
    template <class T>
    TypeInfo& Register(std::string name, std::string_view baseName = "Behaviour") {
        TypeInfo& info = Add(std::type_index(typeid(T)), std::move(name), baseName);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.factory = [] { return std::unique_ptr<Component>(new T()); };
        return info;
    }
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    /// The names of the types a template may add (those with a factory), sorted.
    std::vector<std::string_view> AddableNames() const;
    /// Every registered type, by name.
    std::vector<const TypeInfo*> All() const;
    template <class T>
    const TypeInfo* Find() const {
        return Find(std::type_index(typeid(T)));
    }

  private:
    TypeRegistry();
    TypeInfo& Add(std::type_index type, std::string name, std::string_view baseName);
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::unique_ptr<TypeInfo>, NameHash, std::equal_to<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

/// The JSON shape of a field of type V, as the field reference writes it.
template <class V>
std::string FieldShape();

/// Field and message helpers: info.fields["speed"] = FieldOf(&Mover::speed);
template <class T, class V>
TypeInfo::FieldReader FieldOf(V T::*member);
template <class T, class V>
TypeInfo::MessageHandler MessageOf(void (T::*method)(V));
template <class T>
TypeInfo::MessageHandler MessageOf(void (T::*method)());

}  // namespace eng

#include "engine/core/TypeRegistry.inl"
