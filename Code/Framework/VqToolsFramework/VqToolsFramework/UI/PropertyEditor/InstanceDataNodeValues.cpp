#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/Internal/OwnedCreation.h>

namespace VqToolsFramework
{
    namespace
    {
        //! The node's own type first, then the type asked for.
        void ReportDowncast(const VQ::Uuid& nodeType, const VQ::Uuid& requestedType)
        {
            VQ_Error("InstanceDataHierarchy", false, "Could not downcast from the value typeid %s to the instance typeid %s required.",
                nodeType.ToString().c_str(), requestedType.ToString().c_str());
        }

        //! A new dynamic field owns and frees its value: a class whose factory gives out an object that lives elsewhere
        //! (the application's start-up settings) would put that object into the container, for the user's edits to
        //! change and the field to free.
        bool RefusedAsNotOwned(const VQ::Serialize::ClassData* classData)
        {
            if (VQ::Serialize::CreatesOwnedInstances(classData))
            {
                return false;
            }
            VQ_Error("InstanceDataHierarchy", false,
                "No dynamic field of class %s(%s) is added to the container: its factory gives out an object that lives elsewhere.",
                classData->m_name ? classData->m_name : "", classData->m_typeId.ToFixedString().c_str());
            return true;
        }
    } // namespace

    bool InstanceDataNode::CreateContainerElement(const SelectClassCallback& selectClass, const FillDataClassCallback& fillData)
    {
        VQ::Serialize::IDataContainer* container = m_classData ? m_classData->m_container : nullptr;
        VQ_Assert(container, "This node is NOT a container node!");
        if (!container)
        {
            return false;
        }
        const VQ::Serialize::ClassElement* element = container->GetElementByNameCrc(DefaultElementNameId);
        VQ_Assert(element, "We should have a valid default element in the container, otherwise we don't know what elements to make!");
        if (!element)
        {
            return false;
        }

        // Every instance is asked for room before any takes an element, pointer elements included: a refusal leaves
        // all of them as they were, which is what the editor takes a refusal for.
        for (std::size_t i = 0; i < m_instances.size(); ++i)
        {
            void* containerInstance = GetInstance(i);
            if (container->IsFixedCapacity() && !container->IsSmartPointer()
                && container->Capacity(containerInstance) <= container->Size(containerInstance))
            {
                VQ_Warning("Serializer", false, "Cannot add additional entries to the container as it is at its capacity of %zu",
                    container->Capacity(containerInstance));
                return false;
            }
        }

        // The class choice and the fill may ask the user and run the event loop, which may rebuild the editor and
        // destroy this node: from the first of them on only these copies are used.
        VQ::SerializeContext* const context = m_context;
        VQStd::vector<void*> containerInstances;
        for (std::size_t i = 0; i < m_instances.size(); ++i)
        {
            containerInstances.push_back(GetInstance(i));
        }

        if (element->m_flags & VQ::Serialize::ClassElement::FLG_POINTER)
        {
            const VQ::Uuid baseType = element->m_azRtti ? element->m_azRtti->GetTypeId() : VQ::VqTypeInfo<int>::Uuid();
            const VQ::Serialize::ClassData* chosen = selectClass ? selectClass(element->m_typeId, baseType, context) : nullptr;
            if (!chosen || !chosen->m_factory)
            {
                return false;
            }
            for (void* containerInstance : containerInstances)
            {
                void* slot = container->ReserveElement(containerInstance, element);
                if (!slot)
                {
                    return false;
                }
                void* created = chosen->m_factory->Create(chosen->m_name);
                VQ_Assert(created, "Faliled to create new element for the continer!");
                void* cast = created ? context->DownCast(created, chosen->m_typeId, element->m_typeId, chosen->m_azRtti, element->m_azRtti)
                                     : nullptr;
                VQ_Assert(!created || cast, "Can't cast container element %s to %s, make sure classes are registered in the system and not generics!",
                    chosen->m_name ? chosen->m_name : "", element->m_name ? element->m_name : "");
                if (!cast)
                {
                    // Neither a null element nor an object of another type goes into the container.
                    if (created)
                    {
                        chosen->m_factory->Destroy(created);
                    }
                    container->FreeReservedElement(containerInstance, slot, context);
                    return false;
                }
                *static_cast<void**>(slot) = cast;
                container->StoreElement(containerInstance, slot);
            }
            return true;
        }

        if (element->m_typeId == VQ::VqTypeInfo<VQ::DynamicSerializableField>::Uuid())
        {
            VQ_Assert(m_parent && m_parent->m_instances.size() == 1,
                "ScriptPropertyGenericClassArray should not have more than one DynamicSerializableField vector");
            if (!m_parent || m_parent->m_instances.empty() || !m_parent->m_classData || !m_parent->m_classData->m_editData)
            {
                return false;
            }
            const VQ::Edit::ElementData* classWide = m_parent->m_classData->m_editData->FindElementData(VQ::AttributeId(0xf44f1a1d));
            VQ::Uuid valueType;
            if (!classWide
                || !VQ::ReadAttributeValue(classWide->FindAttribute(VQ::AttributeId(ScriptArrayElementTypeId)), m_parent->GetInstance(0), valueType))
            {
                return false;
            }
            const VQ::Serialize::ClassData* fieldClass = m_context->FindClassData(element->m_typeId);
            const VQ::Serialize::ClassData* valueClass = m_context->FindClassData(valueType);
            if (!fieldClass || !valueClass || !fieldClass->m_factory || !valueClass->m_factory || RefusedAsNotOwned(valueClass))
            {
                return false;
            }
            for (std::size_t i = 0; i < m_instances.size(); ++i)
            {
                void* containerInstance = GetInstance(i);
                void* slot = container->ReserveElement(containerInstance, element);
                if (!slot)
                {
                    return false;
                }
                auto* field = static_cast<VQ::DynamicSerializableField*>(fieldClass->m_factory->Create(fieldClass->m_name));
                field->m_data = valueClass->m_factory->Create(valueClass->m_name);
                field->m_typeId = valueType;
                // The slot takes the object over; the made field lets it go.
                *static_cast<VQ::DynamicSerializableField*>(slot) = *field;
                field->m_data = nullptr;
                fieldClass->m_factory->Destroy(field);
                container->StoreElement(containerInstance, slot);
            }
            return true;
        }

        // Class elements carry no no-default-value flag here, so only the key/value display forces it.
        bool noDefaultData = false;
        if (!ReadAttribute(VQ::AttributeId(InstanceDataHierarchy::KeyValuePairLabelsId), noDefaultData, true))
        {
            noDefaultData = false;
        }
        // A refusal part way (a prompt cancelled for a later instance) takes back the elements the earlier
        // instances got, since the caller announces no change for it. A sequence holds its new element last;
        // a keyed container shares one key, asked once, so its later instances are never refused by a prompt.
        const auto takeBack = [&](std::size_t done)
        {
            for (std::size_t i = 0; i < done && !container->GetAssociativeContainerInterface(); ++i)
            {
                void* containerInstance = containerInstances[i];
                const std::size_t size = container->Size(containerInstance);
                void* added = size ? container->GetElementByIndex(containerInstance, element, size - 1) : nullptr;
                if (added)
                {
                    container->RemoveElement(containerInstance, added, context);
                }
            }
        };
        for (std::size_t i = 0; i < containerInstances.size(); ++i)
        {
            void* containerInstance = containerInstances[i];
            void* slot = container->ReserveElement(containerInstance, element);
            if (!slot)
            {
                takeBack(i);
                return false;
            }
            const bool filled = fillData ? fillData(slot, element, noDefaultData, context) : false;
            if (!filled && noDefaultData)
            {
                // A half-made element must not stay in the container.
                container->FreeReservedElement(containerInstance, slot, context);
                takeBack(i);
                return false;
            }
            container->StoreElement(containerInstance, slot);
        }
        return true;
    }

