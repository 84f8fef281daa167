#pragma once
// Type identities of the container layer's class templates (vector, list,
// array, sets, maps, pair, tuple, optional, variant, smart pointers and the
// allocator they share). An instance's id folds its argument ids left and
// then adds the template's id; its name is "VQStd::<template><arguments>".
// Only the per-instance statics live here; ids and names are made in
// ContainerTypeInfo.cpp.

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <tuple>

namespace VQ
{
    namespace Internal
    {
        enum class ContainerTemplate : u32
        {
            Vector,
            List,
            Array,
            Set,
            UnorderedSet,
            Map,
            UnorderedMap,
            Pair,
            Tuple,
            Optional,
            Variant,
            SharedPtr,
            UniquePtr,
            BitSet,
            IntrusivePtr,
            FixedVector,
            UnorderedMultiMap,
        };

        Uuid ContainerTemplateId(ContainerTemplate kind);
        //! "VQStd::vector<" and the like.
        const char* ContainerTemplateNamePrefix(ContainerTemplate kind);
        TypeNameString AllocatorTypeName();

        template<ContainerTemplate Kind, class Instance, class... Arguments>
        Uuid ContainerInstanceId(std::initializer_list<Uuid> extraIds = {})
        {
            static const Uuid s_id = [&] {
                VQStd::vector<Uuid> ids{ VqTypeInfo<Arguments>::Uuid()... };
                ids.insert(ids.end(), extraIds.begin(), extraIds.end());
                if (ids.empty())
                {
                    return ContainerTemplateId(Kind);
                }
                Uuid accumulator = ids.front();
                for (std::size_t i = 1; i < ids.size(); ++i)
                {
                    accumulator = accumulator + ids[i];
                }
                return accumulator + ContainerTemplateId(Kind);
            }();
            return s_id;
        }

        template<ContainerTemplate Kind, class... Arguments>
        TypeNameString ContainerInstanceName(std::initializer_list<std::string_view> extraNames = {})
        {
            VQStd::vector<std::string_view> names{ std::string_view(VqTypeInfo<Arguments>::Name())... };
            names.insert(names.end(), extraNames.begin(), extraNames.end());
            TypeNameString name(ContainerTemplateNamePrefix(Kind));
            for (std::size_t i = 0; i < names.size(); ++i)
            {
                if (i != 0)
                {
                    name += ", ";
                }
                name += names[i];
            }
            name += '>';
            return name;
        }
    } // namespace Internal

    template<class T>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::allocator_adapter<T>>)
    {
        return Internal::StdAllocatorTypeId();
    }
    template<class T>
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::allocator_adapter<T>>)
    {
        return Internal::AllocatorTypeName();
    }

#define VQ_CONTAINER_TYPE_INFO(Kind, TemplateParams, Instance, ...)                                                     \
    template<TemplateParams>                                                                                           \
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<Instance>)                                                   \
    {                                                                                                                  \
        return Internal::ContainerTemplateId(Internal::ContainerTemplate::Kind);                                       \
    }                                                                                                                  \
    template<TemplateParams>                                                                                           \
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Instance>)                                                            \
    {                                                                                                                  \
        return Internal::ContainerInstanceId<Internal::ContainerTemplate::Kind, Instance, __VA_ARGS__>();              \
    }                                                                                                                  \
    template<TemplateParams>                                                                                           \
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Instance>)                                                \
    {                                                                                                                  \
        return Internal::ContainerInstanceName<Internal::ContainerTemplate::Kind, __VA_ARGS__>();                      \
    }

