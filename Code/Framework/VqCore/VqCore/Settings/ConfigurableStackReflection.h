#pragma once
// The generic class info of every configurable stack: the serialize context
// knows each instantiation by its own id and, for the JSON serializer, by the
// stack's generic id; loading is the configurable-stack serializer's. Include
// where a class declares a field of a configurable stack.

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/ConfigurableStack.h>

namespace VQ
{
    template<class T>
    struct SerializeGenericTypeInfo<ConfigurableStack<T>>
    {
        using ContainerType = ConfigurableStack<T>;
        class GenericClassConfigurableStack : public Internal::GenericClassInfoBase
        {
        public:
            GenericClassConfigurableStack()
            {
                const Uuid id = VqTypeInfo<ContainerType>::Uuid();
                Init(Identity{ VqTypeInfo<ContainerType>::Name(), id, id, ContainerType::TYPEINFO_TemplateUuid(), id, {}, nullptr, nullptr },
                    nullptr, { VqTypeInfo<typename ContainerType::NodeValue>::Uuid() },
                    { SerializeGenericTypeInfo<typename ContainerType::NodeValue>::GetGenericInfo() });
            }
        };
        using ClassInfoType = GenericClassConfigurableStack;
        static GenericClassInfo* GetGenericInfo() { return Internal::ModuleGenericClassInfo<ContainerType>(); }
        static Uuid GetClassTypeId() { return GetGenericInfo()->GetClassData()->m_typeId; }
    };
} // namespace VQ
