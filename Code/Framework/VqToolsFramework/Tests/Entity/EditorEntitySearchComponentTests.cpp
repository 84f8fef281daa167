// Searching editor entities: the scopes (whole level, roots, root-based name
// paths), name paths and their wildcards, the box test, and component and
// property matching with and without match-all, over a real entity model.

#include "EditorEntityModelTestWorld.h"

#include <VqToolsFramework/Component/EditorComponentAPIBus.h>
#include <VqToolsFramework/Entity/EditorEntitySearchComponent.h>
#include <VqToolsFramework/Entity/EntityNamePattern.h>

#include <Common/NameDictionaryScope.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <chrono>

namespace VqTest
{
    using VqToolsFramework::EditorComponentAPIRequests;
    using VqToolsFramework::EditorEntitySearchBus;
    using VqToolsFramework::EditorEntitySearchRequests;
    using VqToolsFramework::EntitySearchFilter;
    using VqToolsFramework::MatchesNamePattern;

    // These two ids serve just as keys in ComponentApiStandIn. No component class stands behind
    // them in these tests.
    const VQ::Uuid TypeA = VQ::Uuid::CreateString("{A0000000-0000-4000-8000-00000000000A}");
    const VQ::Uuid TypeB = VQ::Uuid::CreateString("{B0000000-0000-4000-8000-00000000000B}");

    //! Components as the component API would report them: per entity, instances of a type with int properties.
    class ComponentApiStandIn : public VqToolsFramework::EditorComponentAPIBus::Handler
    {
    public:
        using Properties = std::map<std::string, int>;
        ComponentApiStandIn() { BusConnect(); }
        ~ComponentApiStandIn() override { BusDisconnect(); }

        // Every call makes a new instance, even for an entity and type given before. Two calls for
        // entity 3 and TypeA leave two instances with separate properties, which the property test
        // relies on.
        void Give(VQ::u64 entity, const VQ::Uuid& type, Properties properties = {})
        {
            // Counts up before use, so the first id is 1 and 0 is never handed out.
            const VQ::ComponentId id = ++m_nextId;
            m_instances[{ entity, type }].push_back(VQ::EntityComponentIdPair(VQ::EntityId(entity), id));
            m_values[id] = std::move(properties);
        }

        bool HasComponentOfType(VQ::EntityId entityId, VQ::Uuid type) override { return m_instances.count({ VQ::u64(entityId), type }) != 0; }
        AddComponentsOutcome GetComponentsOfType(VQ::EntityId entityId, VQ::Uuid type) override
        {
            auto found = m_instances.find({ VQ::u64(entityId), type });
            // An entity without the type gives a failed outcome, not a success with an empty list,
            // so a caller has to check the outcome before reading the instances.
            return found == m_instances.end() ? AddComponentsOutcome::Failure(VQStd::string("none")) : AddComponentsOutcome::Success(found->second);
        }
        // True only if the instance has the property, the wanted value holds an int, and the two
        // are equal. A missing property or another value type is simply no match.
        bool CompareComponentProperty(const VQ::EntityComponentIdPair& instance, std::string_view path, const VQStd::any& value) override
        {
            // The lookup adds an empty entry for an unknown instance, which then has no properties
            // and matches nothing.
            const Properties& properties = m_values[instance.GetComponentId()];
            auto found = properties.find(std::string(path));
            // Given a pointer, any_cast returns null on a different type instead of throwing,
            // which is why wanted is tested below.
            const int* wanted = VQStd::any_cast<int>(&value);
            return found != properties.end() && wanted && *wanted == found->second;
        }