#define VQ_COMMA ,
    VQ_CONTAINER_TYPE_INFO(Vector, class T VQ_COMMA class A, std::vector<T VQ_COMMA A>, T, A)
    VQ_CONTAINER_TYPE_INFO(List, class T VQ_COMMA class A, std::list<T VQ_COMMA A>, T, A)
    VQ_CONTAINER_TYPE_INFO(Set, class K VQ_COMMA class C VQ_COMMA class A, std::set<K VQ_COMMA C VQ_COMMA A>, K, A)
    VQ_CONTAINER_TYPE_INFO(UnorderedSet, class K VQ_COMMA class H VQ_COMMA class E VQ_COMMA class A,
        std::unordered_set<K VQ_COMMA H VQ_COMMA E VQ_COMMA A>, K, A)
    VQ_CONTAINER_TYPE_INFO(Map, class K VQ_COMMA class V VQ_COMMA class C VQ_COMMA class A, std::map<K VQ_COMMA V VQ_COMMA C VQ_COMMA A>, K,
        V, A)
    VQ_CONTAINER_TYPE_INFO(UnorderedMap, class K VQ_COMMA class V VQ_COMMA class H VQ_COMMA class E VQ_COMMA class A,
        std::unordered_map<K VQ_COMMA V VQ_COMMA H VQ_COMMA E VQ_COMMA A>, K, V, A)
    VQ_CONTAINER_TYPE_INFO(UnorderedMultiMap, class K VQ_COMMA class V VQ_COMMA class H VQ_COMMA class E VQ_COMMA class A,
        std::unordered_multimap<K VQ_COMMA V VQ_COMMA H VQ_COMMA E VQ_COMMA A>, K, V, A)
    VQ_CONTAINER_TYPE_INFO(Pair, class A VQ_COMMA class B, std::pair<A VQ_COMMA B>, A, B)
    VQ_CONTAINER_TYPE_INFO(Tuple, class... T, std::tuple<T...>, T...)
    VQ_CONTAINER_TYPE_INFO(Optional, class T, std::optional<T>, T)
    VQ_CONTAINER_TYPE_INFO(Variant, class... T, std::variant<T...>, T...)
    VQ_CONTAINER_TYPE_INFO(SharedPtr, class T, std::shared_ptr<T>, T)
    VQ_CONTAINER_TYPE_INFO(UniquePtr, class T, std::unique_ptr<T>, T)
    VQ_CONTAINER_TYPE_INFO(IntrusivePtr, class T, VQStd::intrusive_ptr<T>, T)
#undef VQ_COMMA
#undef VQ_CONTAINER_TYPE_INFO

    template<class T, std::size_t N>
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<std::array<T, N>>)
    {
        return Internal::ContainerTemplateId(Internal::ContainerTemplate::Array);
    }
    template<class T, std::size_t N>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<std::array<T, N>>)
    {
        return Internal::ContainerInstanceId<Internal::ContainerTemplate::Array, std::array<T, N>, T>({ Internal::NonTypeArgumentId(N) });
    }
    template<class T, std::size_t N>
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<std::array<T, N>>)
    {
        return Internal::ContainerInstanceName<Internal::ContainerTemplate::Array, T>({ Internal::NonTypeArgumentName(N).c_str() });
    }

    template<class T, std::size_t N>
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<VQStd::fixed_vector<T, N>>)
    {
        return Internal::ContainerTemplateId(Internal::ContainerTemplate::FixedVector);
    }
    template<class T, std::size_t N>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::fixed_vector<T, N>>)
    {
        return Internal::ContainerInstanceId<Internal::ContainerTemplate::FixedVector, VQStd::fixed_vector<T, N>, T>(
            { Internal::NonTypeArgumentId(N) });
    }
    template<class T, std::size_t N>
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::fixed_vector<T, N>>)
    {
        return Internal::ContainerInstanceName<Internal::ContainerTemplate::FixedVector, T>({ Internal::NonTypeArgumentName(N).c_str() });
    }

    template<std::size_t N>
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<std::bitset<N>>)
    {
        return Internal::ContainerTemplateId(Internal::ContainerTemplate::BitSet);
    }
    template<std::size_t N>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<std::bitset<N>>)
    {
        return Internal::ContainerInstanceId<Internal::ContainerTemplate::BitSet, std::bitset<N>>({ Internal::NonTypeArgumentId(N) });
    }
    template<std::size_t N>
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<std::bitset<N>>)
    {
        return Internal::ContainerInstanceName<Internal::ContainerTemplate::BitSet>({ Internal::NonTypeArgumentName(N).c_str() });
    }
} // namespace VQ
