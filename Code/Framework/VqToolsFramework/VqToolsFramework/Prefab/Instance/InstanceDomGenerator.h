#pragma once
// Produces the document of a live instance, or of one of its entities, from
// the templates rather than from the live objects. Edits land in the focused
// prefab's template, so everything at or below the focus is read from that
// template, everything above it from the root's template with all the
// overrides its links apply, and the focused instance's container entity from
// its highest ancestor that holds one. Owned and registered by the
// instance-to-template propagator; main thread only, and the template
// documents must not change during a call.

#include <VqToolsFramework/Prefab/Instance/InstanceDomGeneratorInterface.h>
#include <VqToolsFramework/Prefab/PrefabInstanceUtils.h>

#include <VqCore/Math/Uuid.h>

namespace VqToolsFramework::Prefab
{
    class InstanceEntityMapperInterface;
    class InstanceToTemplateInterface;
    class PrefabSystemComponentInterface;

    class InstanceDomGenerator : public InstanceDomGeneratorInterface
    {
    public:
        InstanceDomGenerator() = default;
        ~InstanceDomGenerator() override;
        InstanceDomGenerator(const InstanceDomGenerator&) = delete;
        InstanceDomGenerator& operator=(const InstanceDomGenerator&) = delete;

        void RegisterInstanceDomGeneratorInterface();
        void UnregisterInstanceDomGeneratorInterface();

        void GetInstanceDomFromTemplate(PrefabDom& instanceDom, const Instance& instance) const override;
        void GetEntityDomFromTemplate(PrefabDom& entityDom, const VQ::Entity& entity) const override;

        //! Replaces "/ContainerEntity" of the instance document by the container
        //! entity of the instance's highest ancestor; a root instance is left alone.
        void UpdateContainerEntityInDomFromHighestAncestor(PrefabDom& instanceDom, const Instance& instance) const;
        void GenerateContainerEntityDomFromHighestAncestorOrSelf(PrefabDom& containerEntityDom, const Instance& instance) const;
        //! The container entity of the climb's start instance as the highest
        //! ancestor's template holds it, else as the reached instance's own template does.
        void GenerateContainerEntityDomFromClimbUpResult(PrefabDom& containerEntityDom, const InstanceClimbUpResult& climbUpResult) const;

    private:
        //! The template document of the instance; null when its template is not registered.
        const PrefabDom* FindTemplateDomOf(const Instance& instance) const;

        InstanceEntityMapperInterface* m_instanceEntityMapperInterface = nullptr;
        InstanceToTemplateInterface* m_instanceToTemplateInterface = nullptr;
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
        static VQ::Uuid s_editorEntityContextId;
    };
} // namespace VqToolsFramework::Prefab
