#include <VqToolsFramework/PropertyTreeEditor/PropertyTreeEditor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdint>

namespace VqToolsFramework
{
    namespace
    {
        using Outcome = PropertyTreeEditor::PropertyAccessOutcome;

        using IndexOutcome = VQ::NumberConversion::Checked<std::size_t>;

        template<typename T>
        bool TakeIndex(const VQStd::any& key, std::optional<IndexOutcome>& index)
        {
            if (const T* number = VQStd::any_cast<T>(&key))
            {
                index = VQ::NumberConversion::ToInteger<std::size_t>(*number);
                return true;
            }
            return false;
        }

        //! Scripts hand indices over as whatever number type they have at hand. A negative, NaN or infinite
        //! number is no index and is refused with the reason; a key that is no number at all gives none.
        std::optional<IndexOutcome> KeyToIndex(const VQStd::any& key)
        {
            std::optional<IndexOutcome> index;
            (void)(TakeIndex<unsigned long>(key, index) || TakeIndex<char>(key, index) || TakeIndex<short>(key, index)
                || TakeIndex<int>(key, index) || TakeIndex<long>(key, index) || TakeIndex<long long>(key, index)
                || TakeIndex<unsigned char>(key, index) || TakeIndex<unsigned short>(key, index) || TakeIndex<unsigned int>(key, index)
                || TakeIndex<unsigned long long>(key, index) || TakeIndex<float>(key, index) || TakeIndex<double>(key, index));
            return index;
        }

        Outcome IndexFailure(const char* text)
        {
            VQ_Error("PropertyTreeEditor", false, "%s", text);
            return Outcome::Failure(text);
        }

        //! The failure for a key that gave no index: of a type that is no number, or a number that is no index.
        Outcome IndexFailure(const char* operation, const std::optional<IndexOutcome>& index)
        {
            VQStd::string text = operation;
            text += index ? " - key is not an index: " + index->GetError() : VQStd::string(" - key value type should convert into size_t");
            return IndexFailure(text.c_str());
        }

        //! Whether the key holds exactly the type the element stores, so its bytes may be read as one.
        bool HoldsTypeOf(const VQStd::any& value, const VQ::Serialize::ClassElement* element)
        {
            return element && value.has_value() && !(element->m_flags & VQ::Serialize::ClassElement::FLG_POINTER)
                && VQ::Serialize::GetAnyTypeId(value) == element->m_typeId;
        }

        const void* KeyAddress(const VQStd::any& key)
        {
            return VQ::Serialize::GetAnyValueAddress(const_cast<VQStd::any&>(key));
        }
    } // namespace

    std::optional<PropertyTreeEditor::ContainerData> PropertyTreeEditor::FetchContainerData(std::string_view propertyPath) const
    {
        const auto found = FindEntry(propertyPath);
        if (found == m_nodeMap.end())
        {
            VQ_Warning("PropertyTreeEditor", false, "FetchDataContainer - path provided [ %.*s ] was not found in tree.", int(propertyPath.size()),
                propertyPath.data());
            return std::nullopt;
        }
        const VQ::Serialize::ClassData* classData = found->second.m_nodePtr ? found->second.m_nodePtr->GetClassMetadata() : nullptr;
        if (!classData)
        {
            VQ_Warning("PropertyTreeEditor", false, "FetchDataContainer - path provided [ %.*s ] had no class metadata", int(propertyPath.size()),
                propertyPath.data());
            return std::nullopt;
        }
        if (!classData->m_container)
        {
            VQ_Warning("PropertyTreeEditor", false, "FetchDataContainer - path provided [ %.*s ] is not a container.", int(propertyPath.size()),
                propertyPath.data());
            return std::nullopt;
        }
        const VQ::Serialize::ClassElement* element = nullptr;
        classData->m_container->EnumTypes(
            [&element](const VQ::Uuid&, const VQ::Serialize::ClassElement* candidate)
            {
                VQ_Error("PropertyTreeEditor", !element, "AddContainerItem - container is expected to only have one element type.");
                element = candidate;
                return true;
            });
        if (!element)
        {
            VQ_Warning("PropertyTreeEditor", false, "FetchDataContainer - path provided [ %.*s ] does not have a valid valueElement",
                int(propertyPath.size()), propertyPath.data());
            return std::nullopt;
        }
        return ContainerData{ &found->second, classData->m_container, element };
    }