    bool InstanceDataNode::ReadRaw(void*& value, VQ::Uuid typeId) const
    {
        if (!m_classData || m_instances.empty())
        {
            return false;
        }
        auto cast = [this, &typeId](std::size_t i)
        {
            return m_context->DownCast(GetInstance(i), m_classData->m_typeId, typeId, m_classData->m_azRtti);
        };
        // A failed cast leaves the caller's pointer as it was.
        void* first = cast(0);
        if (!first)
        {
            ReportDowncast(m_classData->m_typeId, typeId);
            return false;
        }
        value = first;
        for (std::size_t i = 1; i < m_instances.size(); ++i)
        {
            void* other = cast(i);
            if (!other)
            {
                ReportDowncast(m_classData->m_typeId, typeId);
                return false;
            }
            const bool equal = m_classData->m_serializer ? m_classData->m_serializer->CompareValueData(other, value) : value == other;
            if (!equal)
            {
                return false;
            }
        }
        return true;
    }

    void InstanceDataNode::WriteRaw(const void* value, VQ::Uuid typeId)
    {
        for (std::size_t i = 0; i < m_instances.size(); ++i)
        {
            if (!m_classData || m_classData->m_typeId != typeId)
            {
                ReportDowncast(m_classData ? m_classData->m_typeId : VQ::Uuid(), typeId);
                continue;
            }
            // A value held by pointer is written into the object, never over the pointer slot.
            m_context->CloneObjectInplace(GetInstance(i), value, typeId);
        }
    }
} // namespace VqToolsFramework
