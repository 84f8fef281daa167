#pragma once
// How edits of live instances reach the templates: live entities and instances
// become prefab documents, two document states become a JSON patch, patch paths
// are rewritten to address the right place in a template (or in the source
// template of a link), and patches are applied to a template, whose change then
// spreads to everything that nests it. Reached through the interface registry;
// every failure is reported in window "Prefab" and leaves templates and links as
// they were, except what a failed patch application had already changed.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/DOM/DomPath.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::Prefab
{
    class InstanceToTemplateInterface
    {
    public:
        VQ_RTTI(InstanceToTemplateInterface, "{9EF54D0F-0951-40B6-91AB-2EB55A322692}");
        virtual ~InstanceToTemplateInterface() = default;

        //! The entity in the entity form of its owning instance; false when no instance owns it.
        virtual bool GenerateEntityDomBySerializing(PrefabDom& generatedEntityDom, const VQ::Entity& entity) = 0;
        virtual bool GenerateInstanceDomBySerializing(PrefabDom& generatedInstanceDom, const Instance& instance) = 0;
        //! The JSON Patch array turning the initial state into the end state; false only when creating it halted.
        virtual bool GeneratePatch(PrefabDom& generatedPatch, const PrefabDomValue& initialState, const PrefabDomValue& endState) = 0;
        //! As GeneratePatch, for a link that must exist; the link is not changed.
        virtual bool GeneratePatchForLink(
            PrefabDom& generatedPatch, const PrefabDom& initialState, const PrefabDom& endState, LinkId linkId) = 0;
        //! Applies a patch written relative to the entity to its owning instance's template.
        virtual bool PatchEntityInTemplate(PrefabDom& providedPatch, VQ::EntityId entityId) = 0;
        //! "/ContainerEntity" or "/Entities/<alias>" in the owning instance; empty when no instance owns it.
        virtual VQStd::string GenerateEntityAliasPath(VQ::EntityId entityId) = 0;
        //! The entity's path in the document of the focused prefab; empty on failure.
        virtual VQ::Dom::Path GenerateEntityPathFromFocusedPrefab(VQ::EntityId entityId) = 0;
        virtual void PrependEntityAliasPathToPatchPaths(PrefabDom& providedPatch, VQ::EntityId entityId, const VQStd::string& prefix = "") = 0;
        //! Puts the prefix in front of the "path" of every operation; an empty prefix changes nothing.
        virtual void PrependPathToPatchPaths(PrefabDom& providedPatch, const VQStd::string& prefix) = 0;
        //! Applies the patch to the template, marks it dirty and propagates it to
        //! its instances, leaving out the one given; false when the patch did not apply.
        virtual bool PatchTemplate(
            PrefabDomValue& providedPatch, TemplateId templateId, InstanceOptionalConstReference instanceToExclude = std::nullopt) = 0;
        //! Stores the patches of one entity as the whole override list of the link
        //! that joins the receiving instance to the nested instance leading to the entity.
        virtual void ApplyPatchesToInstance(const VQ::EntityId& entityId, PrefabDom& patches, const Instance& instanceToAddPatches) = 0;
        //! The root of the hierarchy of the entity's owning instance; none when no instance owns it.
        virtual InstanceOptionalReference GetTopMostInstanceInHierarchy(VQ::EntityId entityId) = 0;
    };
} // namespace VqToolsFramework::Prefab