    std::optional<PropertyTreeEditor::AssociatePairInfo> PropertyTreeEditor::MakeAssociatePair(const VQ::Serialize::ClassElement* element) const
    {
        AssociatePairInfo info;
        info.m_pairClass = element && m_serializeContext ? m_serializeContext->FindClassData(element->m_typeId) : nullptr;
        if (info.m_pairClass && info.m_pairClass->m_container)
        {
            info.m_pairClass->m_container->EnumTypes(
                [&info](const VQ::Uuid&, const VQ::Serialize::ClassElement* member)
                {
                    if (!info.m_keyElement)
                    {
                        info.m_keyElement = member;
                        return true;
                    }
                    if (!info.m_valueElement)
                    {
                        info.m_valueElement = member;
                        return true;
                    }
                    VQ_Error("PropertyTreeEditor", false, "MakeAssociatePair - The pair element in a container can't have more than 2 elements.");
                    return false;
                });
        }
        if (info.m_keyElement && info.m_valueElement)
        {
            return info;
        }
        VQ_Error("PropertyTreeEditor", false, "MakeAssociatePair - unsupported associative container");
        return std::nullopt;
    }

    bool PropertyTreeEditor::CloneInto(void* storage, const VQ::Serialize::ClassElement* element, const VQStd::any& value) const
    {
        if (!storage || !HoldsTypeOf(value, element))
        {
            return false;
        }
        m_serializeContext->CloneObjectInplace(storage, KeyAddress(value), element->m_typeId);
        return true;
    }

    bool PropertyTreeEditor::IsContainer(std::string_view propertyPath) const
    {
        return FetchContainerData(propertyPath).has_value();
    }

    PropertyTreeEditor::PropertyAccessOutcome PropertyTreeEditor::GetContainerCount(std::string_view propertyPath) const
    {
        const std::optional<ContainerData> data = FetchContainerData(propertyPath);
        if (!data || !data->m_node->m_nodePtr->GetNumInstances())
        {
            return Outcome::Failure("GetContainerCount - could not get item count from a non-container");
        }
        const auto count = static_cast<unsigned long long>(data->m_container->Size(data->m_node->m_nodePtr->GetInstance(0)));
        return Outcome::Success(VQStd::any(count));
    }

    PropertyTreeEditor::PropertyAccessOutcome PropertyTreeEditor::ResetContainer(std::string_view propertyPath)
    {
        const std::optional<ContainerData> data = FetchContainerData(propertyPath);
        if (!data || !data->m_node->m_nodePtr->GetNumInstances())
        {
            return Outcome::Failure("ResetContainer - could not reset items in a non-container");
        }
        data->m_container->ClearElements(data->m_node->m_nodePtr->GetInstance(0), m_serializeContext);
        ForgetEntriesBelow(*data->m_node->m_nodePtr);
        return Outcome::Success(VQStd::any(true));
    }

    PropertyTreeEditor::PropertyAccessOutcome PropertyTreeEditor::AppendContainerItem(std::string_view propertyPath, const VQStd::any& value)
    {
        const std::optional<ContainerData> data = FetchContainerData(propertyPath);
        if (!data)
        {
            return Outcome::Failure("AppendContainerItem - could not append an item to a non-container");
        }
        if (data->m_container->GetAssociativeContainerInterface())
        {
            return Outcome::Failure("AppendContainerItem - cannot use append an item to an associative container");
        }
        return AddContainerItem(propertyPath, VQStd::any(), value);
    }

