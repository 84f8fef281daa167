/*
 * Answers questions about entities and components for the editor, and passes changes on to the
 * systems that own the data. Nearly everything goes through a bus: a result variable gets a
 * default, the request may overwrite it, and that default is the answer when no handler is
 * connected. Component questions resolve the underlying type, find its class data and read rules
 * from the edit attributes there. Child order is kept on a sort entity, which for the root level
 * is the metadata entity of the root slice. Lock and visibility changes walk down the children,
 * while hierarchy positions are found by walking up the parents.
 */
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Entity/EditorEntitySortBus.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorInspectorComponentBus.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqFramework/Entity/EntityContextBus.h>
#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/AttributeReader.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <atomic>

namespace VqToolsFramework
{
    // Looks up the reflected class name under the underlying type, so a wrapper is reported by
    // what it wraps. Without a serialize context, class data or a name in it, the component's own
    // RTTI type name is used. A null component gives an empty string.
    VQStd::string GetNameFromComponentClassData(const VQ::Component* component)
    {
        if (!component)
        {
            return {};
        }
        VQ::SerializeContext* serialize = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serialize, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (serialize)
        {
            if (const VQ::SerializeContext::ClassData* classData = serialize->FindClassData(component->GetUnderlyingComponentType()))
            {
                if (classData->m_name)
                {
                    return classData->m_name;
                }
            }
        }
        // Asked of the component as passed in, not of its underlying type, so for a wrapper this
        // fallback can differ from the name looked up above.
        return component->RTTI_GetTypeName();
    }

    // Fetches the full selection and scans it on each call. Code testing many ids does better to
    // fetch the list once. With no handler the list stays empty and the answer is false.
    bool IsSelected(VQ::EntityId entityId)
    {
        EntityIdList selected;
        ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);
        return std::find(selected.begin(), selected.end(), entityId) != selected.end();
    }

    VQ::Entity* GetEntityById(const VQ::EntityId& entityId)
    {
        // An invalid id counts as a caller's mistake, so it asserts before null is returned.
        // Callers that may hold invalid ids test them first, as EntityIdListToEntityList does.
        VQ_Assert(entityId.IsValid(), "Invalid EntityId provided.");
        if (!entityId.IsValid())
        {
            return nullptr;
        }
        VQ::Entity* entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        return entity;
    }

    // Keeps the order of the ids and any duplicates, but leaves out ids that are invalid or have
    // no entity. The result can therefore be shorter than the input, and positions in the two
    // lists need not correspond.
    VQStd::vector<VQ::Entity*> EntityIdListToEntityList(const EntityIdList& entityIds)
    {
        VQStd::vector<VQ::Entity*> entities;
        entities.reserve(entityIds.size());
        for (const VQ::EntityId& entityId : entityIds)
        {
            // Testing validity first keeps an invalid id from tripping the assert in
            // GetEntityById; it is skipped quietly instead.
            if (VQ::Entity* entity = entityId.IsValid() ? GetEntityById(entityId) : nullptr)
            {
                entities.push_back(entity);
            }
        }
        return entities;
    }

    // The entities come out in the iteration order of the set, which is unspecified, so callers
    // must not rely on it.
    VQStd::vector<VQ::Entity*> EntityIdSetToEntityList(const VQStd::unordered_set<VQ::EntityId>& entityIds)
    {
        return EntityIdListToEntityList(EntityIdList(entityIds.begin(), entityIds.end()));
    }

    // Reduces a list to its topmost entities: an id is dropped when any entity above it is listed
    // too. With A parent of B, B parent of C and the list {A, C}, the walk from C passes the
    // unlisted B, reaches A and drops C, leaving {A}. Work on whole subtrees then handles no
    // branch twice.
    VQStd::unordered_set<VQ::EntityId> GetCulledEntityHierarchy(const EntityIdList& entityIds)
    {
        const VQStd::unordered_set<VQ::EntityId> listed(entityIds.begin(), entityIds.end());
        VQStd::unordered_set<VQ::EntityId> culled;
        for (const VQ::EntityId& entityId : entityIds)
        {
            bool hasListedAncestor = false;
            // The walk starts at the parent, so the entity is not taken for its own ancestor at
            // the outset. Parents come from the transforms here, not from the entity info model
            // that GetModelParentId asks.
            VisitParentChain(GetTransformParentId(entityId), GetTransformParentId,
                [&](const VQ::EntityId& ancestor)
                {
                    // Meeting the entity itself further up means the parents form a loop. That is
                    // not counted as a listed ancestor, and the next line ends the walk there.
                    hasListedAncestor = ancestor != entityId && listed.count(ancestor) != 0;
                    return !hasListedAncestor && ancestor != entityId;
                });
            if (!hasListedAncestor)
            {
                culled.insert(entityId);
            }
        }
        return culled;
    }

    // The parent as the editor's entity info model knows it. An invalid id comes back when nothing
    // answers for the entity, and GetEntityIdForSortInfo reads an invalid parent as the root
    // level.
    VQ::EntityId GetModelParentId(const VQ::EntityId& entityId)
    {
        VQ::EntityId parentId;
        EditorEntityInfoRequestBus::EventResult(parentId, entityId, &EditorEntityInfoRequests::GetParent);
        return parentId;
    }

} // namespace VqToolsFramework

namespace VqToolsFramework
{
    namespace
    {
        // These ids are compared with the ones stored in the classes' edit data, so each must
        // equal the id the reflecting code used. With a differing value the attribute is simply
        // not found, and the rules below fall back to their defaults without any message.
        constexpr VQ::Crc32 EditorDataElement(0xF44F1A1Du);
        constexpr VQ::Crc32 VisibilityAttribute(0x518E4300u);
        constexpr VQ::Crc32 PropertyVisibilityHide(0x32AB90F7u);
        constexpr VQ::Crc32 NameLabelOverrideAttribute(0x9FF79CABu);
        constexpr VQ::Crc32 FixedComponentListIndexAttribute(0x6CEBA20Eu);
        constexpr VQ::Crc32 RemoveableByUserAttribute(0x32C7FD50u);
        constexpr VQ::Crc32 AppearsInAddComponentMenuAttribute(0x53790E31u);
        constexpr VQ::Crc32 GameMenu(0x232B318Cu);
        constexpr VQ::Crc32 LayerMenu(0xE4DB211Au);
        constexpr VQ::Crc32 LevelMenu(0x9AEACC13u);

