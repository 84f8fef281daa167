// Editing the containers a reflection adapter shows: removing, clearing,
// moving and adding elements. Every finished edit reports itself through the
// container's property editor (its change callbacks, as if the user had
// edited the container) and then regenerates the document.

#include <VqFramework/DocumentPropertyEditor/ReflectionAdapterReflectionImpl.h>

#include <VqFramework/DocumentPropertyEditor/LegacyAttributeReader.h>
#include <VqFramework/DocumentPropertyEditor/ReflectionAdapter.h>
#include <VqFramework/DocumentPropertyEditor/ReflectionAdapterWriteBack.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Internal/OwnedCreation.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <utility>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        using Reflection::DescriptorAttributes;
        using Impl = ReflectionAdapterReflectionImpl;

        constexpr u32 ElementNameCrc = 0x41405e39;
        constexpr u32 KeyTypeAttributeId = 0x15bc5303;
        constexpr u32 EditorDataElementId = 0xf44f1a1d;
        constexpr u32 DynamicFieldTypeAttributeId = 0x7c0b82f9;

        //! The property editor of the nearest row at or above the path whose bound container is this one.
        Dom::Value FindContainerNode(Impl* impl, const Serialize::IDataContainer* container, const Dom::Path& path)
        {
            Dom::Path rowPath = path;
            while (true)
            {
                const Impl::ContainerEntry* entry = impl->m_containerRecords.ValueAtPath(rowPath);
                if (entry && entry->m_boundContainer && entry->m_boundContainer->m_container == container)
                {
                    const Dom::Value contents = impl->m_adapter->GetContents();
                    const Dom::Value* row = contents.FindChild(rowPath);
                    if (!row || !row->IsNode())
                    {
                        return Dom::Value();
                    }
                    const Name propertyEditor = GetNodeTypeName<Nodes::PropertyEditor>();
                    for (const Dom::Value& child : row->GetArray())
                    {
                        if (child.IsNode() && child.GetNodeName() == propertyEditor && child.HasMember(DescriptorAttributes::SerializedPath))
                        {
                            return child;
                        }
                    }
                    return Dom::Value();
                }
                if (rowPath.Size() == 0)
                {
                    return Dom::Value();
                }
                rowPath.Pop();
            }
        }

        Dom::Value GetContainerValue(Impl* impl, void* containerInstance, const Dom::Value& containerNode)
        {
            auto valueType = containerNode.IsNode() ? containerNode.FindMember(Nodes::PropertyEditor::ValueType.GetName()) : containerNode.MemberEnd();
            if (!containerNode.IsNode() || valueType == containerNode.MemberEnd())
            {
                return Dom::Value();
            }
            const Uuid typeId = Dom::Utils::DomValueToTypeId(valueType->second);
            if (!impl->m_serializeContext || !impl->m_serializeContext->FindClassData(typeId))
            {
                return Dom::Value();
            }
            return Internal::StoreWithDefaults(containerInstance, typeId);
        }

        //! The container's editor reports the edit as an in-progress and a finished change; the document is then rebuilt.
        void ReportContainerChange(Impl* impl, const Dom::Value& containerNode, void* containerInstance)
        {
            const Dom::Value value = GetContainerValue(impl, containerInstance, containerNode);
            // A listener of a report may let go of the adapter (the editor closes): nothing of it is used afterwards.
            ReflectionAdapter* const adapter = impl->m_adapter;
            {
                const Impl::ReportWatch watch(impl);
                // Failures mean the container's row offers no callbacks; the edit stands and the rebuild still follows.
                (void)Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(containerNode, value, Nodes::ValueChangeType::InProgressEdit);
                if (watch.Gone())
                {
                    return;
                }
                ReflectionAdapter::InvokeChangeNotify(containerNode);
                if (watch.Gone())
                {
                    return;
                }
                (void)Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(containerNode, value, Nodes::ValueChangeType::FinishedEdit);
                if (watch.Gone())
                {
                    return;
                }
            }
            adapter->NotifyResetDocument(DocumentResetType::SoftReset);
        }

        //! A new dynamic field owns and frees its value: a class whose factory gives out an object that lives elsewhere
        //! (the application's start-up settings) would put that object into the container, for the user's edits to
        //! change and the field to free.
        bool RefusedAsNotOwned(const Serialize::ClassData* classData)
        {
            if (Serialize::CreatesOwnedInstances(classData))
            {
                return false;
            }
            VQ_Error("DocumentPropertyEditor", false,
                "No dynamic field of class %s(%s) is added to the container: its factory gives out an object that lives elsewhere.",
                classData->m_name ? classData->m_name : "", classData->m_typeId.ToFixedString().c_str());
            return true;
        }
    } // namespace

    std::unique_ptr<Impl::BoundContainer> Impl::BoundContainer::CreateBoundContainer(void* instance, const Reflection::IAttributes& attributes)
    {
        VQ_Assert(instance, "Instance was nullptr when attempting to create a BoundContainer");
        Serialize::IDataContainer* container = Impl::FindContainerAttribute(attributes, DescriptorAttributes::Container);
        if (!container)
        {
            return nullptr;
        }
        auto bound = std::make_unique<BoundContainer>();
        bound->m_container = container;
        bound->m_containerInstance = instance;
        if (std::optional<PointerObject> parent = Impl::FindPointerAttribute(attributes, DescriptorAttributes::ParentInstance))
        {
            bound->m_parentInstance = parent->m_address;
        }
        if (std::optional<PointerObject> parentClass = Impl::FindPointerAttribute(attributes, DescriptorAttributes::ParentClassData);
            parentClass && parentClass->m_typeId == VqTypeInfo<Serialize::ClassData>::Uuid())
        {
            bound->m_parentClassData = static_cast<const Serialize::ClassData*>(parentClass->m_address);
        }
        return bound;
    }

    std::unique_ptr<Impl::ContainerElement> Impl::ContainerElement::CreateContainerElement(
        void* instance, std::size_t index, const Reflection::IAttributes& attributes)
    {
        VQ_Assert(instance, "Instance was nullptr when attempting to create a ContainerElement");
        Serialize::IDataContainer* container = Impl::FindContainerAttribute(attributes, DescriptorAttributes::ParentContainer);
        if (!container)
        {
            return nullptr;
        }
        auto element = std::make_unique<ContainerElement>();
        element->m_container = container;
        if (std::optional<PointerObject> parent = Impl::FindPointerAttribute(attributes, DescriptorAttributes::ParentContainerInstance); parent && parent->IsValid())
        {
            element->m_containerInstance = parent->m_address;
        }
        element->m_elementIndex = index;
        return element;
    }

    Dom::Value Impl::BoundContainer::GetContainerNode(Impl* impl, const Dom::Path& path) const
    {
        return FindContainerNode(impl, m_container, path);
    }

    Dom::Value Impl::ContainerElement::GetContainerNode(Impl* impl, const Dom::Path& path) const
    {
        return FindContainerNode(impl, m_container, path);
    }

    void Impl::ContainerElement::OnRemoveElement(Impl* impl, const Dom::Path& path)
    {
        const Dom::Value node = GetContainerNode(impl, path);
        const Serialize::ClassElement* elementClass = m_container->GetElementByNameCrc(ElementNameCrc);
        void* element = m_container->GetElementByIndex(m_containerInstance, elementClass, m_elementIndex);
        if (!element || !m_container->RemoveElement(m_containerInstance, element, impl->m_serializeContext))
        {
            VQ_Assert(false, "could not remove element!");
        }
        ReportContainerChange(impl, node, m_containerInstance);
    }

    void Impl::ContainerElement::OnMoveElement(Impl* impl, const Dom::Path& path, bool moveDown)
    {
        const Dom::Value node = GetContainerNode(impl, path);
        if (moveDown || m_elementIndex > 0)
        {
            const std::size_t other = moveDown ? m_elementIndex + 1 : m_elementIndex - 1;
            // Out of range the swap refuses and nothing moves; the report still runs, as for every button.
            (void)m_container->SwapElements(m_containerInstance, m_elementIndex, other);
        }
        ReportContainerChange(impl, node, m_containerInstance);
    }

    void Impl::BoundContainer::OnClear(Impl* impl, const Dom::Path& path)
    {
        const Dom::Value node = GetContainerNode(impl, path);
        m_container->ClearElements(m_containerInstance, impl->m_serializeContext);
        ReportContainerChange(impl, node, m_containerInstance);
    }

    Impl::ReservedElement::ReservedElement(Serialize::IDataContainer* container, void* containerInstance, void* element, SerializeContext* context)
        : m_container(container)
        , m_containerInstance(containerInstance)
        , m_element(element)
        , m_context(context)
    {
    }

    Impl::ReservedElement::~ReservedElement()
    {
        if (m_element)
        {
            m_container->FreeReservedElement(m_containerInstance, m_element, m_context);
        }
    }

    void* Impl::ReservedElement::Release()
    {
        return std::exchange(m_element, nullptr);
    }

    void* Impl::BoundContainer::ReserveElement(Impl* impl, const Serialize::ClassElement* elementClass)
    {
        // An element still waiting for its key is dropped by a new add; the key adapter a view still edits keeps it
        // until the view lets go of that adapter.
        m_reservedElement.reset();
        void* element = m_container->ReserveElement(m_containerInstance, elementClass);
        if (element)
        {
            m_reservedElement = std::make_shared<ReservedElement>(m_container, m_containerInstance, element, impl->m_serializeContext);
        }
        return element;
    }

    void Impl::BoundContainer::StoreReservedElement(Impl* impl, const Dom::Path& path)
    {
        StoreElement(impl, path, m_reservedElement);
    }

    void Impl::BoundContainer::StoreElement(Impl* impl, const Dom::Path& path, std::shared_ptr<ReservedElement> reserved)
    {
        const Dom::Value node = GetContainerNode(impl, path);
        // Stored: the slot no longer holds an element of ours to free or store again.
        if (reserved == m_reservedElement)
        {
            m_reservedElement.reset();
        }
        if (void* element = reserved ? reserved->Release() : nullptr)
        {
            m_container->StoreElement(m_containerInstance, element);
        }
        // The report rebuilds the document, which replaces this bound container: nothing of it is used afterwards.
        ReportContainerChange(impl, node, m_containerInstance);
    }

    void Impl::BoundContainer::OnAddElement(Impl* impl, const Dom::Path& path)
    {
        if (m_container->IsFixedCapacity() && m_container->Size(m_containerInstance) >= m_container->Capacity(m_containerInstance))
        {
            return;
        }
        const Serialize::ClassElement* elementClass = m_container->GetElementByNameCrc(ElementNameCrc);
        if (!elementClass)
        {
            return;
        }
        SerializeContext* context = impl->m_serializeContext;
        if (elementClass->m_flags & Serialize::ClassElement::FLG_POINTER)
        {
            const Uuid runtimeType = elementClass->m_azRtti ? elementClass->m_azRtti->GetTypeId() : VqTypeInfo<int>::Uuid();
            auto candidates = std::make_shared<VQStd::vector<const Serialize::ClassData*>>();
            if (context)
            {
                context->EnumerateDerived(
                    [&candidates](const Serialize::ClassData* classData, const Uuid&)
                    {
                        if (!(classData->m_azRtti && classData->m_azRtti->IsAbstract()))
                        {
                            candidates->push_back(classData);
                        }
                        return true;
                    },
                    elementClass->m_typeId, runtimeType);
            }
            if (candidates->size() == 1)
            {
                OnAddSubclassToContainer(impl, candidates->front(), path);
            }
            else
            {
                const Dom::Value contents = impl->m_adapter->GetContents();
                (void)Nodes::Adapter::QuerySubclass.InvokeOnDomNode(contents, &candidates, path);
            }
            return;
        }
        if (elementClass->m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid())
        {
            const Serialize::ClassData* fieldClass = context ? context->FindClassData(VqTypeInfo<DynamicSerializableField>::Uuid()) : nullptr;
            if (!m_parentClassData || !m_parentClassData->m_editData)
            {
                VQ_Assert(false, "parentClassData must exist and have valid editData!");
                return;
            }
            const Edit::ElementData* editorData = m_parentClassData->m_editData->FindElementData(AttributeId(EditorDataElementId));
            Attribute* typeAttribute = editorData ? editorData->FindAttribute(AttributeId(DynamicFieldTypeAttributeId)) : nullptr;
            Uuid valueType;
            if (!typeAttribute || !Internal::ReadAttributeKinds(typeAttribute, m_parentInstance, valueType))
            {
                return;
            }
            const Serialize::ClassData* valueClass = context->FindClassData(valueType);
            if (!fieldClass || !valueClass || !fieldClass->m_factory || !valueClass->m_factory || RefusedAsNotOwned(valueClass))
            {
                return;
            }
            void* element = ReserveElement(impl, elementClass);
            if (!element)
            {
                return;
            }
            auto* field = static_cast<DynamicSerializableField*>(fieldClass->m_factory->Create(fieldClass->m_name));
            if (!field)
            {
                VQ_Assert(false, "Faliled to create new element for the continer!");
                // Nothing to put into it: the element goes again rather than stay in the container empty.
                m_reservedElement.reset();
                return;
            }
            field->m_data = valueClass->m_factory->Create(valueClass->m_name);
            field->m_typeId = valueType;
            auto* reserved = static_cast<DynamicSerializableField*>(element);
            reserved->m_data = field->m_data;
            reserved->m_typeId = field->m_typeId;
            // The reserved element owns the value now; the carrier made by the factory holds only a copy of the pointer.
            field->m_data = nullptr;
            fieldClass->m_factory->Destroy(field);
            StoreReservedElement(impl, path);
            return;
        }
        void* element = ReserveElement(impl, elementClass);
        if (!element)
        {
            return;
        }
        if (!m_container->GetAssociativeContainerInterface())
        {
            StoreReservedElement(impl, path);
            return;
        }
        Attribute* keyTypeAttribute = elementClass->FindAttribute(AttributeId(KeyTypeAttributeId));
        auto* keyType = keyTypeAttribute ? static_cast<AttributeData<Uuid>*>(keyTypeAttribute->RTTI_AddressOf(AttributeData<Uuid>::TYPEINFO_Uuid())) : nullptr;
        if (!keyType)
        {
            // No key can be asked for, so no answer will come: the element is not kept waiting for one.
            m_reservedElement.reset();
            return;
        }
        // The key adapter shares the reservation: its object is the key inside the element, which must outlive a
        // rebuild of the page or a new add while the view still edits it.
        struct KeyAdapter
        {
            KeyAdapter(std::shared_ptr<ReservedElement> reserved, Uuid keyType)
                : m_reserved(std::move(reserved))
                , m_adapter(m_reserved->Get(), keyType)
            {
            }
            std::shared_ptr<ReservedElement> m_reserved;
            ReflectionAdapter m_adapter;
        };
        auto holder = std::make_shared<KeyAdapter>(m_reservedElement, keyType->Get(nullptr));
        DocumentAdapterPtr keyAdapter(holder, &holder->m_adapter);
        holder.reset();
        auto& keys = impl->m_keyReservations;
        keys.erase(std::remove_if(keys.begin(), keys.end(), [](const auto& key) { return key.second.expired(); }), keys.end());
        keys.emplace_back(keyAdapter.get(), m_reservedElement);
        const Dom::Value contents = impl->m_adapter->GetContents();
        // The view may answer inside this call, and the answer rebuilds the document, which replaces this bound
        // container: nothing of it is used afterwards.
        (void)Nodes::Adapter::QueryKey.InvokeOnDomNode(contents, &keyAdapter, path);
    }

    void Impl::BoundContainer::OnAddSubclassToContainer(Impl* impl, const Serialize::ClassData* classData, Dom::Path path)
    {
        if (!classData || !classData->m_factory)
        {
            return;
        }
        const Serialize::ClassElement* elementClass = m_container->GetElementByNameCrc(ElementNameCrc);
        if (!elementClass)
        {
            return;
        }
        void* element = ReserveElement(impl, elementClass);
        if (!element)
        {
            return;
        }
        void* object = classData->m_factory->Create(classData->m_name);
        if (!object)
        {
            VQ_Assert(false, "Faliled to create new element for the container!");
            // A pointer element with nothing to point at would stay in the container as a null element.
            m_reservedElement.reset();
            return;
        }
        void* cast = impl->m_serializeContext->DownCast(object, classData->m_typeId, elementClass->m_typeId, classData->m_azRtti, elementClass->m_azRtti);
        if (!cast)
        {
            VQ_Assert(false, "Can't cast container element %s to %s, make sure classes are registered in the system and not generics!",
                classData->m_name, elementClass->m_name);
            classData->m_factory->Destroy(object);
            m_reservedElement.reset();
            return;
        }
        *static_cast<void**>(element) = cast;
        StoreReservedElement(impl, path);
    }

    void Impl::BoundContainer::OnAddElementToAssociativeContainer(Impl* impl, DocumentAdapterPtr* keyAdapter, const Dom::Path& path)
    {
        std::shared_ptr<ReservedElement> reserved = m_reservedElement;
        // The element whose key the view edited, when it was reserved in this container: this bound container may
        // be one a rebuild made after the key was asked for, or have a later add waiting.
        if (const DocumentAdapter* asked = keyAdapter ? keyAdapter->get() : nullptr)
        {
            for (const auto& [adapter, reservation] : impl->m_keyReservations)
            {
                std::shared_ptr<ReservedElement> held = adapter == asked ? reservation.lock() : nullptr;
                if (held && held->Get() && held->Belongs(m_container, m_containerInstance))
                {
                    reserved = std::move(held);
                    break;
                }
            }
        }
        if (!reserved || !reserved->Get())
        {
            VQ_Assert(false, "This BoundContainer has no reserved element to store");
            return;
        }
        auto* adapter = keyAdapter ? dynamic_cast<ReflectionAdapter*>(keyAdapter->get()) : nullptr;
        if (auto* associative = m_container->GetAssociativeContainerInterface(); associative && adapter)
        {
            associative->SetElementKey(reserved->Get(), adapter->GetInstance());
        }
        StoreElement(impl, path, std::move(reserved));
    }

    void Impl::BoundContainer::RejectAssociativeContainerKey(Impl* impl)
    {
        if (!m_reservedElement)
        {
            VQ_Assert(false, "This BoundContainer has no reserved element to free");
            return;
        }
        (void)impl;
        // Freed here unless the key adapter the view was given is still held somewhere; then it goes with that.
        m_reservedElement.reset();
    }
} // namespace VQ::DocumentPropertyEditor