    PropertyTreeEditor::PropertyAccessOutcome PropertyTreeEditor::AddContainerItem(
        std::string_view propertyPath, const VQStd::any& key, const VQStd::any& value)
    {
        const std::optional<ContainerData> data = FetchContainerData(propertyPath);
        if (!data || !data->m_node->m_nodePtr->GetNumInstances())
        {
            return Outcome::Failure("AddContainerItem - could not add item to a non-container");
        }
        void* instance = data->m_node->m_nodePtr->GetInstance(0);
        VQ::Serialize::IDataContainer* container = data->m_container;
        if (container->GetAssociativeContainerInterface())
        {
            const std::optional<AssociatePairInfo> pair = MakeAssociatePair(data->m_element);
            if (!pair)
            {
                return Outcome::Failure("AddContainerItem - invalid key pair for associative container");
            }
            // Checked before reserving, so that a mismatched key or value never touches the container.
            if (!HoldsTypeOf(key, pair->m_keyElement) || !HoldsTypeOf(value, pair->m_valueElement))
            {
                return Outcome::Failure("AddContainerItem - could not add a value in the container");
            }
            void* reserved = container->ReserveElement(instance, data->m_element);
            if (!reserved)
            {
                return Outcome::Failure("AddContainerItem - could not add a value in the container");
            }
            VQ::Serialize::IDataContainer* pairAccess = pair->m_pairClass->m_container;
            void* keyStorage = pairAccess->GetElementByIndex(reserved, pair->m_keyElement, 0);
            void* valueStorage = pairAccess->GetElementByIndex(reserved, pair->m_valueElement, 1);
            if (!CloneInto(keyStorage, pair->m_keyElement, key) || !CloneInto(valueStorage, pair->m_valueElement, value))
            {
                container->FreeReservedElement(instance, reserved, m_serializeContext);
                return Outcome::Failure("AddContainerItem - could not add a value in the container");
            }
            // A map that holds the key already keeps its own entry and drops the one offered.
            const std::size_t before = container->Size(instance);
            container->StoreElement(instance, reserved);
            ForgetEntriesBelow(*data->m_node->m_nodePtr);
            if (container->Size(instance) == before)
            {
                return Outcome::Failure("AddContainerItem - could not add a value in the container");
            }
            return Outcome::Success(VQStd::any(true));
        }
        if (!HoldsTypeOf(value, data->m_element))
        {
            return Outcome::Failure("AddContainerItem - value type does not match the container's element type");
        }
        void* reserved = container->ReserveElement(instance, data->m_element);
        if (!reserved)
        {
            return Outcome::Failure("AddContainerItem - could not allocate via ReserveElement()");
        }
        CloneInto(reserved, data->m_element, value);
        container->StoreElement(instance, reserved);
        ForgetEntriesBelow(*data->m_node->m_nodePtr);
        return Outcome::Success(VQStd::any(true));
    }

    PropertyTreeEditor::PropertyAccessOutcome PropertyTreeEditor::RemoveContainerItem(std::string_view propertyPath, const VQStd::any& key)
    {
        const std::optional<ContainerData> data = FetchContainerData(propertyPath);
        if (!data || !data->m_node->m_nodePtr->GetNumInstances())
        {
            return Outcome::Failure("RemoveContainerItem - could not remove item from a non-container");
        }
        void* instance = data->m_node->m_nodePtr->GetInstance(0);
        VQ::Serialize::IDataContainer* container = data->m_container;
        if (container->CanAccessElementsByIndex())
        {
            const std::optional<IndexOutcome> index = KeyToIndex(key);
            if (!index || !*index)
            {
                return IndexFailure("RemoveContainerItem", index);
            }
            if (void* element = container->GetElementByIndex(instance, data->m_element, index->GetValue()))
            {
                const bool removed = container->RemoveElement(instance, element, m_serializeContext);
                ForgetEntriesBelow(*data->m_node->m_nodePtr);
                return Outcome::Success(VQStd::any(removed));
            }
        }
        else if (VQ::Serialize::IDataContainer::IAssociativeDataContainer* associative = container->GetAssociativeContainerInterface())
        {
            const std::optional<AssociatePairInfo> pair = MakeAssociatePair(data->m_element);
            if (!pair)
            {
                return Outcome::Failure("RemoveContainerItem - invalid key pair for associative container");
            }
            if (HoldsTypeOf(key, pair->m_keyElement))
            {
                if (void* element = associative->GetElementByKey(instance, data->m_node->m_nodePtr->GetElementMetadata(), KeyAddress(key)))
                {
                    const bool removed = container->RemoveElement(instance, element, m_serializeContext);
                ForgetEntriesBelow(*data->m_node->m_nodePtr);
                return Outcome::Success(VQStd::any(removed));
                }
            }
        }
        return Outcome::Failure("RemoveContainerItem - key did not remove a value");
    }

