/*
 * Declares the OnDemandReflection specializations for the supported types, plus the type id and
 * type name of Outcome. The string types, the void outcome and std::any are full specializations
 * whose inline Reflect forwards to a plain function. The containers, tuple, optional and Outcome
 * are partial specializations that declare Reflect and DisplayName without bodies, so code that
 * instantiates them needs the definitions too. Element constraints decide whether a container
 * matches its specialization at all.
 */
#pragma once
// Which standard containers, string types and value wrappers reflect themselves into the
// behavior context on demand: a method that mentions one of them queues its
// Reflect. Only the declarations live here, so every translation unit sees
// the same set; the reflect functions are in VqStdOnDemandReflection.h, which
// the registration templates include.

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/ContainerTypeInfo.h>
#include <VqCore/RTTI/TypeInfo.h>

#include <any>
#include <array>
#include <optional>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VQ
{
    class BehaviorContext;
    class ReflectContext;

    // Declared here without a body, so a type that matches no specialization below is an
    // incomplete type at this point instead of silently reflecting nothing.
    template<class T>
    struct OnDemandReflection;

    namespace Internal
    {
        Uuid OutcomeTemplateId();

        //! Element types a script container can copy, fill and grow with.
        template<class T>
        concept ScriptContainerElement = std::is_default_constructible_v<T> && std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>;
    } // namespace Internal

    // The type_identity parameter carries V and E into overload resolution, so no Outcome object
    // has to exist to ask for its id.
    template<class V, class E>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Outcome<V, E>>)
    {
        // Computed on the first call and then reused, one id for each V and E pair.
        static const Uuid s_id = Internal::TemplateInstanceTypeId(Internal::OutcomeTemplateId(), { VqTypeInfo<V>::Uuid(), VqTypeInfo<E>::Uuid() });
        return s_id;
    }

    // Built anew on each call from the names of both arguments: names "A" and "B" give "Outcome<A,
    // B>".
    template<class V, class E>
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Outcome<V, E>>)
    {
        TypeNameString name("Outcome<");
        name += VqTypeInfo<V>::Name();
        name += ", ";
        name += VqTypeInfo<E>::Name();
        name += ">";
        return name;
    }

    //! The script classes of the string types, the void outcome and the type-erased value.
    namespace CommonOnDemandReflections
    {
        void ReflectCommonString(ReflectContext* context);
        void ReflectCommonFixedString(ReflectContext* context);
        void ReflectCommonStringView(ReflectContext* context);
        void ReflectVoidOutcome(ReflectContext* context);
        void ReflectStdAny(ReflectContext* context);
    } // namespace CommonOnDemandReflections

    template<>
    struct OnDemandReflection<VQStd::string>
    {
        static void Reflect(ReflectContext* context) { CommonOnDemandReflections::ReflectCommonString(context); }
    };
    // Matches the capacity 1024 alone; a fixed string of another size is a different type and does
    // not come here.
    template<>
    struct OnDemandReflection<VQStd::basic_fixed_string<char, 1024>>
    {
        static void Reflect(ReflectContext* context) { CommonOnDemandReflections::ReflectCommonFixedString(context); }
    };
    template<>
    struct OnDemandReflection<VQStd::string_view>
    {
        static void Reflect(ReflectContext* context) { CommonOnDemandReflections::ReflectCommonStringView(context); }
    };
    // Being a full specialization, this wins over the partial Outcome<V, E> further down when both
    // arguments are void.
    template<>
    struct OnDemandReflection<Outcome<void, void>>
    {
        static void Reflect(ReflectContext* context) { CommonOnDemandReflections::ReflectVoidOutcome(context); }
    };
    template<>
    struct OnDemandReflection<std::any>
    {
        static void Reflect(ReflectContext* context) { CommonOnDemandReflections::ReflectStdAny(context); }
    };

    // A vector of std::unique_ptr is left out, because its elements cannot be copied.
    template<class T, class A>
        requires Internal::ScriptContainerElement<T>
    struct OnDemandReflection<std::vector<T, A>>
    {
        static void Reflect(ReflectContext* context);
        static VQStd::string DisplayName(BehaviorContext& context);
    };

    // Key and value must both qualify; one move-only side is enough to rule the map out.
    template<class K, class V, class H, class E, class A>
        requires Internal::ScriptContainerElement<K> && Internal::ScriptContainerElement<V>
    struct OnDemandReflection<std::unordered_map<K, V, H, E, A>>
    {
        static void Reflect(ReflectContext* context);
        static VQStd::string DisplayName(BehaviorContext& context);
    };

    template<class K, class H, class E, class A>
        requires Internal::ScriptContainerElement<K>
    struct OnDemandReflection<std::unordered_set<K, H, E, A>>
    {
        static void Reflect(ReflectContext* context);
        static VQStd::string DisplayName(BehaviorContext& context);
    };

    // N is part of the type, so arrays of 3 and of 4 elements reflect separately.
    template<class T, std::size_t N>
        requires Internal::ScriptContainerElement<T>
    struct OnDemandReflection<std::array<T, N>>
    {
        static void Reflect(ReflectContext* context);
        static VQStd::string DisplayName(BehaviorContext& context);
    };

    // The fold over an empty pack is true, so std::tuple<> matches as well.
    template<class... T>
        requires(Internal::ScriptContainerElement<T> && ...)
    struct OnDemandReflection<std::tuple<T...>>
    {
        static void Reflect(ReflectContext* context);
        static VQStd::string DisplayName(BehaviorContext& context);
    };

    template<class T>
        requires Internal::ScriptContainerElement<T>
    struct OnDemandReflection<std::optional<T>>
    {
        static void Reflect(ReflectContext* context);
        static VQStd::string DisplayName(BehaviorContext& context);
    };

    // Unconstrained, unlike the containers, so that one side may be void, as in Outcome<void, E>.
    template<class V, class E>
    struct OnDemandReflection<Outcome<V, E>>
    {
        static void Reflect(ReflectContext* context);
        static VQStd::string DisplayName(BehaviorContext& context);
    };
} // namespace VQ