        // Null when no application answers, which each caller has to handle. The function shares
        // its name with the type, so within this namespace the type has to be written with its
        // VQ:: qualifier.
        VQ::SerializeContext* SerializeContext()
        {
            VQ::SerializeContext* serialize = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(serialize, &VQ::ComponentApplicationRequests::GetSerializeContext);
            return serialize;
        }

        //! The component-level element of the class's edit data; null without one.
        const VQ::Edit::ElementData* EditorDataOf(const VQ::Serialize::ClassData* classData)
        {
            // Covers three cases with one null: no class data, no edit data, or edit data without
            // an editor element. Callers need a single test before they look for attributes.
            return classData && classData->m_editData ? classData->m_editData->FindElementData(EditorDataElement) : nullptr;
        }

        //! The instance the rules of the component's class data are read with: that data is the underlying type's,
        //! whose member functions would otherwise be called on a wrapper.
        void* RuleInstance(const VQ::Component* component)
        {
            // Dereferences the component, so callers must have ruled out null. The const is cast
            // away because attributes are read through a mutable instance pointer.
            return const_cast<VQ::Component*>(&GetUnderlyingComponent(*component));
        }

        //! Whether the menu attribute names the menu: a Crc32 equal to it, or a list holding it.
        bool MenuAttributeNames(VQ::Attribute* attribute, VQ::Crc32 menu)
        {
            // Attributes are read with a null instance, since menus are asked about a class and no
            // component need exist. The single value is tried first; if the attribute reads as
            // one, that comparison is final and the list form is not tried.
            VQ::Crc32 single;
            if (VQ::ReadAttributeValue(attribute, nullptr, single))
            {
                return single == menu;
            }
            VQStd::vector<VQ::Crc32> menus;
            if (VQ::ReadAttributeValue(attribute, nullptr, menus))
            {
                return std::find(menus.begin(), menus.end(), menu) != menus.end();
            }
            return false;
        }

        void AppendPendingAndDisabled(const VQ::EntityId& entityId, VQ::Entity::ComponentArrayType& components, bool pending, bool disabled)
        {
            // Both requests hand over the caller's array, which may already hold components, so
            // this relies on the handlers adding to it rather than replacing its contents. An
            // entity without a handler contributes nothing.
            if (pending)
            {
                EditorPendingCompositionRequestBus::Event(entityId, &EditorPendingCompositionRequests::GetPendingComponents, components);
            }
            if (disabled)
            {
                EditorDisabledCompositionRequestBus::Event(entityId, &EditorDisabledCompositionRequests::GetDisabledComponents, components);
            }
        }

        bool HasComponentOfUnderlyingType(const VQ::Entity::ComponentArrayType& components, const VQ::Uuid& componentType)
        {
            // Comparing underlying types lets a wrapper match the type it wraps. Null entries are
            // passed over.
            return std::any_of(components.begin(), components.end(),
                [&componentType](const VQ::Component* component) { return component && component->GetUnderlyingComponentType() == componentType; });
        }
    } // namespace

    // A valid id is required even when an override is given: an invalid id gives an empty string
    // whatever the override says. For a valid id a non-empty override wins without any lookup, and
    // an id with no entity gives an empty string.
    VQStd::string GetEntityName(const VQ::EntityId& entityId, VQStd::string_view nameOverride)
    {
        if (!entityId.IsValid())
        {
            return {};
        }
        if (!nameOverride.empty())
        {
            return VQStd::string(nameOverride);
        }
        VQ::Entity* entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        return entity ? VQStd::string(entity->GetName()) : VQStd::string();
    }

    // Adds to the array without clearing it: first the entity's own components, then the pending
    // and last the disabled ones. A caller that reuses an array must empty it first, or the
    // earlier entries stay in front. A null entity changes nothing.
    void GetAllComponentsForEntity(const VQ::Entity* entity, VQ::Entity::ComponentArrayType& componentsOnEntity)
    {
        if (!entity)
        {
            return;
        }
        const VQ::Entity::ComponentArrayType& own = entity->GetComponents();
        componentsOnEntity.insert(componentsOnEntity.end(), own.begin(), own.end());
        // Pending and disabled components are asked for separately because the entity's own list,
        // copied above, is not where these two groups are looked up.
        AppendPendingAndDisabled(entity->GetId(), componentsOnEntity, true, true);
    }

    // The id must be valid, because GetEntityById asserts otherwise. A valid id without an entity
    // leaves the array as it was.
    void GetAllComponentsForEntity(const VQ::EntityId& entityId, VQ::Entity::ComponentArrayType& componentsOnEntity)
    {
        GetAllComponentsForEntity(GetEntityById(entityId), componentsOnEntity);
    }

    // Searches the entity's own components, then on request the pending and the disabled ones, and
    // stops at the first match. Types are compared by underlying type, so a wrapped component
    // counts as the type inside.
    bool EntityHasComponentOfType(const VQ::EntityId& entityId, const VQ::Uuid& componentType, bool checkPendingComponents, bool checkDisabledComponents)
    {
        VQ::Entity* entity = nullptr;
        // Goes to the bus directly instead of through GetEntityById, so an invalid id does not
        // trip the assert there.
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        if (!entity)
        {
            return false;
        }
        if (HasComponentOfUnderlyingType(entity->GetComponents(), componentType))
        {
            return true;
        }
        // The first pass stands for the pending components, the second for the disabled ones. Each
        // pass runs only if its own flag was set.
        for (const bool pending : { true, false })
        {
            if (pending ? !checkPendingComponents : !checkDisabledComponents)
            {
                continue;
            }
            VQ::Entity::ComponentArrayType others;
            // A fresh array per pass keeps the two groups apart, and the disabled components are
            // not fetched at all when a pending one already matched.
            AppendPendingAndDisabled(entityId, others, pending, !pending);
            if (HasComponentOfUnderlyingType(others, componentType))
            {
                return true;
            }
        }
        return false;
    }

    // Null for a null component, for an unreflected type or without a serialize context. The data
    // describes the underlying type, so attribute functions found in it must be called on
    // RuleInstance and not on a wrapper.
    const VQ::Serialize::ClassData* GetComponentClassData(const VQ::Component* component)
    {
        return component ? GetComponentClassDataForType(component->GetUnderlyingComponentType()) : nullptr;
    }

