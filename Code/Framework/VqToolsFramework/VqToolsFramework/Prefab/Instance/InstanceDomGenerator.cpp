/*
 * Copies instance and entity documents out of template documents, choosing the template by where
 * the focused prefab sits. Both template queries take the same path: find the focused instance,
 * climb from the asked instance towards it, turn the climbed instances into a JSON pointer and
 * look that up in the template of the instance reached. The container entity of the focused
 * instance goes a separate way, climbing on to the root and searching the ancestors from the top
 * down. Registration has to come first, since it fills the editor context id and the cached
 * interfaces that the lookups read.
 */
#include <VqToolsFramework/Prefab/Instance/InstanceDomGenerator.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <rapidjson/pointer.h>

namespace VqToolsFramework::Prefab
{
    VQ::Uuid InstanceDomGenerator::s_editorEntityContextId = VQ::Uuid::CreateNull();

    namespace
    {
        // The result points into root, so it lasts only while that document is unchanged; callers
        // copy it at once. Malformed pointer text and a path that leads nowhere both give null, so
        // a single check covers them.
        const PrefabDomValue* FindAtPointer(const PrefabDomValue& root, const VQStd::string& pointerText)
        {
            const rapidjson::Pointer pointer(pointerText.c_str(), pointerText.size());
            return pointer.IsValid() ? pointer.Get(root) : nullptr;
        }

        //! The focused instance, or none after the assert the caller names.
        const Instance* FindFocusedInstance(const VQ::Uuid& contextId, const char* missingInterface, const char* missingFocus)
        {
            auto* focusInterface = VQ::Interface<PrefabFocusInterface>::Get();
            if (!focusInterface)
            {
                VQ_Assert(false, "%s", missingInterface);
                return nullptr;
            }
            InstanceOptionalReference focused = focusInterface->GetFocusedPrefabInstance(contextId);
            if (!focused)
            {
                VQ_Assert(false, "%s", missingFocus);
                return nullptr;
            }
            return &focused->get();
        }
    } // namespace

    InstanceDomGenerator::~InstanceDomGenerator()
    {
        // Only this generator's own registration: another one registered in the meantime stays.
        if (VQ::Interface<InstanceDomGeneratorInterface>::Get() == this)
        {
            UnregisterInstanceDomGeneratorInterface();
        }
    }