        // The rest of the component API is not asked for by the search.
        VQStd::vector<VQ::Uuid> FindComponentTypeIdsByEntityType(const VQStd::vector<VQStd::string>&, EntityType) override { return {}; }
        VQStd::vector<VQ::Uuid> FindComponentTypeIdsByService(std::span<const VQ::Crc32>, const VQStd::vector<VQ::Crc32>&) override { return {}; }
        VQStd::vector<VQStd::string> FindComponentTypeNames(const VQ::ComponentTypeList&) override { return {}; }
        VQStd::vector<VQStd::string> BuildComponentTypeNameListByEntityType(EntityType) override { return {}; }
        AddComponentsOutcome AddComponentsOfType(VQ::EntityId, const VQ::ComponentTypeList&) override { return AddComponentsOutcome::Failure({}); }
        AddComponentsOutcome AddComponentOfType(VQ::EntityId, const VQ::Uuid&) override { return AddComponentsOutcome::Failure({}); }
        size_t CountComponentsOfType(VQ::EntityId, VQ::Uuid) override { return 0; }
        GetComponentOutcome GetComponentOfType(VQ::EntityId, VQ::Uuid) override { return GetComponentOutcome::Failure({}); }
        bool IsValid(VQ::EntityComponentIdPair) override { return false; }
        bool EnableComponents(const VQStd::vector<VQ::EntityComponentIdPair>&) override { return false; }
        bool IsComponentEnabled(const VQ::EntityComponentIdPair&) override { return false; }
        bool DisableComponents(const VQStd::vector<VQ::EntityComponentIdPair>&) override { return false; }
        bool RemoveComponents(const VQStd::vector<VQ::EntityComponentIdPair>&) override { return false; }
        PropertyTreeOutcome BuildComponentPropertyTreeEditor(const VQ::EntityComponentIdPair&) override { return PropertyTreeOutcome::Failure({}); }
        PropertyOutcome GetComponentProperty(const VQ::EntityComponentIdPair&, std::string_view) override { return PropertyOutcome::Failure({}); }
        PropertyOutcome SetComponentProperty(const VQ::EntityComponentIdPair&, std::string_view, const VQStd::any&) override
        {
            return PropertyOutcome::Failure({});
        }
        const VQStd::vector<VQStd::string> BuildComponentPropertyList(const VQ::EntityComponentIdPair&) override { return {}; }
        void SetVisibleEnforcement(bool) override {}

    private:
        // Keyed by entity and type together, with a list as the value because one entity may carry
        // several instances of a type.
        std::map<std::pair<VQ::u64, VQ::Uuid>, VQStd::vector<VQ::EntityComponentIdPair>> m_instances;
        // The component id alone is enough as a key, since Give() never uses one twice, not even
        // for different entities.
        std::map<VQ::ComponentId, Properties> m_values;
        VQ::ComponentId m_nextId = 0;
    };

