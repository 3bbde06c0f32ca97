#pragma once
// Models are data: each one is a table of field descriptors (key, value
// kind, whether required, where the member lives), and one generic reader
// (model_reader.hpp) reads every model from these tables.
//
//   inline constexpr json::FieldDescriptor project_fields[] = {
//       json::field<&ProjectModel::fid>("fid"), ...};
//   inline constexpr json::ModelDescriptor project_model_descriptor =
//       json::describe_model<ProjectModel>("struct ProjectModel", project_fields);
//
// The value kind and whether the field is required follow from the member's
// type: std::optional<...> members are optional, everything else required.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/reader.hpp"

namespace quorvan::json {

enum class FieldKind : std::uint8_t {
    Text,               // std::string
    OptionalText,       // std::optional<std::string>
    Int32,              // std::int32_t
    OptionalInt32,      // std::optional<std::int32_t>
    Boolean,            // bool
    TextList,           // std::vector<std::string>
    Model,              // a nested model held by value
    ModelList,          // std::vector<Model>
    OptionalModelList,  // std::optional<std::vector<Model>>
    Enum,               // a status enum (enum class with std::uint8_t underneath)
    Custom,             // read by a function of its own
};

// A unit enum: its variants' wire names in declared order; the variant with
// wire name i has the value i.
struct EnumDescriptor {
    const std::string_view* wire_names;
    std::size_t count;
};

struct ModelDescriptor;

// Reads one field value at the reader's position into `field`.
using CustomFieldReader = bool (*)(Reader& reader, void* field);

struct FieldDescriptor {
    std::string_view key;
    FieldKind kind;
    bool required;
    void* (*locate)(void* object);
    const ModelDescriptor* model = nullptr;       // Model, ModelList, OptionalModelList
    const EnumDescriptor* enumeration = nullptr;  // Enum
    CustomFieldReader custom = nullptr;           // Custom
};

struct ModelDescriptor {
    // "struct BidModel"; a positional form of the wrong length expects
    // "struct BidModel with 13 elements", counted from `field_count`.
    std::string_view expected;
    const FieldDescriptor* fields;
    std::size_t field_count;
    // Appends a default model to a std::vector of it and returns the element
    // (emplace_counted); null past the reader's budget.
    void* (*emplace_back)(void* vector, Reader& reader);
    // Engages a std::optional<std::vector<model>> and returns the vector.
    void* (*emplace_optional_list)(void* optional);
};

namespace detail {

template <class>
struct MemberTraits;
template <class C, class M>
struct MemberTraits<M C::*> {
    using Object = C;
    using Type = M;
};

template <auto Member>
void* locate_member(void* object) {
    using Traits = MemberTraits<decltype(Member)>;
    return &(static_cast<typename Traits::Object*>(object)->*Member);
}

template <class T>
void* emplace_back_into(void* vector, Reader& reader) {
    return emplace_counted(reader, *static_cast<std::vector<T>*>(vector));
}

template <class T>
void* emplace_optional_list(void* optional) {
    auto& target = *static_cast<std::optional<std::vector<T>>*>(optional);
    target.emplace();
    return &*target;
}

template <class T>
inline constexpr bool is_vector = false;
template <class T>
inline constexpr bool is_vector<std::vector<T>> = true;
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

}  // namespace detail

// Text, integer, boolean and list-of-text fields.
template <auto Member>
constexpr FieldDescriptor field(std::string_view key) {
    using M = typename detail::MemberTraits<decltype(Member)>::Type;
    FieldKind kind{};
    if constexpr (std::is_same_v<M, std::string>)
        kind = FieldKind::Text;
    else if constexpr (std::is_same_v<M, std::optional<std::string>>)
        kind = FieldKind::OptionalText;
    else if constexpr (std::is_same_v<M, std::int32_t>)
        kind = FieldKind::Int32;
    else if constexpr (std::is_same_v<M, std::optional<std::int32_t>>)
        kind = FieldKind::OptionalInt32;
    else if constexpr (std::is_same_v<M, bool>)
        kind = FieldKind::Boolean;
    else if constexpr (std::is_same_v<M, std::vector<std::string>>)
        kind = FieldKind::TextList;
    else
        static_assert(sizeof(M) == 0, "this member type needs a descriptor argument");
    return FieldDescriptor{key, kind, !detail::is_optional<M>, &detail::locate_member<Member>};
}

// Nested model, list of models, optional list of models.
template <auto Member>
constexpr FieldDescriptor field(std::string_view key, const ModelDescriptor* model) {
    using M = typename detail::MemberTraits<decltype(Member)>::Type;
    FieldKind kind{};
    if constexpr (detail::is_optional<M>) {
        static_assert(detail::is_vector<typename M::value_type>);
        kind = FieldKind::OptionalModelList;
    } else if constexpr (detail::is_vector<M>) {
        kind = FieldKind::ModelList;
    } else {
        kind = FieldKind::Model;
    }
    return FieldDescriptor{key, kind, !detail::is_optional<M>, &detail::locate_member<Member>, model};
}

// Status enum, stored in a std::uint8_t-based enum class.
template <auto Member>
constexpr FieldDescriptor field(std::string_view key, const EnumDescriptor* enumeration) {
    using M = typename detail::MemberTraits<decltype(Member)>::Type;
    static_assert(std::is_enum_v<M> && std::is_same_v<std::underlying_type_t<M>, std::uint8_t>);
    return FieldDescriptor{key, FieldKind::Enum, true, &detail::locate_member<Member>, nullptr, enumeration};
}

// A required field read by its own function.
template <auto Member>
constexpr FieldDescriptor field(std::string_view key, CustomFieldReader reader) {
    return FieldDescriptor{key, FieldKind::Custom, true, &detail::locate_member<Member>, nullptr, nullptr, reader};
}

template <class T, std::size_t N>
constexpr ModelDescriptor describe_model(std::string_view expected, const FieldDescriptor (&fields)[N]) {
    static_assert(N <= 64, "presence is tracked in one 64-bit mask");
    return ModelDescriptor{expected, fields, N, &detail::emplace_back_into<T>, &detail::emplace_optional_list<T>};
}

template <std::size_t N>
constexpr EnumDescriptor describe_enum(const std::string_view (&wire_names)[N]) {
    return EnumDescriptor{wire_names, N};
}

}  // namespace quorvan::json