    const VQ::Serialize::ClassData* GetComponentClassDataForType(const VQ::Uuid& componentTypeId)
    {
        VQ::SerializeContext* serialize = SerializeContext();
        return serialize ? serialize->FindClassData(componentTypeId) : nullptr;
    }

    // A null component gives the null Uuid rather than an assert, so compare against that before
    // using the result as a bus address.
    VQ::Uuid GetComponentTypeId(const VQ::Component* component)
    {
        return component ? component->GetUnderlyingComponentType() : VQ::Uuid::CreateNull();
    }

    VQ::ComponentDescriptor* GetComponentDescriptor(const VQ::Component* component)
    {
        if (!component)
        {
            return nullptr;
        }
        VQ::ComponentDescriptor* descriptor = nullptr;
        // The bus is addressed by type id, here that of the underlying type. A type with no
        // descriptor connected leaves the pointer null.
        VQ::ComponentDescriptorBus::EventResult(descriptor, component->GetUnderlyingComponentType(), &VQ::ComponentDescriptor::GetDescriptor);
        return descriptor;
    }

    // Unlike GetComponentDescriptor, this uses the component's own RTTI type as the address. For a
    // wrapper the lookup therefore concerns the wrapper's type and not the type it holds.
    Components::EditorComponentDescriptor* GetEditorComponentDescriptor(const VQ::Component* component)
    {
        Components::EditorComponentDescriptor* descriptor = nullptr;
        if (component)
        {
            Components::EditorComponentDescriptorBus::EventResult(
                descriptor, component->RTTI_GetType(), &Components::EditorComponentDescriptor::GetEditorDescriptor);
        }
        return descriptor;
    }

    // Meant for components known to derive from EditorComponentBase. Any other component trips the
    // assert, and the caller then gets the null result of the cast.
    Components::EditorComponentBase* GetEditorComponent(VQ::Component* component)
    {
        auto* editorComponent = VQ::RttiCast<Components::EditorComponentBase>(component);
        VQ_Assert(editorComponent, "Editor component does not derive from EditorComponentBase");
        return editorComponent;
    }

    // Tries three sources in turn: the name override attribute, the name in the edit data, and the
    // class name from GetNameFromComponentClassData. The override comes first because it can be
    // computed from the instance, so two components of one class may show different names.
    VQStd::string GetFriendlyComponentName(const VQ::Component* component)
    {
        if (!component)
        {
            return {};
        }
        const VQ::Serialize::ClassData* classData = GetComponentClassData(component);
        if (const VQ::Edit::ElementData* editorData = EditorDataOf(classData))
        {
            if (VQ::Attribute* nameAttribute = editorData->FindAttribute(NameLabelOverrideAttribute))
            {
                // An override may be a member function of the reflected class, so it has to run on
                // the underlying component.
                void* instance = RuleInstance(component);
                const char* text = nullptr;
                // The attribute may hold its text in different types, so each form is tried until
                // one can be read. The first readable form is final even when empty: a null
                // pointer becomes an empty string and does not lead on to the class name.
                if (VQ::ReadAttributeValue(nameAttribute, instance, text))
                {
                    return text ? VQStd::string(text) : VQStd::string();
                }
                VQStd::string_view view;
                if (VQ::ReadAttributeValue(nameAttribute, instance, view))
                {
                    return VQStd::string(view);
                }
                VQStd::string name;
                VQ::ReadAttributeValue(nameAttribute, instance, name);
                return name;
            }
        }
        if (classData && classData->m_editData && classData->m_editData->m_name)
        {
            return classData->m_editData->m_name;
        }
        return GetNameFromComponentClassData(component);
    }

    // Never returns null; without a description the result is an empty literal. Otherwise the
    // pointer leads into the reflected class data, so callers must not free it, and should copy
    // the text if they need it beyond the life of that data.
    const char* GetFriendlyComponentDescription(const VQ::Component* component)
    {
        const VQ::Serialize::ClassData* classData = GetComponentClassData(component);
        return classData && classData->m_editData && classData->m_editData->m_description ? classData->m_editData->m_description : "";
    }

    // A class without edit data is not shown. One that has edit data is shown unless its
    // visibility attribute reads as the hide value, so showing is the default once a class is
    // described for editing.
    bool ShouldInspectorShowComponent(const VQ::Component* component)
    {
        const VQ::Serialize::ClassData* classData = GetComponentClassData(component);
        // This return also covers a null component, whose class data is null. It must stay ahead
        // of RuleInstance below, which dereferences the component.
        if (!classData || !classData->m_editData)
        {
            return false;
        }
        const VQ::Edit::ElementData* editorData = EditorDataOf(classData);
        VQ::Attribute* visibility = editorData ? editorData->FindAttribute(VisibilityAttribute) : nullptr;
        VQ::Crc32 value;
        // Visibility may depend on the state of this one component, so it is read with the
        // instance. If it cannot be read as a Crc32, the component is shown.
        if (!VQ::ReadAttributeValue(visibility, RuleInstance(component), value))
        {
            return true;
        }
        return value != PropertyVisibilityHide;
    }

    // Keeps the remaining components in their order. Null entries and components without edit data
    // go as well, because ShouldInspectorShowComponent answers false for them. Only the array
    // shrinks; no component is destroyed.
    void RemoveHiddenComponents(VQ::Entity::ComponentArrayType& componentsOnEntity)
    {
        componentsOnEntity.erase(std::remove_if(componentsOnEntity.begin(), componentsOnEntity.end(),
                                     [](const VQ::Component* component) { return !ShouldInspectorShowComponent(component); }),
            componentsOnEntity.end());
    }

    // Index 0 is a real position, so the absence of an index is reported by an empty optional and
    // not by a special number. No instance is passed to the read: the index belongs to the class,
    // and all its components share it.
    VQStd::optional<int> GetFixedComponentListIndex(const VQ::Component* component)
    {
        const VQ::Edit::ElementData* editorData = EditorDataOf(GetComponentClassData(component));
        if (const int* index = editorData ? StoredAttributeValue<int>(editorData->FindAttribute(FixedComponentListIndexAttribute)) : nullptr)
        {
            return *index;
        }
        return std::nullopt;
    }