    //! House 1 { Door 2 { Handle 4 at (1, 2, 3) }, Window 3 }, Car 5 { Door 6 { handle 7 } }, an unnamed 8,
    //! and a "Door" 9 that is no editor entity.
    class EditorEntitySearchTest : public EditorEntityModelTestWorld
    {
    protected:
        void SetUp() override
        {
            EditorEntityModelTestWorld::SetUp();
            const struct
            {
                VQ::u64 id, parent;
                const char* name;
            } level[] = { { 1, 0, "House" }, { 2, 1, "Door" }, { 3, 1, "Window" }, { 4, 2, "Handle" }, { 5, 0, "Car" }, { 6, 5, "Door" },
                { 7, 6, "handle" }, { 8, 0, "" }, { 9, 0, "Door" } };
            // Set before the entities register, so 9 is known as a non-editor entity from the
            // start. It shares the name "Door" with 2 and 6 and would show up in the name searches
            // if it slipped through.
            m_context.m_notEditor = { 9 };
            // Registers the whole level before activating any of it, so the entities enter the
            // model through the same queue as in the model's own tests.
            for (const auto& entity : level)
            {
                // Handle 4 is the one entity away from the origin, which lets the box test pick it
                // out alone.
                Make(entity.id, entity.parent, entity.name, entity.id == 4 ? VQ::Vector3(1.0f, 2.0f, 3.0f) : VQ::Vector3::CreateZero());
                Register(entity.id);
            }
            for (const auto& entity : level)
            {
                Activate(entity.id);
            }
            // The component belongs to no entity here, so it is activated by hand. From then on it
            // answers the search bus.
            m_search.Activate();
        }
        void TearDown() override
        {
            // Undone in reverse order: the search stops answering before the model and context
            // that it asks are torn down.
            m_search.Deactivate();
            EditorEntityModelTestWorld::TearDown();
        }
        // Goes through the bus as a caller would. The ids are sorted, so the expected lists do not
        // depend on the order of the walk, but duplicates are kept: an entity found twice makes
        // the comparison fail.
        std::vector<VQ::u64> Search(const EntitySearchFilter& filter)
        {
            VqToolsFramework::EntityIdList found;
            EditorEntitySearchBus::BroadcastResult(found, &EditorEntitySearchRequests::SearchEntities, filter);
            std::vector<VQ::u64> ids;
            for (const VQ::EntityId& id : found)
            {
                ids.push_back(VQ::u64(id));
            }
            std::sort(ids.begin(), ids.end());
            return ids;
        }
        // Without roots the search covers the whole level. The case flag is left at its default,
        // under which "Handle" also finds "handle".
        static EntitySearchFilter Filter(VQStd::vector<VQStd::string> names, std::initializer_list<VQ::u64> roots = {}, bool rootBased = false)
        {
            EntitySearchFilter filter;
            filter.m_names = std::move(names);
            filter.m_roots = Ids(roots);
            filter.m_namesAreRootBased = rootBased;
            return filter;
        }

        ComponentApiStandIn m_components;
        VqToolsFramework::Components::EditorEntitySearchComponent m_search;
    };

