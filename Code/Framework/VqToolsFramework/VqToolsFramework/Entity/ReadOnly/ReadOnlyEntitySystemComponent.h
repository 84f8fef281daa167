#pragma once
// Answers, for any editor entity, whether it is read-only. It decides nothing
// itself: it asks every decider on ReadOnlyEntityQueryRequestBus (at every
// context id), keeps each answer until the entity is refreshed or the editor
// entity context resets, and announces refreshes that changed an entity's
// state on ReadOnlyEntityPublicNotificationBus. Main thread only; the cache
// is not locked.

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>

#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    class ReadOnlyEntitySystemComponent final
        : public VQ::Component
        , public ReadOnlyEntityPublicInterface
        , public ReadOnlyEntityQueryInterface
        , private EditorEntityContextNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(ReadOnlyEntitySystemComponent, "{B32EB03F-D88F-4B3A-9C16-071AF04DA646}", VQ::Component, ReadOnlyEntityPublicInterface,
            ReadOnlyEntityQueryInterface);

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);

        ~ReadOnlyEntitySystemComponent() override;

        void Init() override {}
        //! Registers both interfaces, then listens to the editor entity context.
        void Activate() override;
        void Deactivate() override;

        bool IsReadOnly(const VQ::EntityId& entityId) override;
        //! The invalid id is asked about like any other here.
        void RefreshReadOnlyState(const EntityIdList& entityIds) override;
        void RefreshReadOnlyStateForAllEntities() override;

    private:
        //! A new level: every entity is asked about afresh.
        void OnPrepareForContextReset() override;

        //! Asks the deciders and stores the answer.
        //! The deciders' answer, cached unless the context was reset while they were asked.
        bool QueryReadOnlyStateForEntity(const VQ::EntityId& entityId);
        //! Re-asks about one entity and announces a change from its cached state.
        void RefreshEntity(const VQ::EntityId& entityId);

        VQStd::unordered_map<VQ::EntityId, bool> m_readOnlyStates;
        //! Counts the times the cache was emptied: a walk that sees it change stops, its ids being of the level that went.
        VQ::u64 m_resets = 0;
        //! The changes being announced, innermost first: a listener that announces a newer state of the same entity
        //! from inside has everyone told it, and the older one, still being told, must reach nobody after that.
        struct Announcement;
        Announcement* m_innermostAnnouncement = nullptr;
    };
} // namespace VqToolsFramework