    // A fixed index pins a component to its place in the list, so exactly the components without
    // one can be dragged.
    bool IsComponentDraggable(const VQ::Component* component)
    {
        return !GetFixedComponentListIndex(component).has_value();
    }

    // Decides by the first rule that applies. An explicit attribute wins either way, then presence
    // in the game, layer or level menu means removable, and last a wrapper that holds no template
    // is removable. Anything else stays. A class that is in the game menu but carries the
    // attribute with false is therefore not removable.
    bool IsComponentRemovable(const VQ::Component* component)
    {
        if (!component)
        {
            return false;
        }
        const VQ::Serialize::ClassData* classData = GetComponentClassData(component);
        if (const VQ::Edit::ElementData* editorData = EditorDataOf(classData))
        {
            if (const bool* removable = StoredAttributeValue<bool>(editorData->FindAttribute(RemoveableByUserAttribute)))
            {
                return *removable;
            }
        }
        // What a user can add from a menu can also be taken off again. The null test comes first
        // because the menu functions take the class data by reference.
        if (classData &&
            (AppearsInGameComponentMenu(*classData) || AppearsInComponentMenu(*classData, LayerMenu) ||
             AppearsInComponentMenu(*classData, LevelMenu)))
        {
            return true;
        }
        if (auto* wrapper = VQ::RttiCast<const Components::GenericComponentWrapper>(component))
        {
            // Reached only when neither the attribute nor a menu settled the matter. An empty
            // wrapper can be removed, whereas one holding a component follows the default and
            // cannot.
            return wrapper->GetTemplate() == nullptr;
        }
        return false;
    }

    // Besides the Crc32 and list forms this accepts an older boolean form of the menu attribute,
    // which AppearsInComponentMenu does not. Asking that function about the game menu would thus
    // turn down a class that passes here.
    bool AppearsInGameComponentMenu(const VQ::Serialize::ClassData& classData)
    {
        const VQ::Edit::ElementData* editorData = EditorDataOf(&classData);
        if (!editorData)
        {
            return false;
        }
        // All attributes are walked, rather than the first one found by id, because a class may
        // carry the menu attribute several times, once for each menu.
        for (const auto& [attributeId, attribute] : editorData->m_attributes)
        {
            if (attributeId != AppearsInAddComponentMenuAttribute)
            {
                continue;
            }
            if (MenuAttributeNames(attribute, GameMenu))
            {
                return true;
            }
            bool legacy = false;
            // Tried only after the menu forms did not match. A readable boolean settles the
            // question at once, whether true or false, and later attributes are not looked at.
            if (VQ::ReadAttributeValue(attribute, nullptr, legacy))
            {
                static std::atomic<bool> warned{ false };
                // The exchange returns the earlier value, so even with several threads just one
                // caller sees false and prints. The flag is shared by all classes: only the first
                // one met in a run is named.
                if (!warned.exchange(true))
                {
                    VQ_Warning(classData.m_name, false, "%s %s 'AppearsInAddComponentMenu' uses legacy value 'true', should be 'VQ_CRC(\"Game\")'.",
                        classData.m_name, classData.m_typeId.ToString<VQStd::string>().c_str());
                }
                return legacy;
            }
        }
        return false;
    }

    // True when at least one of the class's menu attributes names the menu, either as a single
    // value or within a list. Classes without editor data appear in no menu.
    bool AppearsInComponentMenu(const VQ::Serialize::ClassData& classData, VQ::Crc32 menu)
    {
        const VQ::Edit::ElementData* editorData = EditorDataOf(&classData);
        if (!editorData)
        {
            return false;
        }
        return std::any_of(editorData->m_attributes.begin(), editorData->m_attributes.end(),
            [menu](const auto& pair) { return pair.first == AppearsInAddComponentMenuAttribute && MenuAttributeNames(pair.second, menu); });
    }

    // Tests a class, not a component, by the services its descriptor reports. One provided service
    // found in the filter is enough, and one found in the incompatible filter rules the class out.
    // For a class providing {A, B}, the filter {B, C} matches through B, but adding A to the
    // incompatible filter turns the result to false.
    bool OffersRequiredServices(const VQ::Serialize::ClassData* componentClass, std::span<const VQ::ComponentServiceType> serviceFilter,
        std::span<const VQ::ComponentServiceType> incompatibleServiceFilter)
    {
        if (!componentClass)
        {
            VQ_Assert(false, "Component class must not be null");
            return false;
        }
        VQ::ComponentDescriptor* descriptor = nullptr;
        VQ::ComponentDescriptorBus::EventResult(descriptor, componentClass->m_typeId, &VQ::ComponentDescriptor::GetDescriptor);
        // Comes before the empty filter test, so a class without a descriptor is refused even when
        // nothing particular is asked for.
        if (!descriptor)
        {
            return false;
        }
        // An empty filter accepts the class at this point, before the incompatible services are
        // considered.
        if (serviceFilter.empty())
        {
            return true;
        }
        VQ::ComponentDescriptor::DependencyArrayType provided;
        // No instance exists for a class, so null is passed and the services are those the type
        // declares by itself.
        descriptor->GetProvidedServices(provided, nullptr);
        const auto listed = [&provided](std::span<const VQ::ComponentServiceType> services)
        {
            return std::any_of(provided.begin(), provided.end(),
                [services](const VQ::ComponentServiceType& service) { return std::find(services.begin(), services.end(), service) != services.end(); });
        };
        return listed(serviceFilter) && !listed(incompatibleServiceFilter);
    }

    // With no incompatible services listed, only the first filter can turn a class with a
    // descriptor down.
    bool OffersRequiredServices(const VQ::Serialize::ClassData* componentClass, std::span<const VQ::ComponentServiceType> serviceFilter)
    {
        return OffersRequiredServices(componentClass, serviceFilter, {});
    }