    PropertyTreeEditor::PropertyAccessOutcome PropertyTreeEditor::UpdateContainerItem(
        std::string_view propertyPath, const VQStd::any& key, const VQStd::any& value)
    {
        const std::optional<ContainerData> data = FetchContainerData(propertyPath);
        if (!data || !data->m_node->m_nodePtr->GetNumInstances())
        {
            return Outcome::Failure("UpdateContainerItem - could not remove item from a non-container");
        }
        void* instance = data->m_node->m_nodePtr->GetInstance(0);
        VQ::Serialize::IDataContainer* container = data->m_container;
        if (container->CanAccessElementsByIndex())
        {
            const std::optional<IndexOutcome> index = KeyToIndex(key);
            if (!index || !*index)
            {
                return IndexFailure("UpdateContainerItem", index);
            }
            if (CloneInto(container->GetElementByIndex(instance, data->m_element, index->GetValue()), data->m_element, value))
            {
                ForgetEntriesBelowElements(*data->m_node->m_nodePtr);
                return Outcome::Success(VQStd::any(true));
            }
        }
        else if (VQ::Serialize::IDataContainer::IAssociativeDataContainer* associative = container->GetAssociativeContainerInterface())
        {
            const std::optional<AssociatePairInfo> pair = MakeAssociatePair(data->m_element);
            if (!pair)
            {
                return Outcome::Failure("UpdateContainerItem - invalid key pair for associative container");
            }
            void* element = HoldsTypeOf(key, pair->m_keyElement)
                ? associative->GetElementByKey(instance, data->m_node->m_nodePtr->GetElementMetadata(), KeyAddress(key))
                : nullptr;
            if (element
                && CloneInto(pair->m_pairClass->m_container->GetElementByIndex(element, pair->m_valueElement, 1), pair->m_valueElement, value))
            {
                ForgetEntriesBelowElements(*data->m_node->m_nodePtr);
                return Outcome::Success(VQStd::any(true));
            }
        }
        return Outcome::Failure("UpdateContainerItem - key did not remove a value");
    }

    PropertyTreeEditor::PropertyAccessOutcome PropertyTreeEditor::GetContainerItem(std::string_view propertyPath, const VQStd::any& key) const
    {
        const std::optional<ContainerData> data = FetchContainerData(propertyPath);
        if (!data || !data->m_node->m_nodePtr->GetNumInstances())
        {
            return Outcome::Failure("GetContainerItem - could not get an item from a non-container");
        }
        void* instance = data->m_node->m_nodePtr->GetInstance(0);
        VQ::Serialize::IDataContainer* container = data->m_container;
        const VQ::Serialize::ClassElement* element = nullptr;
        const void* stored = nullptr;
        if (container->CanAccessElementsByIndex())
        {
            const std::optional<IndexOutcome> index = KeyToIndex(key);
            if (!index || !*index)
            {
                return IndexFailure("GetContainerItem", index);
            }
            element = data->m_element;
            stored = container->GetElementByIndex(instance, element, index->GetValue());
        }
        else if (VQ::Serialize::IDataContainer::IAssociativeDataContainer* associative = container->GetAssociativeContainerInterface())
        {
            const std::optional<AssociatePairInfo> pair = MakeAssociatePair(data->m_element);
            if (!pair)
            {
                return Outcome::Failure("GetContainerItem - invalid key pair for associative container");
            }
            void* found = HoldsTypeOf(key, pair->m_keyElement)
                ? associative->GetElementByKey(instance, data->m_node->m_nodePtr->GetElementMetadata(), KeyAddress(key))
                : nullptr;
            element = pair->m_valueElement;
            stored = found ? pair->m_pairClass->m_container->GetElementByIndex(found, element, 1) : nullptr;
        }
        // A pointer slot holds an address, not the value a copy would be made from.
        if (stored && !(element->m_flags & VQ::Serialize::ClassElement::FLG_POINTER))
        {
            VQStd::any result = m_serializeContext->CreateAny(element->m_typeId);
            if (void* target = VQ::Serialize::GetAnyValueAddress(result))
            {
                m_serializeContext->CloneObjectInplace(target, stored, element->m_typeId);
                return Outcome::Success(result);
            }
        }
        return Outcome::Failure("GetContainerItem - keyed value could not be returned");
    }
} // namespace VqToolsFramework
