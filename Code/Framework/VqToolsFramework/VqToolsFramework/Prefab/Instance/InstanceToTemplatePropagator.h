#pragma once
// The process-wide service behind InstanceToTemplateInterface. Owned by the
// prefab system component, which registers it on activation; it owns the
// instance DOM generator and registers it together with itself. Main thread
// only: it changes templates and links of the prefab system without locks, and
// the propagation it starts is refreshed on a later system tick.

#include <VqToolsFramework/Prefab/Instance/InstanceDomGenerator.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>

#include <VqCore/Math/Uuid.h>

namespace VqToolsFramework::Prefab
{
    class InstanceEntityMapperInterface;
    class PrefabSystemComponentInterface;

    class InstanceToTemplatePropagator : public InstanceToTemplateInterface
    {
    public:
        InstanceToTemplatePropagator() = default;
        ~InstanceToTemplatePropagator() override;
        InstanceToTemplatePropagator(const InstanceToTemplatePropagator&) = delete;
        InstanceToTemplatePropagator& operator=(const InstanceToTemplatePropagator&) = delete;

        void RegisterInstanceToTemplateInterface();
        void UnregisterInstanceToTemplateInterface();

        bool GenerateEntityDomBySerializing(PrefabDom& generatedEntityDom, const VQ::Entity& entity) override;
        bool GenerateInstanceDomBySerializing(PrefabDom& generatedInstanceDom, const Instance& instance) override;
        bool GeneratePatch(PrefabDom& generatedPatch, const PrefabDomValue& initialState, const PrefabDomValue& endState) override;
        bool GeneratePatchForLink(PrefabDom& generatedPatch, const PrefabDom& initialState, const PrefabDom& endState, LinkId linkId) override;
        bool PatchEntityInTemplate(PrefabDom& providedPatch, VQ::EntityId entityId) override;
        VQStd::string GenerateEntityAliasPath(VQ::EntityId entityId) override;
        VQ::Dom::Path GenerateEntityPathFromFocusedPrefab(VQ::EntityId entityId) override;
        void PrependEntityAliasPathToPatchPaths(PrefabDom& providedPatch, VQ::EntityId entityId, const VQStd::string& prefix = "") override;
        void PrependPathToPatchPaths(PrefabDom& providedPatch, const VQStd::string& prefix) override;
        bool PatchTemplate(PrefabDomValue& providedPatch, TemplateId templateId, InstanceOptionalConstReference instanceToExclude = std::nullopt) override;
        void ApplyPatchesToInstance(const VQ::EntityId& entityId, PrefabDom& patches, const Instance& instanceToAddPatches) override;
        InstanceOptionalReference GetTopMostInstanceInHierarchy(VQ::EntityId entityId) override;

    private:
        InstanceOptionalReference FindOwningInstance(VQ::EntityId entityId) const;

        InstanceEntityMapperInterface* m_instanceEntityMapperInterface = nullptr;
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
        InstanceDomGenerator m_instanceDomGenerator;
        static VQ::Uuid s_editorEntityContextId;
    };
} // namespace VqToolsFramework::Prefab
