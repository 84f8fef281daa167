#include <VqCore/Serialization/VQStdAnyContainer.h>

#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::Serialize
{
    namespace
    {
        VQStd::any& AnyOf(void* instance)
        {
            return *static_cast<VQStd::any*>(instance);
        }
    } // namespace

    VQStdAnyContainer::VQStdAnyContainer(SerializeContext& context)
        : m_context(context)
    {
        Describe(m_untypedElement, Uuid());
    }

    void VQStdAnyContainer::Describe(ClassElement& element, const Uuid& typeId) const
    {
        Internal::InitElementDescription(element, GetDefaultElementName(), typeId, 0, Internal::ContainerElementOffsetMarker, nullptr,
            m_context.FindGenericClassInfo(typeId), false);
    }

    const ClassElement* VQStdAnyContainer::GetElementByNameCrc(u32 nameCrc) const
    {
        return nameCrc == GetDefaultElementNameCrc() ? &m_untypedElement : nullptr;
    }

    bool VQStdAnyContainer::GetElementFromDataElement(const DataElement& dataElement, ClassElement& classElement) const
    {
        if (dataElement.m_nameCrc != GetDefaultElementNameCrc())
        {
            return false;
        }
        Describe(classElement, dataElement.m_id);
        return true;
    }

    void VQStdAnyContainer::EnumElements(void* instance, const ElementCB& callback)
    {
        VQStd::any& value = AnyOf(instance);
        void* held = GetAnyValueAddress(value);
        if (!held)
        {
            return;
        }
        const Uuid typeId = GetAnyTypeId(value);
        ClassElement element;
        Describe(element, typeId);
        callback(held, typeId, m_context.FindClassData(typeId), &element);
    }

    std::size_t VQStdAnyContainer::Size(void* instance) const
    {
        return AnyOf(instance).has_value() ? 1 : 0;
    }

    void* VQStdAnyContainer::ReserveElement(void* instance, const ClassElement* classElement)
    {
        if (!classElement)
        {
            return nullptr;
        }
        VQStd::any& value = AnyOf(instance);
        value = m_context.CreateAny(classElement->m_typeId);
        return GetAnyValueAddress(value);
    }

    void* VQStdAnyContainer::GetElementByIndex(void* instance, const ClassElement*, std::size_t index)
    {
        return index == 0 ? GetAnyValueAddress(AnyOf(instance)) : nullptr;
    }

    bool VQStdAnyContainer::RemoveElement(void* instance, const void* element, SerializeContext*)
    {
        VQStd::any& value = AnyOf(instance);
        if (!element || GetAnyValueAddress(value) != element)
        {
            return false;
        }
        value.reset();
        return true;
    }

    std::size_t VQStdAnyContainer::RemoveElements(void* instance, const void** elements, std::size_t numElements, SerializeContext* context)
    {
        std::size_t removed = 0;
        for (std::size_t i = 0; i < numElements; ++i)
        {
            removed += RemoveElement(instance, elements[i], context) ? 1 : 0;
        }
        return removed;
    }

    void VQStdAnyContainer::ClearElements(void* instance, SerializeContext*)
    {
        AnyOf(instance).reset();
    }

    void ReflectAny(SerializeContext& context)
    {
        auto container = VQStd::make_unique<VQStdAnyContainer>(context);
        IDataContainer* adapter = container.get();
        context.RegisterDataContainer(std::move(container));
        context.Class<VQStd::any>()->DataContainer(adapter);
        if (EditContext* editContext = context.GetEditContext())
        {
            editContext->Class<VQStd::any>("any", "Type safe container which can store a type that specializes the TypeInfo template")
                ->ClassElement(Crc32(0xF44F1A1Du), "")
                ->Attribute(AttributeId(0x518E4300u), Crc32(0xEF428F20u));
        }
    }
} // namespace VQ::Serialize