    // Goes through the reflected classes derived from Component until one provides the service.
    // This costs a descriptor lookup and a fresh service list per class, so the result is worth
    // keeping if it is needed often.
    bool IsComponentWithServiceRegistered(const VQ::Crc32& serviceId)
    {
        VQ::SerializeContext* serialize = SerializeContext();
        if (!serialize)
        {
            return false;
        }
        bool found = false;
        serialize->EnumerateDerived(
            [&found, &serviceId](const VQ::Serialize::ClassData* classData, const VQ::Uuid&)
            {
                VQ::ComponentDescriptor* descriptor = nullptr;
                VQ::ComponentDescriptorBus::EventResult(descriptor, classData->m_typeId, &VQ::ComponentDescriptor::GetDescriptor);
                if (!descriptor)
                {
                    // In this callback true means carry on. A class without a descriptor says
                    // nothing about services and must not end the search.
                    return true;
                }
                VQ::ComponentDescriptor::DependencyArrayType provided;
                descriptor->GetProvidedServices(provided, nullptr);
                // The flag can be assigned anew for each class because the enumeration ends at the
                // first hit, so a later class cannot reset it to false.
                found = std::find(provided.begin(), provided.end(), serviceId) != provided.end();
                return !found;
            },
            VQ::VqTypeInfo<VQ::Component>::Uuid(), VQ::VqTypeInfo<VQ::Component>::Uuid());
        return found;
    }

    // True when the entities share one prefab instance and it is the one that holds the root
    // entity. Once the interface has confirmed that they share an instance, looking at the first
    // entity is enough.
    bool EntitiesBelongToSamePrefab(const EntityIdList& entityIds, VQ::EntityId rootEntityId)
    {
        auto* prefabs = VQ::Interface<Prefab::PrefabPublicInterface>::Get();
        if (!prefabs)
        {
            VQ_Assert(false, "EditorEntityHelpers::EntitiesBelongToSamePrefab - Could not get the prefab public interface.");
            return false;
        }
        // An empty list names no prefab.
        if (entityIds.empty() || !prefabs->EntitiesBelongToSameInstance(entityIds))
        {
            return false;
        }
        const VQ::EntityId first = entityIds.front();
        VQ::EntityId container = prefabs->GetInstanceContainerEntityId(first);
        // An instance's container names itself as its container. For a nested instance the
        // question is moved to the container's parent, giving the instance around it. The level's
        // container is exempt and keeps itself.
        if (first == container && !prefabs->IsLevelInstanceContainerEntity(first))
        {
            // A nested instance's container is edited as part of the instance that holds it.
            VQ::EntityId parent;
            VQ::TransformBus::EventResult(parent, first, &VQ::TransformInterface::GetParentId);
            container = prefabs->GetInstanceContainerEntityId(parent);
        }
        return container == prefabs->GetInstanceContainerEntityId(rootEntityId);
    }
} // namespace VqToolsFramework

namespace VqToolsFramework
{
    namespace
    {
        //! The root level's order lives on another entity, whose own announcement does not reach the root's listeners.
        void AnnounceForParent(VQ::EntityId parentId, VQ::EntityId sortEntityId)
        {
            // For a valid parent both ids are equal and nothing is sent here. They differ when an
            // invalid parent, meaning the root level, was mapped to the metadata entity; the event
            // then goes to listeners on the invalid id.
            if (parentId != sortEntityId)
            {
                EditorEntitySortNotificationBus::Event(parentId, &EditorEntitySortNotifications::ChildEntityOrderArrayUpdated);
            }
        }
    } // namespace

    // Maps a parent to the entity that stores the order of its children. A valid parent stores its
    // own, while an invalid one stands for the root level and maps to the metadata entity of the
    // editor context's root slice. Without a root slice or metadata entity the result is invalid,
    // and sort requests sent to it may find no handler.
    VQ::EntityId GetEntityIdForSortInfo(VQ::EntityId parentId)
    {
        if (parentId.IsValid())
        {
            return parentId;
        }
        VqFramework::EntityContextId contextId = VQ::Uuid::CreateNull();
        EditorEntityContextRequestBus::BroadcastResult(contextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        VQ::SliceComponent* rootSlice = nullptr;
        VqFramework::SliceEntityOwnershipServiceRequestBus::EventResult(
            rootSlice, contextId, &VqFramework::SliceEntityOwnershipServiceRequests::GetRootSlice);
        return rootSlice && rootSlice->GetMetadataEntity() ? rootSlice->GetMetadataEntity()->GetId() : VQ::EntityId();
    }

    // The parent is announced only if the sort entity reports that the child was really added.
    // With no handler the flag stays false, so listeners are not told of a change that did not
    // take place.
    void AddEntityIdToSortInfo(VQ::EntityId parentId, VQ::EntityId childId, bool forceAddToBack)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::AddEntityIdToSortInfo(VQ::EntityId, VQ::EntityId, bool)");
        const VQ::EntityId sortEntityId = GetEntityIdForSortInfo(parentId);
        bool added = false;
        EditorEntitySortRequestBus::EventResult(added, sortEntityId, &EditorEntitySortRequests::AddChildEntity, childId, forceAddToBack);
        if (added)
        {
            AnnounceForParent(parentId, sortEntityId);
        }
    }

