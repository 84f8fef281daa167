#pragma once
// The editor host's system component that answers EditorEntitySearchBus
// ("SearchBus" to editor scripts). It keeps nothing between calls: every
// search reads the editor entity context (which entities are editor
// entities), the editor entity model (parents and children), the component
// API (component types and property values) and the transforms.

#include <VqToolsFramework/Entity/EditorEntitySearchBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework::Components
{
    class EditorEntitySearchComponent final
        : public VQ::Component
        , private EditorEntitySearchBus::Handler
    {
    public:
        VQ_COMPONENT(EditorEntitySearchComponent, "{BD1E6D92-58D5-4364-A3CE-D9BE63C0D9C8}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);

        ~EditorEntitySearchComponent() override;

        void Activate() override;
        void Deactivate() override;

        // EditorEntitySearchRequests
        EntityIdList SearchEntities(const EntitySearchFilter& conditions) override;
        EntityIdList GetRootEditorEntities() override;

    private:
        using EntityIdSet = VQStd::unordered_set<VQ::EntityId>;

        //! The filter with its name paths split into one pattern per hierarchy level.
        struct SearchConditions
        {
            explicit SearchConditions(const EntitySearchFilter& filter);

            const EntitySearchFilter& m_filter;
            VQStd::vector<VQStd::vector<VQStd::string>> m_namePaths;
        };

        void FilterEntity(VQ::EntityId entityId, const SearchConditions& conditions, EntityIdSet& result) const;
        //! The root, then its descendants breadth first.
        static void GetAllEntitiesInSubtree(VQ::EntityId rootId, EntityIdList& entities);
        static void FollowPathHelper(const EntityIdList& entities, const VQStd::vector<VQStd::string>& path, EntityIdSet& result,
            bool caseSensitive, std::size_t pathLength, std::size_t depth);
        //! An invalid box accepts everything; an entity without a transform lies in no valid box.
        bool IsPositionContained(VQ::EntityId entityId, const VQ::Aabb& box) const;
        bool AreComponentsMatched(VQ::EntityId entityId, const EntitySearchFilter::ComponentFilter& components, bool mustMatchAll) const;
        bool ArePropertyValuesOfComponentMatched(VQ::EntityId entityId, const VQ::Uuid& componentType,
            const EntitySearchFilter::PropertyValues& properties, bool mustMatchAll) const;
    };
} // namespace VqToolsFramework::Components
