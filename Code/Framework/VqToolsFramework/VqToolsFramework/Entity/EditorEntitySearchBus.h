#pragma once
// Finding editor entities by a filter: name paths with wildcards down the
// entity hierarchy ("A|B|C", outermost first; '*' any run of bytes, '?' one
// byte), the component types an entity carries and the values of their
// properties, and the entity's world position inside a box. One handler, the
// editor entity search component; main thread only, no lock.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    struct EntitySearchFilter
    {
        VQ_TYPE_INFO(EntitySearchFilter, "{48A94382-72BE-457B-BB43-0E6C245824D2}")

        static void Reflect(VQ::ReflectContext* context);

        using PropertyValues = VQStd::unordered_map<VQStd::string, VQStd::any>;
        using ComponentFilter = VQStd::unordered_map<VQ::Uuid, PropertyValues>;

        //! Name paths, one per entry; an entry without patterns is skipped.
        VQStd::vector<VQStd::string> m_names;
        //! Letters compare exactly when set, after lower-casing both sides otherwise.
        bool m_namesCaseSensitive = false;
        //! Component types the entity must carry, each with the property values it must have.
        ComponentFilter m_components;
        //! Every component and property entry must match when set; one is enough otherwise.
        bool m_mustMatchAllComponents = false;
        //! Entities whose subtrees bound the search; empty for the whole level.
        EntityIdList m_roots;
        //! Name paths start at the top level (the roots' children, or the level's top) instead of at any depth.
        bool m_namesAreRootBased = false;
        //! A box whose minimum exceeds its maximum on x, y or z does not restrict the search.
        VQ::Aabb m_aabb = VQ::Aabb::CreateNull();
    };

    class EditorEntitySearchRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        //! Each matching entity once, in no defined order.
        virtual EntityIdList SearchEntities(const EntitySearchFilter& conditions) = 0;
        //! The level's top-level entities; empty without an editor entity model.
        virtual EntityIdList GetRootEditorEntities() = 0;

        virtual ~EditorEntitySearchRequests() = default;
    };
    using EditorEntitySearchBus = VQ::EBus<EditorEntitySearchRequests>;
} // namespace VqToolsFramework
