/*
 * Runs a search in two stages: SearchEntities picks starting entities from the roots, the top
 * level or the whole application, and FilterEntity takes each one through the name paths, the box
 * and the component conditions. A name path begins at the starting entity and goes down through
 * its children, so the entity tested last and returned may lie several levels below the one handed
 * in. Matches from all starting points meet in one set, which drops repeats. The state of a search
 * lives in locals passed by reference, and bus callers reach the component between Activate and
 * Deactivate.
 */
#include <VqToolsFramework/Entity/EditorEntitySearchComponent.h>

#include <VqToolsFramework/Component/EditorComponentAPIBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Entity/EntityNamePattern.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>

namespace VqToolsFramework
{
    namespace
    {
        // The list stays empty when nothing answers at that id, so callers treat a leaf and an
        // unknown entity alike.
        EntityIdList GetChildren(VQ::EntityId entityId)
        {
            EntityIdList children;
            EditorEntityInfoRequestBus::EventResult(children, entityId, &EditorEntityInfoRequests::GetChildren);
            return children;
        }

        // The member is a template argument and not a captured variable, so the lambda captures
        // nothing and the unary plus can turn it into a plain function pointer. The unnamed
        // parameter just lets the compiler deduce Value, which is why callers write the member
        // twice. The deduced return type drops the reference: a getter hands out a copy, and a
        // changed list must go back through the setter to reach the filter.
        template<auto Member, class Value>
        auto GetMember(Value EntitySearchFilter::*)
        {
            return +[](EntitySearchFilter* filter) { return filter->*Member; };
        }
        template<auto Member, class Value>
        auto SetMember(Value EntitySearchFilter::*)
        {
            return +[](EntitySearchFilter* filter, const Value& value) { filter->*Member = value; };
        }
    } // namespace

    void EntitySearchFilter::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // These names identify stored fields and are independent of the script names in the
            // other branch: m_namesAreRootBased is NameIsRootBased here and NamesAreRootBased
            // there. After a rename, data saved under the old name no longer finds its field.
            serialize->Class<EntitySearchFilter>()
                ->Version(1)
                ->Field("Names", &EntitySearchFilter::m_names)
                ->Field("NamesCaseSensitive", &EntitySearchFilter::m_namesCaseSensitive)
                ->Field("Components", &EntitySearchFilter::m_components)
                ->Field("ComponentMatchAll", &EntitySearchFilter::m_mustMatchAllComponents)
                ->Field("Roots", &EntitySearchFilter::m_roots)
                ->Field("NameIsRootBased", &EntitySearchFilter::m_namesAreRootBased)
                ->Field("Aabb", &EntitySearchFilter::m_aabb);
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            const VQ::Crc32 alias("Alias");
            // Attributes apply to the item added last in the chain, so the first three describe
            // the class and each alias describes the property right before it. Keep the pairs
            // together when adding or moving a property.
            behavior->Class<EntitySearchFilter>("SearchFilter")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Entity"))
                ->Attribute(Attributes::Module, static_cast<const char*>("entity"))
                ->Property("Names", GetMember<&EntitySearchFilter::m_names>(&EntitySearchFilter::m_names),
                    SetMember<&EntitySearchFilter::m_names>(&EntitySearchFilter::m_names))
                ->Attribute(alias, static_cast<const char*>("names"))
                ->Property("NamesCaseSensitive", GetMember<&EntitySearchFilter::m_namesCaseSensitive>(&EntitySearchFilter::m_namesCaseSensitive),
                    SetMember<&EntitySearchFilter::m_namesCaseSensitive>(&EntitySearchFilter::m_namesCaseSensitive))
                ->Attribute(alias, static_cast<const char*>("names_case_sensitive"))
                ->Property("Components", GetMember<&EntitySearchFilter::m_components>(&EntitySearchFilter::m_components),
                    SetMember<&EntitySearchFilter::m_components>(&EntitySearchFilter::m_components))
                ->Attribute(alias, static_cast<const char*>("components"))
                ->Property("ComponentMatchAll", GetMember<&EntitySearchFilter::m_mustMatchAllComponents>(&EntitySearchFilter::m_mustMatchAllComponents),
                    SetMember<&EntitySearchFilter::m_mustMatchAllComponents>(&EntitySearchFilter::m_mustMatchAllComponents))
                ->Attribute(alias, static_cast<const char*>("components_match_all"))
                ->Property("Roots", GetMember<&EntitySearchFilter::m_roots>(&EntitySearchFilter::m_roots),
                    SetMember<&EntitySearchFilter::m_roots>(&EntitySearchFilter::m_roots))
                ->Attribute(alias, static_cast<const char*>("roots"))
                ->Property("NamesAreRootBased", GetMember<&EntitySearchFilter::m_namesAreRootBased>(&EntitySearchFilter::m_namesAreRootBased),
                    SetMember<&EntitySearchFilter::m_namesAreRootBased>(&EntitySearchFilter::m_namesAreRootBased))
                ->Attribute(alias, static_cast<const char*>("names_are_root_based"))
                ->Property("Aabb", GetMember<&EntitySearchFilter::m_aabb>(&EntitySearchFilter::m_aabb),
                    SetMember<&EntitySearchFilter::m_aabb>(&EntitySearchFilter::m_aabb))
                ->Attribute(alias, static_cast<const char*>("aabb"));
        }
    }
} // namespace VqToolsFramework

