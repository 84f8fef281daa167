#pragma once
// The bridge between live instances and their templates: it serializes live
// entities and instances into prefab documents, makes and re-roots the JSON
// patches between two documents, and patches a template and brings its
// other live instances up to date. Found in the interface registry.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/Component/EntityId.h>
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
        VQ_RTTI(InstanceToTemplateInterface, "{9EF54D2F-2F0B-4B7C-9E3A-6C1D0A4B7E55}");
        virtual ~InstanceToTemplateInterface() = default;

        //! The live entity as its template would hold it.
        virtual bool GenerateEntityDomBySerializing(PrefabDom& entityDom, const VQ::Entity& entity) = 0;
        //! The live instance with "ContainerEntity", "Entities", "Instances"
        //! and, for a nested instance, "LinkId".
        virtual bool GenerateInstanceDomBySerializing(PrefabDom& instanceDom, const Instance& instance) = 0;
        //! The JSON Patch array that turns the initial value into the end value.
        virtual void GeneratePatch(PrefabDom& generatedPatch, const PrefabDomValue& initialState, const PrefabDomValue& endState) = 0;
        //! "/ContainerEntity" or "/Entities/<alias>" inside the owning
        //! instance's document; empty, after an error, when no instance owns it.
        virtual VQStd::string GenerateEntityAliasPath(VQ::EntityId entityId) = 0;
        //! Puts the path in front of the "path" of every entry.
        virtual void PrependPathToPatchPaths(PrefabDomValue& patches, const VQStd::string& pathToPrepend) = 0;
        //! Puts the prefix and the entity's alias path in front of every entry's "path".
        virtual void PrependEntityAliasPathToPatchPaths(PrefabDomValue& patches, VQ::EntityId entityId, const VQStd::string& prefix) = 0;
        //! Applies the patch to the template; when that completes, marks the
        //! template dirty and propagates it to its instances but the one left
        //! out. False when the application did not complete.
        virtual bool PatchTemplate(const PrefabDomValue& providedPatch, TemplateId templateId,
            InstanceOptionalConstReference instanceToExclude = std::nullopt) = 0;
    };
} // namespace VqToolsFramework::Prefab