    void InstanceDomGenerator::RegisterInstanceDomGeneratorInterface()
    {
        VQ::Interface<InstanceDomGeneratorInterface>::Register(this);
        s_editorEntityContextId = GetEntityContextId();

        // These three are looked up once and kept, so their providers have to be registered before
        // this call. A missing one leaves its member null, which the queries test for before use.
        m_instanceEntityMapperInterface = VQ::Interface<InstanceEntityMapperInterface>::Get();
        VQ_Assert(m_instanceEntityMapperInterface,
            "Prefab - InstanceDomGenerator::RegisterInstanceDomGeneratorInterface - InstanceEntityMapperInterface could not be found.");
        m_instanceToTemplateInterface = VQ::Interface<InstanceToTemplateInterface>::Get();
        VQ_Assert(m_instanceToTemplateInterface,
            "Prefab - InstanceDomGenerator::RegisterInstanceDomGeneratorInterface - InstanceToTemplateInterface could not be found.");
        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface,
            "Prefab - InstanceDomGenerator::RegisterInstanceDomGeneratorInterface - PrefabSystemComponentInterface could not be found.");
    }

    void InstanceDomGenerator::UnregisterInstanceDomGeneratorInterface()
    {
        // The editor's context id is shared by every generator: one never registered, or refused because another
        // holds the place, would otherwise blank it under the one that serves.
        if (VQ::Interface<InstanceDomGeneratorInterface>::Get() != this)
        {
            return;
        }
        m_prefabSystemComponentInterface = nullptr;
        m_instanceToTemplateInterface = nullptr;
        m_instanceEntityMapperInterface = nullptr;
        s_editorEntityContextId = VQ::Uuid::CreateNull();
        VQ::Interface<InstanceDomGeneratorInterface>::Unregister(this);
    }

    // Null covers a missing prefab system and an unknown template id alike. The pointer leads into
    // the template's own document, not into a copy.
    const PrefabDom* InstanceDomGenerator::FindTemplateDomOf(const Instance& instance) const
    {
        if (!m_prefabSystemComponentInterface)
        {
            return nullptr;
        }
        TemplateReference found = m_prefabSystemComponentInterface->FindTemplate(instance.GetTemplateId());
        return found ? &found->get().GetPrefabDom() : nullptr;
    }

    // Works in two stages: copy the instance's document from the template of the focused or root
    // instance, then patch that copy. If the instance is the focus, only its container entity is
    // replaced; if the focus lies below it, the focused template is laid over that part; otherwise
    // the first copy stands.
    void InstanceDomGenerator::GetInstanceDomFromTemplate(PrefabDom& instanceDom, const Instance& instance) const
    {
        VQ_Assert(instanceDom.IsNull(), "GetInstanceDomFromTemplate must be called with an empty instance to generate into.");

        const Instance* focused = FindFocusedInstance(s_editorEntityContextId,
            "Prefab - InstanceDomGenerator::GetInstanceDomFromTemplate - PrefabFocusInterface could not be found.",
            "Prefab - InstanceDomGenerator::GetInstanceDomFromTemplate - Could not get the focused instance. It should not be null.");
        if (!focused)
        {
            return;
        }

        // Stops at the focused instance when that is the instance or one of its ancestors, else
        // runs up to the root. With Car inside Root, Wheel inside Car and the focus on Car, asking
        // for Wheel reads Car's template, while asking for Root reads Root's.
        const InstanceClimbUpResult climb = PrefabInstanceUtils::ClimbUpToTargetOrRootInstance(instance, focused);
        if (!climb.m_reachedInstance)
        {
            VQ_Assert(false, "Prefab - InstanceDomGenerator::GetInstanceDomFromTemplate - Could not get the focused or root instance. It should not be null.");
            return;
        }

        const PrefabDom* reachedDom = FindTemplateDomOf(*climb.m_reachedInstance);
        const PrefabDomValue* found =
            reachedDom ? FindAtPointer(*reachedDom, PrefabInstanceUtils::GetRelativePathFromClimbedInstances(climb.m_climbedInstances, false)) : nullptr;
        if (!found)
        {
            VQ_Assert(false,
                "Prefab - InstanceDomGenerator::GetInstanceDomFromTemplate - Could not get the instance DOM stored in the focused or root template DOM.");
            return;
        }
        // A deep copy into the output's own allocator, so the patches below change the output and
        // never the template.
        instanceDom.CopyFrom(*found, instanceDom.GetAllocator());

        if (&instance == focused)
        {
            // The copy came from the focused instance's own template, which does not carry what
            // ancestors' templates override; the container entity is the one part taken from them.
            UpdateContainerEntityInDomFromHighestAncestor(instanceDom, instance);
            return;
        }
        if (!PrefabInstanceUtils::IsDescendantInstance(*focused, instance))
        {
            return;
        }

        const PrefabDom* focusedDom = FindTemplateDomOf(*focused);
        if (!focusedDom)
        {
            VQ_Assert(false,
                "Prefab - InstanceDomGenerator::GetInstanceDomFromTemplate - A focused instance was found but there is no corresponding prefab template "
                "associated with it.");
            return;
        }
        // Built on the output's allocator because the move into instanceDom below hands over its
        // nodes without copying them; nodes from an allocator of its own would be freed together
        // with focusedCopy.
        PrefabDom focusedCopy(&instanceDom.GetAllocator());
        focusedCopy.CopyFrom(*focusedDom, instanceDom.GetAllocator());
        // Has to happen before the copy is moved away: the overlay replaces the whole focused
        // subtree, including the container entity the root's template supplied, so the copy must
        // already carry the ancestor's one.
        UpdateContainerEntityInDomFromHighestAncestor(focusedCopy, *focused);

        const VQStd::string pathToFocus = PrefabInstanceUtils::GetRelativePathBetweenInstances(instance, *focused);
        // Set replaces the value at the path and leaves focusedCopy null. With Wheel inside Car
        // inside Root and the focus on Wheel, asking for Root overwrites only the part where Wheel
        // sits; the members of Root and Car stay as Root's template has them.
        rapidjson::Pointer(pathToFocus.c_str(), pathToFocus.size()).Set(instanceDom, focusedCopy.Move(), instanceDom.GetAllocator());
    }

    void InstanceDomGenerator::UpdateContainerEntityInDomFromHighestAncestor(PrefabDom& instanceDom, const Instance& instance) const
    {
        const InstanceClimbUpResult climb = PrefabInstanceUtils::ClimbUpToTargetOrRootInstance(instance, nullptr);
        // A root has no ancestor that could override its container entity, so the document keeps
        // the one it came with.
        if (climb.m_reachedInstance == &instance)
        {
            return;
        }
        PrefabDom containerEntityDom(&instanceDom.GetAllocator());
        GenerateContainerEntityDomFromClimbUpResult(containerEntityDom, climb);
        if (!containerEntityDom.IsObject())
        {
            VQ_Assert(false,
                "Prefab - InstanceDomGenerator::UpdateContainerEntityInDomFromHighestAncestor - Couldn't find container entity DOM in any ancestor.");
            return;
        }
        rapidjson::Pointer("/ContainerEntity").Set(instanceDom, containerEntityDom.Move(), instanceDom.GetAllocator());
    }

    void InstanceDomGenerator::GenerateContainerEntityDomFromHighestAncestorOrSelf(PrefabDom& containerEntityDom, const Instance& instance) const
    {
        GenerateContainerEntityDomFromClimbUpResult(containerEntityDom, PrefabInstanceUtils::ClimbUpToTargetOrRootInstance(instance, nullptr));
    }

    void InstanceDomGenerator::GenerateContainerEntityDomFromClimbUpResult(
        PrefabDom& containerEntityDom, const InstanceClimbUpResult& climbUpResult) const
    {
        if (!climbUpResult.m_reachedInstance)
        {
            VQ_Assert(false, "Prefab - InstanceDomGenerator::GenerateContainerEntityDomFromClimbUpResult - Called with no intance.");
            return;
        }
        // The list runs from the start instance upwards and leaves out the instance reached. For C
        // inside B inside A it is [C, B] with A reached: the first round looks in A's template
        // along the path through B to C, the second in B's template along the path to C. The first
        // hit ends the search.
        const VQStd::vector<const Instance*>& climbed = climbUpResult.m_climbedInstances;
        if (!climbed.empty())
        {
            // The highest ancestor first: its template carries the overrides of every link below it.
            for (std::size_t ancestorIndex = climbed.size(); ancestorIndex >= 1; --ancestorIndex)
            {
                const Instance* ancestor = ancestorIndex == climbed.size() ? climbUpResult.m_reachedInstance : climbed[ancestorIndex];
                const VQStd::vector<const Instance*> below(climbed.begin(), climbed.begin() + ancestorIndex);
                const PrefabDom* ancestorDom = FindTemplateDomOf(*ancestor);
                const PrefabDomValue* found = ancestorDom
                    ? FindAtPointer(*ancestorDom, PrefabInstanceUtils::GetRelativePathFromClimbedInstances(below, false) + "/ContainerEntity")
                    : nullptr;
                if (found)
                {
                    containerEntityDom.CopyFrom(*found, containerEntityDom.GetAllocator());
                    break;
                }
            }
        }
        // Still not an object when nothing was climbed, the start being the reached instance
        // itself, or when no ancestor's template held one at the path.
        if (!containerEntityDom.IsObject())
        {
            const PrefabDom* reachedDom = FindTemplateDomOf(*climbUpResult.m_reachedInstance);
            if (const PrefabDomValue* found = reachedDom ? FindAtPointer(*reachedDom, "/ContainerEntity") : nullptr)
            {
                containerEntityDom.CopyFrom(*found, containerEntityDom.GetAllocator());
            }
        }
        VQ_Assert(containerEntityDom.IsObject(), "Prefab - InstanceDomGenerator::GenerateContainerEntityDomFromClimbUpResult - Couldn't find container entity DOM.");
    }

    // The pointer is built from two parts: the way from the focused or root instance down to the
    // owning instance, then the entity's alias path. The entity has to be registered with the
    // instance-entity mapper, which is how its owner is found.
    void InstanceDomGenerator::GetEntityDomFromTemplate(PrefabDom& entityDom, const VQ::Entity& entity) const
    {
        VQ_Assert(entityDom.IsNull(), "GetEntityDomFromTemplate must be called with an empty entityDom to fill.");

        const Instance* focused = FindFocusedInstance(s_editorEntityContextId,
            "Prefab - InstanceDomGenerator::GetEntityDomFromTemplate - PrefabFocusInterface could not be found.",
            "Prefab - InstanceDomGenerator::GetEntityDomFromTemplate - Could not get the focused instance. It should not be null.");
        if (!focused)
        {
            return;
        }
        InstanceOptionalReference owner =
            m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entity.GetId()) : std::nullopt;
        if (!owner)
        {
            VQ_Assert(false, "Prefab - InstanceDomGenerator::GetEntityDomFromTemplate - Could not get the owning instance for the given entity id.");
            return;
        }
        const InstanceClimbUpResult climb = PrefabInstanceUtils::ClimbUpToTargetOrRootInstance(owner->get(), focused);
        if (!climb.m_reachedInstance)
        {
            VQ_Assert(false,
                "Prefab - InstanceDomGenerator::GetEntityDomFromTemplate - Could not get the focused or root instance from climb-up. It should not be null.");
            return;
        }

        // The focused prefab's container entity is read from the ancestors, as in
        // GetInstanceDomFromTemplate, so both queries agree on it. The climb above ends at the
        // focus and holds none of its ancestors, so a second one up to the root is needed.
        if (entity.GetId() == focused->GetContainerEntityId())
        {
            GenerateContainerEntityDomFromClimbUpResult(entityDom, PrefabInstanceUtils::ClimbUpToTargetOrRootInstance(*focused, nullptr));
            return;
        }

        VQStd::string entityPath = PrefabInstanceUtils::GetRelativePathFromClimbedInstances(climb.m_climbedInstances, false);
        if (m_instanceToTemplateInterface)
        {
            entityPath += m_instanceToTemplateInterface->GenerateEntityAliasPath(entity.GetId());
        }
        const PrefabDom* reachedDom = FindTemplateDomOf(*climb.m_reachedInstance);
        const PrefabDomValue* found = reachedDom ? FindAtPointer(*reachedDom, entityPath) : nullptr;
        // Unlike the other failures in this method, a miss warns without asserting; the caller
        // sees it as an output that is still null.
        if (!found)
        {
            VQ_Warning("Prefab", false,
                "InstanceDomGenerator::GetEntityDomFromTemplate - The entity DOM cannot be found in the template DOM. Output DOM will be null.");
            return;
        }
        entityDom.CopyFrom(*found, entityDom.GetAllocator());
    }
} // namespace VqToolsFramework::Prefab