    // Same sequence as the other overload, but the place is given by the sibling the child should
    // precede. The type of the third argument picks the overload.
    void AddEntityIdToSortInfo(VQ::EntityId parentId, VQ::EntityId childId, VQ::EntityId beforeEntity)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::AddEntityIdToSortInfo(VQ::EntityId, VQ::EntityId, VQ::EntityId)");
        const VQ::EntityId sortEntityId = GetEntityIdForSortInfo(parentId);
        bool added = false;
        EditorEntitySortRequestBus::EventResult(added, sortEntityId, &EditorEntitySortRequests::AddChildEntityAtPosition, childId, beforeEntity);
        if (added)
        {
            AnnounceForParent(parentId, sortEntityId);
        }
    }

    // Announces only a real removal; a child the order did not contain causes no event from here.
    void RemoveEntityIdFromSortInfo(VQ::EntityId parentId, VQ::EntityId childId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::RemoveEntityIdFromSortInfo(VQ::EntityId, VQ::EntityId)");
        const VQ::EntityId sortEntityId = GetEntityIdForSortInfo(parentId);
        bool removed = false;
        EditorEntitySortRequestBus::EventResult(removed, sortEntityId, &EditorEntitySortRequests::RemoveChildEntity, childId);
        if (removed)
        {
            AnnounceForParent(parentId, sortEntityId);
        }
    }

    // Replaces the whole order instead of editing it, so the list should name every child that is
    // to keep a place. False means that no handler took the list or that it was refused, and then
    // nothing is announced.
    bool SetEntityChildOrder(VQ::EntityId parentId, const EntityIdList& children)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "bool VqToolsFramework::SetEntityChildOrder(VQ::EntityId, const EntityIdList &)");
        const VQ::EntityId sortEntityId = GetEntityIdForSortInfo(parentId);
        bool set = false;
        EditorEntitySortRequestBus::EventResult(set, sortEntityId, &EditorEntitySortRequests::SetChildEntityOrderArray, children);
        if (!set)
        {
            return false;
        }
        AnnounceForParent(parentId, sortEntityId);
        return true;
    }

    // Puts a child back at a remembered index. With the order [A, B, C], child A and index 2, A is
    // first taken out, leaving [B, C], and then inserted at 2 to give [B, C, A]. The result goes
    // through SetEntityChildOrder, so listeners hear of it in the usual way.
    bool RecoverEntitySortInfo(VQ::EntityId parentId, VQ::EntityId childId, VQ::u64 sortIndex)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "bool VqToolsFramework::RecoverEntitySortInfo(VQ::EntityId, VQ::EntityId, VQ::u64)");
        EntityIdList order;
        EditorEntitySortRequestBus::EventResult(order, GetEntityIdForSortInfo(parentId), &EditorEntitySortRequests::GetChildEntityOrderArray);
        // Removing the old entry first keeps the child from being listed twice. It also means that
        // the index counts positions among the other children.
        if (auto found = std::find(order.begin(), order.end(), childId); found != order.end())
        {
            order.erase(found);
        }
        // The remembered index may lie beyond a list that has become shorter. Clamping it to the
        // size appends the child, where an iterator past the end would be undefined behavior. An
        // index of 9 on two entries becomes 2.
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min<VQ::u64>(sortIndex, order.size())), childId);
        return SetEntityChildOrder(parentId, order);
    }

    // For a valid parent this gives the stored order cut down to the current children; a child the
    // stored order does not contain is not added. For the root level the children come back just
    // as the info model lists them.
    EntityIdList GetEntityChildOrder(VQ::EntityId parentId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityIdList VqToolsFramework::GetEntityChildOrder(VQ::EntityId)");
        EntityIdList children;
        EditorEntityInfoRequestBus::EventResult(children, parentId, &EditorEntityInfoRequests::GetChildren);
        if (!parentId.IsValid())
        {
            return children;
        }
        EntityIdList order;
        EditorEntitySortRequestBus::EventResult(order, parentId, &EditorEntitySortRequests::GetChildEntityOrderArray);
        // The stored order can still name entities that are no longer children here. The set makes
        // each test a constant-time lookup on average, and the erase keeps the remaining order.
        const VQStd::unordered_set<VQ::EntityId> current(children.begin(), children.end());
        order.erase(std::remove_if(order.begin(), order.end(), [&current](const VQ::EntityId& id) { return current.count(id) == 0; }), order.end());
        return order;
    }

    // Builds the path of child indices from the root down to the entity. If it has index 2 under a
    // parent that has index 0 at the root, the list becomes [0, 2]. Entries are put in front of
    // whatever the list holds, so pass an empty one.
    void GetEntityLocationInHierarchy(const VQ::EntityId& entityId, VQStd::list<VQ::u64>& location)
    {
        VisitParentChain(entityId, GetModelParentId,
            [&location](const VQ::EntityId& current)
            {
                // Stays 0 when no sort handler answers, so such a level counts like a first child.
                VQ::u64 index = 0;
                EditorEntitySortRequestBus::EventResult(
                    index, GetEntityIdForSortInfo(GetModelParentId(current)), &EditorEntitySortRequests::GetChildEntityIndex, current);
                // The walk goes upwards, so each ancestor's index belongs in front of those
                // already gathered.
                location.push_front(index);
                return true;
            });
    }

    // Orders entities as they would appear in a fully expanded tree. Paths are compared element by
    // element, and a parent's path is the beginning of its children's paths, so [0] comes before
    // [0, 2], and both come before [1].
    void SortEntitiesByLocationInHierarchy(EntityIdList& entityIds)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::SortEntitiesByLocationInHierarchy(EntityIdList &)");
        // Paths are worked out once before sorting. The comparison runs many times, and each walk
        // would cost several bus calls per level.
        VQStd::unordered_map<VQ::EntityId, VQStd::list<VQ::u64>> locations;
        for (const VQ::EntityId& entityId : entityIds)
        {
            // An id listed twice keeps the one location it has: walked again, its path would be doubled and sort
            // it behind its own children.
            if (auto [entry, added] = locations.try_emplace(entityId); added)
            {
                GetEntityLocationInHierarchy(entityId, entry->second);
            }
        }
        std::sort(entityIds.begin(), entityIds.end(),
            [&locations](const VQ::EntityId& lhs, const VQ::EntityId& rhs)
            {
                // Every id was entered above, so the index operator only looks up and never
                // inserts while the sort is running.
                const auto& left = locations[lhs];
                const auto& right = locations[rhs];
                return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
            });
    }

    // Takes the slice from the context that owns the entity, whereas GetEntityIdForSortInfo always
    // uses the editor's context. Null for an invalid id, for an entity without an owning context,
    // or if that context has no root slice.
    VQ::SliceComponent* GetEntityRootSlice(VQ::EntityId entityId)
    {
        if (!entityId.IsValid())
        {
            return nullptr;
        }
        VqFramework::EntityContextId contextId = VQ::Uuid::CreateNull();
        VqFramework::EntityIdContextQueryBus::EventResult(contextId, entityId, &VqFramework::EntityIdContextQueries::GetOwningContextId);
        if (contextId.IsNull())
        {
            return nullptr;
        }
        VQ::SliceComponent* rootSlice = nullptr;
        VqFramework::SliceEntityOwnershipServiceRequestBus::EventResult(
            rootSlice, contextId, &VqFramework::SliceEntityOwnershipServiceRequests::GetRootSlice);
        return rootSlice;
    }
} // namespace VqToolsFramework