    TEST_F(EditorEntitySearchTest, TheScopeDecidesWhichEntitiesAreCandidates)
    {
        struct Case
        {
            const char* what;
            EntitySearchFilter filter;
            std::vector<VQ::u64> expected;
        };
        // With the roots 1 and 5 and root-based names, the candidates are one level down: 2 and 3
        // below House, 6 below Car, but not 4 or 7 further down. For the roots 1 and 2, the
        // subtree of 2 lies inside that of 1, and 2 and 4 must still appear once.
        const Case cases[] = {
            { "the default filter: every editor entity once", Filter({}), { 1, 2, 3, 4, 5, 6, 7, 8 } },
            { "root-based without roots: the top level", Filter({}, {}, true), { 1, 5, 8 } },
            { "root-based with roots: their children, never the roots", Filter({}, { 1, 5 }, true), { 2, 3, 6 } },
            { "roots: their subtrees, the roots included", Filter({}, { 2 }), { 2, 4 } },
            { "overlapping roots: each entity once", Filter({}, { 1, 2 }), { 1, 2, 3, 4 } },
            { "a root that is no editor entity", Filter({}, { 9 }), {} },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Search(c.filter), c.expected) << c.what;
        }
        VqToolsFramework::EntityIdList top;
        EditorEntitySearchBus::BroadcastResult(top, &EditorEntitySearchRequests::GetRootEditorEntities);
        // Compared as returned, without the sorting that Search() does. Entity 9 has no parent
        // either but is missing, as it is no editor entity.
        EXPECT_EQ(top, Ids({ 1, 5, 8 }));
    }

    TEST_F(EditorEntitySearchTest, ASubtreeWhoseChildListsLeadBackIsWalkedOnce)
    {
        // These objects answer for the child lists of ids outside the level: 80 lists 81 and 82,
        // 81 leads back to 80, and 82 leads back to 81. A walk that did not remember where it had
        // been would never end.
        ChildrenStandIn top(VQ::EntityId(80), Ids({ 81, 82 }));
        ChildrenStandIn middle(VQ::EntityId(81), Ids({ 80, 82 }));
        ChildrenStandIn bottom(VQ::EntityId(82), Ids({ 81 }));
        EXPECT_EQ(Search(Filter({}, { 80 })), (std::vector<VQ::u64>{ 80, 81, 82 }));
    }

    TEST_F(EditorEntitySearchTest, ALongNamePathAroundChildListsThatLeadBackEndsWithoutExhaustingTheStack)
    {
        // Unlike the ids in the test above, 80 has to be a real entity, because a name path needs
        // a name to match.
        Make(80, 0, "Loop", VQ::Vector3::CreateZero());
        Register(80);
        Activate(80);
        // The entity lists itself as its own child, so a path of "Loop" levels of any length ends
        // at 80 again.
        ChildrenStandIn loop(VQ::EntityId(80), Ids({ 80 }));
        // Confirms the setup first. Without the loop a path of three levels would find nothing,
        // and the long path below would end early without testing anything.
        ASSERT_EQ(Search(Filter({ "Loop|Loop|Loop" })), std::vector<VQ::u64>{ 80 }) << "the child list leads back";
        VQStd::string levels;
        // Builds 400000 levels of five characters, or 2000000 characters. A search that made one
        // nested call per level could run out of stack on it. The bar at the end leaves a blank
        // level, which is dropped.
        for (int level = 0; level < 400000; ++level)
        {
            levels += "Loop|";
        }
        EXPECT_EQ(Search(Filter({ levels })), std::vector<VQ::u64>{ 80 });
    }

    TEST_F(EditorEntitySearchTest, NamePathsFollowTheHierarchyOneLevelPerPattern)
    {
        // Takes the filter by value and returns the changed copy, so it can wrap a Filter() call
        // inside the table.
        auto caseSensitive = [](EntitySearchFilter filter)
        {
            filter.m_namesCaseSensitive = true;
            return filter;
        };
        struct Case
        {
            const char* what;
            EntitySearchFilter filter;
            std::vector<VQ::u64> expected;
        };
        // A path finds the entity its last pattern names; the patterns before it name the parents
        // above. "Door|Handle" reaches 4 through 2 and 7 through 6, and exact letters leave just
        // 4. Names that are all skipped find nothing, whereas a filter with no names at all finds
        // everything in its scope.
        const Case cases[] = {
            { "at any depth, letters ignoring case", Filter({ "Door|Handle" }), { 4, 7 } },
            { "letters exactly", caseSensitive(Filter({ "Door|Handle" })), { 4 } },
            { "root-based: the first pattern names a top-level entity", Filter({ "House|Door" }, {}, true), { 2 } },
            { "root-based: a path that starts lower finds nothing", Filter({ "Door|Handle" }, {}, true), {} },
            { "two paths reaching one entity", Filter({ "*|handle", "Door|Hand*" }), { 4, 7 } },
            { "a star matches every name, the empty one too", Filter({ "*" }), { 1, 2, 3, 4, 5, 6, 7, 8 } },
            { "empty, bar-only and blank names are skipped", Filter({ "", "|", "  " }), {} },
            { "blank levels are dropped", Filter({ "House| |Door" }), { 2 } },
            { "a leading space is kept", Filter({ " House" }), {} },
            { "the name is matched whole", Filter({ "Doo" }), {} },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Search(c.filter), c.expected) << c.what;
        }
    }

    TEST(EntityNamePattern, WildcardsMatchTheWholeName)
    {
        struct Case
        {
            const char* pattern;
            const char* name;
            bool caseSensitive;
            bool matches;
        };
        // Of the two "*a*b" cases, "xaxxb" matches because the second star can take "xx". "xaxxbx"
        // does not, as nothing in the pattern covers the last x. A "?" needs exactly one
        // character, so it fails on the empty name.
        const Case cases[] = {
            { "*", "", false, true }, { "*", "anything", true, true }, { "a*", "ba", false, false }, { "?", "", false, false },
            { "?", "x", true, true }, { "ab", "AB", false, true }, { "ab", "aB", false, true }, { "ab", "AB", true, false },
            { "", "", true, true }, { "", "a", true, false }, { "a?c", "abc", true, true }, { "*b*", "abc", true, true },
            { "**a", "ba", true, true }, { "*a*b", "xaxxb", true, true }, { "*a*b", "xaxxbx", true, false }, { "a*", "a", true, true },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(MatchesNamePattern(c.pattern, c.name, c.caseSensitive), c.matches) << '"' << c.pattern << "\" on \"" << c.name << '"';
        }
    }

    TEST(EntityNamePattern, LongStarPatternsAnswerQuicklyWithoutRecursion)
    {
        std::string pattern;
        for (int i = 0; i < 20000; ++i)
        {
            // Gives 20000 stars, each followed by an a. A matcher that tried again at every
            // earlier star after a mismatch would need far too many steps, and one that called
            // itself per star would go 20000 calls deep.
            pattern += "*a";
        }
        const std::string name(40000, 'a');
        const auto start = std::chrono::steady_clock::now();
        // The name has no b, so this fails only at the very end of the pattern, the costly case.
        // The next line needs 20000 of the 40000 letters a, and the stars take up the rest.
        EXPECT_FALSE(MatchesNamePattern(pattern + "b", name, true));
        EXPECT_TRUE(MatchesNamePattern(pattern, name, true));
        // The limit is wide, so a slow machine passes while a matcher whose work explodes does
        // not. The steady clock is not affected by changes to the system time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }

    TEST_F(EditorEntitySearchTest, TheBoxKeepsEntitiesOnItsFacesAndANullBoxKeepsAll)
    {
        EntitySearchFilter filter;
        // Handle 4 at (1, 2, 3) touches this box on three sides: x is at the minimum, z at the
        // maximum, and in y the box has no thickness at all. Strict comparisons would lose it.
        filter.m_aabb = VQ::Aabb::CreateFromMinMax(VQ::Vector3(1.0f, 2.0f, 2.0f), VQ::Vector3(2.0f, 2.0f, 3.0f));
        EXPECT_EQ(Search(filter), (std::vector<VQ::u64>{ 4 }));
        // The same box moved up to start at z 3.5. Handle's z of 3 is now outside, while x and y
        // still fit.
        filter.m_aabb = VQ::Aabb::CreateFromMinMax(VQ::Vector3(1.0f, 2.0f, 3.5f), VQ::Vector3(2.0f, 2.0f, 4.0f));
        EXPECT_TRUE(Search(filter).empty());
        // A null box means no limit, not an empty space: all eight editor entities come back.
        filter.m_aabb = VQ::Aabb::CreateNull();
        EXPECT_EQ(Search(filter).size(), 8u);
    }

    TEST_F(EditorEntitySearchTest, ComponentTypesMatchOneOrAll)
    {
        // Entity 2 gets one type and entity 3 gets both, so either type finds 2 and 3, and asking
        // for both leaves 3.
        m_components.Give(2, TypeA);
        m_components.Give(3, TypeA);
        m_components.Give(3, TypeB);
        EntitySearchFilter filter;
        // The empty property lists mean that having the type is enough, whatever values the
        // instance holds.
        filter.m_components = { { TypeA, {} }, { TypeB, {} } };
        EXPECT_EQ(Search(filter), (std::vector<VQ::u64>{ 2, 3 }));
        filter.m_mustMatchAllComponents = true;
        EXPECT_EQ(Search(filter), (std::vector<VQ::u64>{ 3 }));
    }

    TEST_F(EditorEntitySearchTest, PropertyValuesMatchOnAnyInstanceOfTheType)
    {
        // Entity 3 holds x and y on two separate instances, entity 2 holds both on one but with y
        // at 5. Match-all must accept 3, so the properties may be met by different instances of
        // the type.
        m_components.Give(3, TypeA, { { "x", 1 } });
        m_components.Give(3, TypeA, { { "y", 2 } });
        m_components.Give(2, TypeA, { { "x", 1 }, { "y", 5 } });
        struct Case
        {
            int y;
            bool matchAll;
            std::vector<VQ::u64> expected;
        };
        // With y 2, matching any finds 2 through x and 3 through either property; matching all
        // leaves 3. With y 3, x still finds both, but no instance has that y, so matching all
        // finds none.
        for (const Case& c : { Case{ 2, false, { 2, 3 } }, Case{ 2, true, { 3 } }, Case{ 3, false, { 2, 3 } }, Case{ 3, true, {} } })
        {
            EntitySearchFilter filter;
            filter.m_components = { { TypeA, { { "x", VQStd::any(1) }, { "y", VQStd::any(c.y) } } } };
            filter.m_mustMatchAllComponents = c.matchAll;
            EXPECT_EQ(Search(filter), c.expected) << "y " << c.y << (c.matchAll ? " all" : " any");
        }
    }

    TEST(EditorEntitySearchWithoutServices, NothingIsFoundWithoutAnEditorEntityContextOrModel)
    {
        VqToolsFramework::Components::EditorEntitySearchComponent search;
        search.Activate();
        // Starts with an id in the list on purpose. If nothing answered the bus, the list would
        // stay as it is, so an empty one proves that the component replied with an empty result.
        VqToolsFramework::EntityIdList found{ VQ::EntityId(1) };
        EditorEntitySearchBus::BroadcastResult(found, &EditorEntitySearchRequests::SearchEntities, EntitySearchFilter());
        EXPECT_TRUE(found.empty());
        EditorEntitySearchBus::BroadcastResult(found, &EditorEntitySearchRequests::GetRootEditorEntities);
        EXPECT_TRUE(found.empty());
        search.Deactivate();
    }

    TEST(EditorEntitySearchReflection, TheFilterIsStoredAndScriptedUnderItsNames)
    {
        VQ::SerializeContext serialize;
        VqToolsFramework::Components::EditorEntitySearchComponent::Reflect(&serialize);
        // Looked up by type id, which gives null if the filter was not reflected. The check after
        // it guards the reads of the version and the elements.
        const VQ::Serialize::ClassData* filterClass = serialize.FindClassData(VQ::VqTypeInfo<EntitySearchFilter>::Uuid());
        ASSERT_NE(filterClass, nullptr);
        EXPECT_EQ(filterClass->m_version, 1u);
        std::vector<std::string> fields;
        for (const auto& element : filterClass->m_elements)
        {
            fields.push_back(element.m_name);
        }
        // Stored data refers to fields by these names, so renaming one would lose its value in
        // data written before. The comparison also fixes their order and that there are no others.
        EXPECT_EQ(fields, (std::vector<std::string>{ "Names", "NamesCaseSensitive", "Components", "ComponentMatchAll", "Roots", "NameIsRootBased", "Aabb" }));

        // Declared before the behavior context, so it is destroyed after it and the name
        // dictionary is there for as long as the context lives.
        NameDictionaryScope names;
        VQ::BehaviorContext behavior;
        VqToolsFramework::Components::EditorEntitySearchComponent::Reflect(&behavior);
        VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("SearchBus");
        ASSERT_NE(bus, nullptr);
        // Together with the next line this pins the script interface: both events are present, and
        // the count leaves no room for a third.
        EXPECT_EQ(bus->m_events.size(), 2u);
        EXPECT_TRUE(bus->m_events.count("SearchEntities") && bus->m_events.count("GetRootEditorEntities"));
        VQ::BehaviorClass* filter = behavior.FindClassByReflectedName("SearchFilter");
        ASSERT_NE(filter, nullptr);
        // Matches the seven stored fields above, so a field added to just one of the two
        // reflections is noticed.
        EXPECT_EQ(filter->m_properties.size(), 7u);
        // Scripts that run in the launcher must not see the bus, as the search depends on the
        // editor's entity model and context.
        EXPECT_FALSE(VQ::Internal::IsInScope(bus->m_attributes, VQ::Script::Attributes::ScopeFlags::Launcher));
    }
} // namespace VqTest