namespace VqToolsFramework::Components
{
    // Splits the names once per search, because FilterEntity needs the patterns again for each
    // starting entity. m_filter is a reference, so the caller's filter must stay alive and
    // unchanged for as long as these conditions are used.
    EditorEntitySearchComponent::SearchConditions::SearchConditions(const EntitySearchFilter& filter)
        : m_filter(filter)
    {
        m_namePaths.reserve(filter.m_names.size());
        for (const VQStd::string& name : filter.m_names)
        {
            // A path is added even when the name splits into nothing, so m_namePaths is empty just
            // when the filter has no names at all. FilterEntity relies on that: no names means no
            // name condition, while names without a single pattern among them yield no candidates.
            VQStd::vector<VQStd::string>& tokens = m_namePaths.emplace_back();
            VQ::StringFunc::Tokenize(name, tokens, "|", false, false);
        }
    }

    EditorEntitySearchComponent::~EditorEntitySearchComponent()
    {
        // Covers a component destroyed without Deactivate having run, which would otherwise leave
        // the bus with a dangling handler.
        EditorEntitySearchBus::Handler::BusDisconnect();
    }

    void EditorEntitySearchComponent::Reflect(VQ::ReflectContext* context)
    {
        EntitySearchFilter::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorEntitySearchComponent, VQ::Component>();
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior->EBus<EditorEntitySearchBus>("SearchBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Entity"))
                ->Attribute(Attributes::Module, static_cast<const char*>("entity"))
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
                ->Event("SearchEntities", &EditorEntitySearchRequests::SearchEntities)
                ->Event("GetRootEditorEntities", &EditorEntitySearchRequests::GetRootEditorEntities);
        }
    }

    void EditorEntitySearchComponent::Activate()
    {
        EditorEntitySearchBus::Handler::BusConnect();
    }

    void EditorEntitySearchComponent::Deactivate()
    {
        EditorEntitySearchBus::Handler::BusDisconnect();
    }

    EntityIdList EditorEntitySearchComponent::GetRootEditorEntities()
    {
        // The default, invalid id is the address at which the entity model lists the level's top
        // entities.
        return GetChildren(VQ::EntityId());
    }

    // Chooses where the name paths may start and leaves the matching to FilterEntity. With
    // m_namesAreRootBased set and no names given, the starting entities are also the only
    // candidates, so deeper descendants are not looked at.
    EntityIdList EditorEntitySearchComponent::SearchEntities(const EntitySearchFilter& conditions)
    {
        const SearchConditions searchConditions(conditions);
        EntityIdSet result;

        if (!conditions.m_roots.empty())
        {
            for (const VQ::EntityId& rootId : conditions.m_roots)
            {
                EntityIdList starts;
                if (conditions.m_namesAreRootBased)
                {
                    // The root itself is not a starting entity here: with root R and path "A|B", A
                    // must be a child of R and B a child of that A.
                    starts = GetChildren(rootId);
                }
                else
                {
                    // A path may start at any depth, so each entity of the subtree, the root
                    // included, is tried as the place for its first pattern.
                    GetAllEntitiesInSubtree(rootId, starts);
                }
                for (const VQ::EntityId& entityId : starts)
                {
                    // Roots may overlap, for instance an entity listed along with its own parent.
                    // The shared set keeps an entity reached from both from being returned twice.
                    FilterEntity(entityId, searchConditions, result);
                }
            }
        }
        else if (conditions.m_namesAreRootBased)
        {
            for (const VQ::EntityId& entityId : GetRootEditorEntities())
            {
                FilterEntity(entityId, searchConditions, result);
            }
        }
        else
        {
            // The filter asks other buses (the transform bus, say) whose handlers reach the application's bus
            // in turn: the entities are listed first and filtered once the application's bus is let go, so its
            // lock is never held while another bus's is taken.
            EntityIdList entities;
            VQ::ComponentApplicationBus::Broadcast(&VQ::ComponentApplicationRequests::EnumerateEntities,
                [&entities](VQ::Entity* entity)
                {
                    if (entity)
                    {
                        // Ids are kept and not pointers, since the filtering runs after the
                        // enumeration has ended and looks each entity up again.
                        entities.push_back(entity->GetId());
                    }
                });
            for (const VQ::EntityId& entityId : entities)
            {
                FilterEntity(entityId, searchConditions, result);
            }
        }
        return EntityIdList(result.begin(), result.end());
    }

    // The list is both the output and the work queue: entities before index have had their
    // children added, the rest are waiting. For a root R with children A and B, where A has a
    // child C, it grows to R, A, B, C. Access is by index because push_back may reallocate and
    // would invalidate iterators.
    void EditorEntitySearchComponent::GetAllEntitiesInSubtree(VQ::EntityId rootId, EntityIdList& entities)
    {
        entities.clear();
        entities.push_back(rootId);
        // Child lists come from stored parents and may lead back to an entity already listed: each entity
        // is listed once, so the walk ends.
        EntityIdSet listed{ rootId };
        for (std::size_t index = 0; index < entities.size(); ++index)
        {
            const EntityIdList children = GetChildren(entities[index]);
            for (const VQ::EntityId& child : children)
            {
                if (listed.insert(child).second)
                {
                    entities.push_back(child);
                }
            }
        }
    }

    // Adds to result whatever matches from this starting entity on and leaves entries of earlier
    // calls in place. Invalid ids, such as one from a script's root list, are dropped before any
    // bus is asked.
    void EditorEntitySearchComponent::FilterEntity(VQ::EntityId entityId, const SearchConditions& conditions, EntityIdSet& result) const
    {
        if (VQ::u64(entityId) == 0 || !entityId.IsValid())
        {
            return;
        }
        // Starts as false so that an entity is rejected when no editor context answers the
        // broadcast.
        bool isEditorEntity = false;
        EditorEntityContextRequestBus::BroadcastResult(isEditorEntity, &EditorEntityContextRequests::IsEditorEntity, entityId);
        if (!isEditorEntity)
        {
            return;
        }

        // Gathers the ends of all name paths first. Paths are alternatives, and an entity reached
        // by two of them is put through the box and component queries once.
        EntityIdSet candidates;
        if (conditions.m_namePaths.empty())
        {
            candidates.insert(entityId);
        }
        else
        {
            for (const VQStd::vector<VQStd::string>& path : conditions.m_namePaths)
            {
                if (!path.empty())
                {
                    FollowPathHelper(EntityIdList{ entityId }, path, candidates, conditions.m_filter.m_namesCaseSensitive, path.size(), 0);
                }
            }
        }

        for (const VQ::EntityId& candidate : candidates)
        {
            // Both conditions apply to the end of the path and not to its start: for "A|B" the
            // position and components of B count, whatever those of A are. The box comes first,
            // which spares the component queries for entities outside it.
            if (IsPositionContained(candidate, conditions.m_filter.m_aabb)
                && AreComponentsMatched(candidate, conditions.m_filter.m_components, conditions.m_filter.m_mustMatchAllComponents))
            {
                result.insert(candidate);
            }
        }
    }

    // Advances one pattern per pass. For path "A|B" and the single entity A, the first pass
    // matches A and makes its children the next level; the second puts each child named B into
    // result. Matches of the last pattern alone are results, so a path that breaks off early adds
    // nothing.
    void EditorEntitySearchComponent::FollowPathHelper(const EntityIdList& entities, const VQStd::vector<VQStd::string>& path,
        EntityIdSet& result, bool caseSensitive, std::size_t pathLength, std::size_t depth)
    {
        // One level per pass rather than per call: a path comes from scripts and may be as long as they like, and
        // child lists built from stored parents may lead back, so the walk can go as deep as the path is long.
        EntityIdList level = entities;
        for (; depth < pathLength && !level.empty(); ++depth)
        {
            const bool lastLevel = depth + 1 == pathLength;
            EntityIdSet matched;
            // On the last level matches go straight to result and matched stays empty, so the next
            // level is empty too and the loop ends. On earlier levels the set also makes an entity
            // that occurs twice in the level expand once.
            EntityIdSet& target = lastLevel ? result : matched;
            for (const VQ::EntityId& entityId : level)
            {
                // An id the application cannot resolve has no name to match.
                const VQ::Entity* entity = GetEntityById(entityId);
                if (entity && MatchesNamePattern(path[depth], entity->GetName(), caseSensitive))
                {
                    target.insert(entityId);
                }
            }
            level.clear();
            for (const VQ::EntityId& entityId : matched)
            {
                const EntityIdList more = GetChildren(entityId);
                level.insert(level.end(), more.begin(), more.end());
            }
        }
    }

    bool EditorEntitySearchComponent::IsPositionContained(VQ::EntityId entityId, const VQ::Aabb& box) const
    {
        if (!box.IsValid())
        {
            return true;
        }
        // Without this check the zero vector below would stand for the missing position, and an
        // entity without a transform would match any box around the origin.
        if (!VQ::TransformBus::HasHandlers(entityId))
        {
            return false;
        }
        VQ::Vector3 position = VQ::Vector3::CreateZero();
        VQ::TransformBus::EventResult(position, entityId, &VQ::TransformInterface::GetWorldTranslation);
        // Just the origin of the entity is tested, not its extents: a large object reaching into
        // the box with its origin outside does not match.
        return box.Contains(position);
    }

    // When all must match, the first miss decides; otherwise the first hit does. The mode is also
    // handed down to the property values. With one type and the conditions X = 1 and Y = 2, a
    // component with X = 1 and Y = 5 passes in the second mode and fails in the first.
    bool EditorEntitySearchComponent::AreComponentsMatched(
        VQ::EntityId entityId, const EntitySearchFilter::ComponentFilter& components, bool mustMatchAll) const
    {
        if (components.empty())
        {
            return true;
        }
        bool matched = false;
        for (const auto& [componentType, properties] : components)
        {
            bool hasType = false;
            EditorComponentAPIBus::BroadcastResult(hasType, &EditorComponentAPIRequests::HasComponentOfType, entityId, componentType);
            if (!hasType)
            {
                if (mustMatchAll)
                {
                    return false;
                }
                matched = false;
                continue;
            }
            // A type listed without property values asks for the presence of the component alone.
            if (properties.empty())
            {
                if (!mustMatchAll)
                {
                    return true;
                }
                matched = true;
                continue;
            }
            matched = ArePropertyValuesOfComponentMatched(entityId, componentType, properties, mustMatchAll);
            if (mustMatchAll && !matched)
            {
                return false;
            }
            if (!mustMatchAll && matched)
            {
                return true;
            }
        }
        // Reached with true when all entries had to match and did, and with false when one would
        // have been enough and none was found.
        return matched;
    }

    bool EditorEntitySearchComponent::ArePropertyValuesOfComponentMatched(VQ::EntityId entityId, const VQ::Uuid& componentType,
        const EntitySearchFilter::PropertyValues& properties, bool mustMatchAll) const
    {
        // Starts as a failure, so that an unanswered broadcast gives an empty instance list,
        // against which no property can match.
        EditorComponentAPIRequests::AddComponentsOutcome instancesOutcome =
            EditorComponentAPIRequests::AddComponentsOutcome::Failure(VQStd::string());
        EditorComponentAPIBus::BroadcastResult(instancesOutcome, &EditorComponentAPIRequests::GetComponentsOfType, entityId, componentType);
        const VQStd::vector<VQ::EntityComponentIdPair> instances =
            instancesOutcome.IsSuccess() ? instancesOutcome.GetValue() : VQStd::vector<VQ::EntityComponentIdPair>();

        bool matched = true;
        for (const auto& [propertyPath, value] : properties)
        {
            // Reset for each property, so the value after the loop is that of the last one. The
            // initial true would survive just for an empty map, which AreComponentsMatched handles
            // before calling.
            matched = false;
            // One instance with an equal value is enough, and each property looks through all
            // instances anew. With two components of the type, X = 1 may be found on the first and
            // Y = 2 on the second, and both conditions count as met.
            for (const VQ::EntityComponentIdPair& instance : instances)
            {
                bool equal = false;
                EditorComponentAPIBus::BroadcastResult(
                    equal, &EditorComponentAPIRequests::CompareComponentProperty, instance, std::string_view(propertyPath), value);
                if (equal)
                {
                    matched = true;
                    break;
                }
            }
            if (mustMatchAll && !matched)
            {
                return false;
            }
            if (!mustMatchAll && matched)
            {
                return true;
            }
        }
        return matched;
    }
} // namespace VqToolsFramework::Components