namespace VqToolsFramework
{
    namespace
    {
        // Applies the setter to an entity and everything below it. The setter is called at most
        // once for each valid id, with the same value throughout, and decides alone which state is
        // changed.
        template<class Set>
        void SetRecursively(const VQ::EntityId& entityId, bool value, const Set& set)
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::SetStateRecursively(VQ::EntityId, bool)");
            if (!entityId.IsValid())
            {
                return;
            }
            // Depth first, parents before children as before; child lists come from stored parents and may
            // lead back to an entity above, so each entity is set once and the walk keeps no stack of calls.
            VQStd::unordered_set<VQ::EntityId> done;
            // The list serves as a stack: entities are taken from the back, and children are added
            // there too.
            EntityIdList pending{ entityId };
            while (!pending.empty())
            {
                const VQ::EntityId current = pending.back();
                pending.pop_back();
                // The insert doubles as the test for entities already done. This is what ends the
                // walk when child lists form a loop.
                if (!current.IsValid() || !done.insert(current).second)
                {
                    continue;
                }
                set(current, value);
                EntityIdList children;
                EditorEntityInfoRequestBus::EventResult(children, current, &EditorEntityInfoRequests::GetChildren);
                // Added in reverse so that the first child ends up at the back and is taken next.
                // For children [B, C] the stack receives C and then B, so B and all below it are
                // finished before C.
                pending.insert(pending.end(), children.rbegin(), children.rend());
            }
        }

        //! The clicked entity's new value goes to the whole selection when it is selected, else to the entity alone.
        void ToggleForSelection(const VQ::EntityId& entityId, bool newValue, const char* batchName, void (*set)(const VQ::EntityId&, bool))
        {
            // Lives until the function returns, so the changes to all selected entities fall into
            // one undo batch.
            ScopedUndoBatch undo(batchName);
            if (IsSelected(entityId))
            {
                EntityIdList selected;
                ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);
                for (const VQ::EntityId& id : selected)
                {
                    set(id, newValue);
                }
            }
            else
            {
                set(entityId, newValue);
            }
        }
    } // namespace

    // Locks or unlocks the entity along with all its descendants. An entity without a lock handler
    // is passed over, but the walk still goes on to its children.
    void SetEntityLockState(const VQ::EntityId& entityId, bool locked)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::SetEntityLockState(const VQ::EntityId &, bool)");
        SetRecursively(entityId, locked,
            [](const VQ::EntityId& id, bool value) { EditorLockComponentRequestBus::Event(id, &EditorLockComponentRequests::SetLocked, value); });
    }

    // Sets the visibility flag on the entity and all its descendants. Whether an entity then shows
    // is a separate question, which IsEntityVisible puts to the info model.
    void SetEntityVisibility(const VQ::EntityId& entityId, bool visible)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::SetEntityVisibility(const VQ::EntityId &, bool)");
        SetRecursively(entityId, visible,
            [](const VQ::EntityId& id, bool value) { EditorVisibilityRequestBus::Event(id, &EditorVisibilityRequests::SetVisibilityFlag, value); });
    }

    void ToggleEntityLockState(const VQ::EntityId& entityId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::ToggleEntityLockState(const VQ::EntityId &)");
        if (entityId.IsValid())
        {
            // The new value is taken from the clicked entity alone, before anything changes. A
            // mixed selection therefore ends up uniform: clicking an unlocked entity locks all
            // selected ones, including those already locked.
            ToggleForSelection(entityId, !IsEntitySetToBeLocked(entityId), "Toggle Entity Lock State", &SetEntityLockState);
        }
    }

    void ToggleEntityVisibility(const VQ::EntityId& entityId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::ToggleEntityVisibility(const VQ::EntityId &)");
        if (entityId.IsValid())
        {
            // Reads the entity's own flag rather than IsEntityVisible, because that flag is what
            // SetEntityVisibility writes.
            ToggleForSelection(entityId, !IsEntitySetToBeVisible(entityId), "Toggle Entity Visibility", &SetEntityVisibility);
        }
    }

    // The entity's own lock flag, as opposed to the state IsEntityLocked reads from the info
    // model. Without a lock handler the entity counts as unlocked.
    bool IsEntitySetToBeLocked(const VQ::EntityId& entityId)
    {
        bool locked = false;
        EditorLockComponentRequestBus::EventResult(locked, entityId, &EditorLockComponentRequests::GetLocked);
        return locked;
    }

    bool IsEntitySetToBeVisible(const VQ::EntityId& entityId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "bool VqToolsFramework::IsEntitySetToBeVisible(const VQ::EntityId &)");
        // Starts as true, so an entity without a visibility handler counts as set to visible.
        // IsEntityVisible has the opposite default.
        bool visible = true;
        EditorVisibilityRequestBus::EventResult(visible, entityId, &EditorVisibilityRequests::GetVisibilityFlag);
        return visible;
    }

    bool IsEntityLocked(const VQ::EntityId& entityId)
    {
        bool locked = false;
        EditorEntityInfoRequestBus::EventResult(locked, entityId, &EditorEntityInfoRequests::IsLocked);
        return locked;
    }

    bool IsEntityVisible(const VQ::EntityId& entityId)
    {
        // An entity the info model does not know is reported as not visible, which also makes
        // IsSelectableInViewport refuse it.
        bool visible = false;
        EditorEntityInfoRequestBus::EventResult(visible, entityId, &EditorEntityInfoRequests::IsVisible);
        return visible;
    }

    bool IsSelectableInViewport(const VQ::EntityId& entityId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "bool VqToolsFramework::IsSelectableInViewport(const VQ::EntityId &)");
        // The cheap model answers first: a hidden or locked entity needs neither interface.
        if (!IsEntityVisible(entityId) || IsEntityLocked(entityId))
        {
            return false;
        }
        // Focus mode and container entities restrict selection only if their interface is
        // registered. Without one, that check is passed over and does not block the entity.
        if (const FocusModeInterface* focusMode = VQ::Interface<FocusModeInterface>::Get();
            focusMode && !focusMode->IsInFocusSubTree(entityId))
        {
            return false;
        }
        const ContainerEntityInterface* containers = VQ::Interface<ContainerEntityInterface>::Get();
        return !(containers && containers->IsUnderClosedContainerEntity(entityId));
    }

    VQ::Vector3 GetWorldTranslation(const VQ::EntityId& entityId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "VQ::Vector3 VqToolsFramework::GetWorldTranslation(const VQ::EntityId &)");
        // Zero is also the answer for an entity without a transform handler, so the result alone
        // does not tell that case from an entity at the origin.
        VQ::Vector3 translation = VQ::Vector3::CreateZero();
        VQ::TransformBus::EventResult(translation, entityId, &VQ::TransformInterface::GetWorldTranslation);
        return translation;
    }

    VQ::Vector3 GetLocalTranslation(const VQ::EntityId& entityId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "VQ::Vector3 VqToolsFramework::GetLocalTranslation(const VQ::EntityId &)");
        VQ::Vector3 translation = VQ::Vector3::CreateZero();
        VQ::TransformBus::EventResult(translation, entityId, &VQ::TransformInterface::GetLocalTranslation);
        return translation;
    }

    VQ::Transform GetWorldTransform(const VQ::EntityId& entityId)
    {
        // Without a transform handler the identity is returned, which callers cannot tell apart
        // from a real identity transform.
        VQ::Transform transform = VQ::Transform::CreateIdentity();
        VQ::TransformBus::EventResult(transform, entityId, &VQ::TransformInterface::GetWorldTM);
        return transform;
    }

    void SetWorldTransform(const VQ::EntityId& entityId, const VQ::Transform& transform)
    {
        VQ::TransformBus::Event(entityId, &VQ::TransformInterface::SetWorldTM, transform);
    }

    void SelectEntity(const VQ::EntityId& entityId)
    {
        SelectEntities({ entityId });
    }

    void SelectEntities(const EntityIdList& entityIds)
    {
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, entityIds);
    }

    // Arranges components by the order stored for the entity's inspector. With the order [7, 3]
    // and components 3, 9 and 7, the positions are 1, 2 and 0, giving 7, 3, 9. If no order is
    // stored, the array is left untouched.
    void SortComponentsByOrder(const VQ::EntityId& entityId, VQ::Entity::ComponentArrayType& componentsOnEntity)
    {
        ComponentOrderArray order;
        EditorInspectorComponentRequestBus::EventResult(order, entityId, &EditorInspectorComponentRequests::GetComponentOrderArray);
        if (order.empty())
        {
            return;
        }
        // An id that is not in the order gets the position one past its end, which puts it behind
        // all listed components. A null entry is looked up under the invalid component id.
        const auto positionOf = [&order](const VQ::Component* component)
        { return std::find(order.begin(), order.end(), component ? component->GetId() : VQ::InvalidComponentId) - order.begin(); };
        std::sort(componentsOnEntity.begin(), componentsOnEntity.end(),
            [&positionOf](const VQ::Component* lhs, const VQ::Component* rhs) { return positionOf(lhs) < positionOf(rhs); });
    }

    // Puts components with a fixed index first, by that index, then those the user cannot remove,
    // then the removable ones. Given removable X, Y fixed at 1, non-removable Z and W fixed at 0,
    // the result is W, Y, Z, X.
    void SortComponentsByPriority(VQ::Entity::ComponentArrayType& componentsOnEntity)
    {
        VQStd::vector<std::pair<VQ::Component*, int>> entries;
        entries.reserve(componentsOnEntity.size());
        for (size_t index = 0; index < componentsOnEntity.size(); ++index)
        {
            // The original position is stored with each component because std::sort is not stable.
            // It breaks ties within the removable and the non-removable group, so these keep their
            // order.
            entries.emplace_back(componentsOnEntity[index], static_cast<int>(index));
        }
        std::sort(entries.begin(), entries.end(),
            [](const auto& lhs, const auto& rhs)
            {
                const VQStd::optional<int> lhsFixed = GetFixedComponentListIndex(lhs.first);
                const VQStd::optional<int> rhsFixed = GetFixedComponentListIndex(rhs.first);
                if (lhsFixed)
                {
                    // A fixed component goes ahead of any without an index. Between two fixed ones
                    // the smaller index wins.
                    return !rhsFixed || *lhsFixed < *rhsFixed;
                }
                if (rhsFixed)
                {
                    return false;
                }
                const bool lhsRemovable = IsComponentRemovable(lhs.first);
                const bool rhsRemovable = IsComponentRemovable(rhs.first);
                if (lhsRemovable != rhsRemovable)
                {
                    // The components differ here, so the left one goes first exactly when it is
                    // the one that cannot be removed.
                    return !lhsRemovable;
                }
                return lhs.second < rhs.second;
            });
        for (size_t index = 0; index < entries.size(); ++index)
        {
            // There is one entry for each original component, so writing back by index fills the
            // array exactly.
            componentsOnEntity[index] = entries[index].first;
        }
    }

    EntityCompositionRequests::RemoveComponentsOutcome RemoveComponents(std::span<VQ::Component* const> components)
    {
        // Starts as an error with an empty text, so a request that no handler answers is reported
        // as failed and not as an empty success.
        EntityCompositionRequests::RemoveComponentsOutcome outcome = VQStd::unexpected<VQStd::string>(VQStd::string());
        EntityCompositionRequestBus::BroadcastResult(outcome, &EntityCompositionRequests::RemoveComponents, components);
        return outcome;
    }

    EntityCompositionRequests::RemoveComponentsOutcome RemoveComponents(std::initializer_list<VQ::Component*> components)
    {
        // The span only views the array behind the initializer list, which lasts for the duration
        // of this call. Whoever receives it must not keep it afterwards.
        return RemoveComponents(std::span<VQ::Component* const>(components.begin(), components.size()));
    }

    // Sends all components in one request and gets no result back, so a caller that must know the
    // outcome has to look at the components afterwards.
    void EnableComponents(std::span<VQ::Component* const> components)
    {
        EntityCompositionRequestBus::Broadcast(&EntityCompositionRequests::EnableComponents, components);
    }

    void EnableComponents(std::initializer_list<VQ::Component*> components)
    {
        EnableComponents(std::span<VQ::Component* const>(components.begin(), components.size()));
    }

    // Counterpart of EnableComponents, also without a result. Components disabled on an entity are
    // the ones EntityHasComponentOfType finds only when told to check disabled components.
    void DisableComponents(std::span<VQ::Component* const> components)
    {
        EntityCompositionRequestBus::Broadcast(&EntityCompositionRequests::DisableComponents, components);
    }

    void DisableComponents(std::initializer_list<VQ::Component*> components)
    {
        DisableComponents(std::span<VQ::Component* const>(components.begin(), components.size()));
    }
} // namespace VqToolsFramework
