// The component-editing interface of editor automation over a real entity
// action component: class lookups by display name, entity kind and service,
// finding components in all three places, enabling, disabling and removing
// by id pairs, property access by path, and every refusal text.

#include "../Entity/EntityActionFixture.h"

#include <VqToolsFramework/Component/EditorComponentAPIComponent.h>

#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>

#include <algorithm>
#include <set>

namespace VqTest::EntityActions
{
    using VqToolsFramework::EditorComponentAPIRequests;
    using EntityType = EditorComponentAPIRequests::EntityType;
    using Pairs = VQStd::vector<VQ::EntityComponentIdPair>;

    // The connection lasts as long as the object, so a listener made late in a test hears nothing
    // of the setup before it. Ids are kept in order of arrival and repeats stay in, which lets a
    // test count notifications as well as name them.
    class PropertyChanges : public VqToolsFramework::PropertyEditorEntityChangeNotificationBus::Handler
    {
    public:
        explicit PropertyChanges(VQ::EntityId id) { BusConnect(id); }
        ~PropertyChanges() override { BusDisconnect(); }
        void OnEntityComponentPropertyChanged(VQ::ComponentId componentId) override { m_changed.push_back(componentId); }
        std::vector<VQ::ComponentId> m_changed;
    };

    // m_app, m_host, m_trace, m_actions and MakeEntity come from the base fixture, whose
    // constructor runs first. Tests call m_api directly for the C++ interface; the scripting test
    // reaches the same object through a reflected broadcast, which needs it to be active.
    class EditorComponentAPITest : public EntityActionTest
    {
    protected:
        EditorComponentAPITest()
        {
            VqToolsFramework::Components::EditorComponentAPIComponent::Reflect(&m_app.Serialize());
            m_api.Activate();
        }
        // The destructor body runs before any member or the base fixture is destroyed, so the
        // component is deactivated while the application and host still exist.
        ~EditorComponentAPITest() override { m_api.Deactivate(); }

        VqToolsFramework::Components::EditorComponentAPIComponent m_api;
    };

    TEST_F(EditorComponentAPITest, TypeNamesBecomeIdsOnlyForClassesThatSuitTheEntityType)
    {
        // A default id fills the slot of a name that gave no suitable class, so the result keeps
        // one slot per name and an index in one list fits the other.
        const VQ::Uuid none;
        struct Case
        {
            VQStd::vector<VQStd::string> m_names;
            EntityType m_type;
            VQStd::vector<VQ::Uuid> m_ids;
            bool m_warned;
        };
        // The same name can succeed or fail by entity kind: "Pastable" resolves for System and
        // leaves the default id for Game. A repeated name is used up by its first match, so
        // "Provides A" twice gives the class id and then the default id, with a warning. An empty
        // request gives an empty answer and no warning.
        const Case cases[] = {
            { { "Pastable" }, EntityType::System, { Pastable::RTTI_Type() }, false },
            { { "Pastable" }, EntityType::Game, { none }, true },
            { { "Provides A", "Requires A" }, EntityType::Game, { ProvidesA::RTTI_Type(), RequiresA::RTTI_Type() }, false },
            { {}, EntityType::Game, {}, false },
            { { "Provides A", "Provides A" }, EntityType::Game, { ProvidesA::RTTI_Type(), none }, true },
            { { "provides a" }, EntityType::System, { none }, true },
            { { "Provides A" }, EntityType::Level, { none }, true },
        };
        for (const Case& c : cases)
        {
            // Warnings pile up in the trace, so without this a row that expects none would fail on
            // the warning of the row before it.
            m_trace.Clear();
            EXPECT_EQ(m_api.FindComponentTypeIdsByEntityType(c.m_names, c.m_type), c.m_ids) << (c.m_names.empty() ? "" : c.m_names[0].c_str());
            // The whole list is compared, so an extra warning fails a row just as a missing one
            // does.
            const std::vector<std::string> expected =
                c.m_warned ? std::vector<std::string>{ "EditorComponentAPI: FindComponentTypeIds - Not all Type Names provided could be converted to Type Ids." }
                           : std::vector<std::string>{};
            EXPECT_EQ(m_trace.Warnings(), expected);
        }
    }

    TEST_F(EditorComponentAPITest, TypeIdsBecomeDisplayNamesAndServiceFiltersFindProviders)
    {
        // In this direction a repeat is no problem: each id is answered by itself, so the same id
        // twice gives the same name twice, unlike the repeated name in the test above.
        EXPECT_EQ(m_api.FindComponentTypeNames({ ProvidesA::RTTI_Type(), ProvidesA::RTTI_Type() }),
            (VQStd::vector<VQStd::string>{ "Provides A", "Provides A" }));
        EXPECT_TRUE(m_trace.Warnings().empty());
        // The action component has no edit data: it has no display name.
        EXPECT_EQ(m_api.FindComponentTypeNames({ VqToolsFramework::Components::EditorEntityActionComponent::RTTI_Type(), Gauge::RTTI_Type() }),
            (VQStd::vector<VQStd::string>{ "", "Gauge" }));
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "EditorComponentAPI: FindComponentTypeNames - Not all Type Ids provided could be converted to Type Names." });

        const VQ::Crc32 x("X");
        // The span only looks at x, which therefore has to stay alive through the call. The answer
        // is compared as a set because the order of the providers is not part of what is checked.
        const auto providers = m_api.FindComponentTypeIdsByService(std::span<const VQ::Crc32>(&x, 1), {});
        EXPECT_EQ(std::set<VQ::Uuid>(providers.begin(), providers.end()), (std::set<VQ::Uuid>{ FirstX::RTTI_Type(), SecondX::RTTI_Type() }));

        const auto game = m_api.BuildComponentTypeNameListByEntityType(EntityType::Game);
        EXPECT_NE(std::find(game.begin(), game.end(), "Gauge"), game.end());
        EXPECT_EQ(std::find(game.begin(), game.end(), "Pastable"), game.end());
        // The name list and the name lookup differ for System: the list is empty, although
        // FindComponentTypeIdsByEntityType resolves "Pastable" for that same kind.
        EXPECT_TRUE(m_api.BuildComponentTypeNameListByEntityType(EntityType::System).empty());
    }

    TEST_F(EditorComponentAPITest, AutomationFindsProvidersByServiceHandingOverListsWhereTheInterfaceTakesAView)
    {
        VQ::BehaviorContext behavior;
        VqToolsFramework::Components::EditorComponentAPIComponent::Reflect(&behavior);
        VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("EditorComponentAPIBus");
        ASSERT_NE(bus, nullptr);
        // m_broadcast is the reflected call that goes to the connected handlers. The fixture has
        // activated m_api, so that is the object answering when the method is called below.
        VQ::BehaviorMethod* find = bus->m_events.at("FindComponentTypeIdsByService").m_broadcast;
        ASSERT_NE(find, nullptr);
        ASSERT_EQ(find->GetNumArguments(), 2u);
        // The C++ interface takes the service filter as a span, which owns nothing. The reflected
        // argument has to carry the type id of the vector instead, because a caller that compares
        // type ids passes a list it holds itself.
        const VQ::Uuid listType = VQ::VqTypeInfo<VQStd::vector<VQ::Crc32>>::Uuid();
        EXPECT_EQ(find->GetArgument(0)->m_typeId, listType) << "the service filter is asked for as the list a caller builds";
        EXPECT_EQ(find->GetArgument(1)->m_typeId, listType);

        // What an automation client does: each argument addresses a list it built.
        auto callWithLists = [find](VQStd::vector<VQ::Crc32> services, VQStd::vector<VQ::Crc32> incompatible)
        {
            VQ::BehaviorArgument arguments[2];
            // Set supplies the type description and m_value the address; the two must describe the
            // same object, since the address alone carries no type.
            arguments[0].Set(VQ::Internal::DescribeBehaviorParameter<const VQStd::vector<VQ::Crc32>&>());
            arguments[0].m_value = &services;
            arguments[1].Set(VQ::Internal::DescribeBehaviorParameter<const VQStd::vector<VQ::Crc32>&>());
            arguments[1].m_value = &incompatible;
            VQStd::vector<VQ::Uuid> found;
            VQ::BehaviorArgument result;
            // The result works the same way in the other direction: Call writes through m_value
            // into found, so found must already be a constructed vector of the described type.
            result.Set(VQ::Internal::DescribeBehaviorParameter<VQStd::vector<VQ::Uuid>>());
            result.m_value = &found;
            EXPECT_TRUE(find->Call(VQStd::span<VQ::BehaviorArgument>(arguments, 2), &result)) << services.size() << " services";
            return found;
        };

        const VQ::Crc32 x("X");
        const VQStd::vector<VQ::Uuid> providers = callWithLists({ x }, {});
        EXPECT_EQ(std::set<VQ::Uuid>(providers.begin(), providers.end()), (std::set<VQ::Uuid>{ FirstX::RTTI_Type(), SecondX::RTTI_Type() }));
        // These are the edge filters: no service at all, and one provided service together with
        // one that nobody provides. The expected answer is taken from the direct C++ call, so the
        // check is that both routes agree, whatever the rule for such filters is.
        const VQStd::vector<VQ::Crc32> filters[] = { {}, { x, VQ::Crc32("NoSuchService") } };
        for (const VQStd::vector<VQ::Crc32>& filter : filters)
        {
            EXPECT_EQ(callWithLists(filter, {}), m_api.FindComponentTypeIdsByService(std::span<const VQ::Crc32>(filter), {})) << filter.size();
        }
        // Here the second list is filled as well, where the calls above left it empty, so both
        // arguments have to make it through the conversion.
        EXPECT_EQ(callWithLists({ x }, { VQ::Crc32("A") }), m_api.FindComponentTypeIdsByService(std::span<const VQ::Crc32>(&x, 1), { VQ::Crc32("A") }));
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(EditorComponentAPITest, ComponentsAreFoundOnTheEntityThenPendingAndOnlyOwnOnesCountAsEnabled)
    {
        VQ::Entity& entity = MakeEntity(3, true);
        // Nothing on the entity provides A or B yet, so this component cannot become active.
        // Adding it still succeeds and returns its id pair; it is merely kept pending.
        auto waiting = m_api.AddComponentOfType(entity.GetId(), RequiresAAndB::RTTI_Type());
        ASSERT_TRUE(waiting.IsSuccess());
        ASSERT_EQ(waiting.GetValue().size(), 1u);
        const VQ::EntityComponentIdPair pending = waiting.GetValue()[0];
        // This brings A but not B. The requirer needs both, so it is still pending at the checks
        // below, while the provider, which waits for nothing, is enabled at once.
        auto added = m_api.AddComponentsOfType(entity.GetId(), { ProvidesA::RTTI_Type() });
        ASSERT_TRUE(added.IsSuccess());
        const VQ::EntityComponentIdPair valid = added.GetValue()[0];

        // IsValid asks whether the component can be found at all, pending ones included.
        // IsComponentEnabled accepts only a component that sits on the entity itself.
        EXPECT_TRUE(m_api.IsValid(pending));
        EXPECT_FALSE(m_api.IsComponentEnabled(pending));
        EXPECT_TRUE(m_api.IsComponentEnabled(valid));
        EXPECT_TRUE(m_api.HasComponentOfType(entity.GetId(), RequiresAAndB::RTTI_Type()));
        EXPECT_EQ(m_api.CountComponentsOfType(entity.GetId(), ProvidesA::RTTI_Type()), 1u);

        // A second component of the same type is accepted and also waits. The count of 2 therefore
        // consists of pending components alone, which shows that counting does not stop at the
        // active ones.
        auto second = m_api.AddComponentOfType(entity.GetId(), RequiresAAndB::RTTI_Type());
        ASSERT_TRUE(second.IsSuccess());
        auto both = m_api.GetComponentsOfType(entity.GetId(), RequiresAAndB::RTTI_Type());
        ASSERT_TRUE(both.IsSuccess());
        EXPECT_EQ(both.GetValue().size(), 2u);
        EXPECT_EQ(m_api.CountComponentsOfType(entity.GetId(), RequiresAAndB::RTTI_Type()), 2u);

        // Not finding a type is an ordinary refusal: the reason travels in the outcome, and the
        // last check of this test shows that no warning goes with it.
        const auto missing = m_api.GetComponentOfType(entity.GetId(), SecondX::RTTI_Type());
        ASSERT_FALSE(missing.IsSuccess());
        EXPECT_EQ(missing.GetError(), "GetComponentOfType - Component type of id {7A000000-0000-4000-8000-0000000000F2} not found on Entity");
        const auto none = m_api.GetComponentsOfType(entity.GetId(), SecondX::RTTI_Type());
        ASSERT_FALSE(none.IsSuccess());
        EXPECT_EQ(none.GetError(), "GetComponentOfType - Component type not found on Entity");
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(EditorComponentAPITest, EnablingDisablingAndRemovingByPairsAnswerWhetherEveryPairEndedAsAsked)
    {
        VQ::Entity& entity = MakeEntity(4, true);
        // The provider is added before the requirer, so service A is there when the requirer
        // arrives. Taking GetValue()[0] straight away relies on both additions succeeding.
        const VQ::EntityComponentIdPair provider = m_api.AddComponentOfType(entity.GetId(), ProvidesA::RTTI_Type()).GetValue()[0];
        const VQ::EntityComponentIdPair requirer = m_api.AddComponentOfType(entity.GetId(), RequiresA::RTTI_Type()).GetValue()[0];
        // The entity is real and only the component id is unknown, so the refusals below come from
        // the component lookup and not from the entity lookup.
        const VQ::EntityComponentIdPair stray(entity.GetId(), 12345);

        // The answer covers only the pairs handed in. The provider ended disabled as asked, so it
        // is true, even though the requirer lost service A and went pending too.
        EXPECT_TRUE(m_api.DisableComponents({ provider }));
        EXPECT_FALSE(m_api.IsComponentEnabled(requirer)) << "what needed it waits pending";
        EXPECT_TRUE(m_api.IsValid(provider)) << "a disabled component is still found";

        // Drops whatever the steps above reported, because the next check compares the full list
        // of warnings.
        m_trace.Clear();
        // Enabling is all or nothing: every pair is looked up before anything is sent, so the
        // stray pair keeps the provider disabled although the provider itself was found.
        EXPECT_FALSE(m_api.EnableComponents({ provider, stray }));
        EXPECT_FALSE(m_api.IsComponentEnabled(provider)) << "nothing is sent when a pair is missing";
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "EditorComponentAPI: EnableComponent failed - could not find Component from the given entityId and componentId." });
        // With A back the requirer becomes active again without being named, the reverse of what
        // disabling the provider did.
        EXPECT_TRUE(m_api.EnableComponents({ provider }));
        EXPECT_TRUE(m_api.IsComponentEnabled(requirer));
        // An empty list has no pair that could fail, so the answer is true.
        EXPECT_TRUE(m_api.EnableComponents({}));
        EXPECT_TRUE(m_api.DisableComponents({}));

        m_trace.Clear();
        // Removal works on what it finds, unlike enabling. The stray pair stands first, so giving
        // up at the first miss would leave the requirer in place; it is removed, and false only
        // tells that some pair was missing.
        EXPECT_FALSE(m_api.RemoveComponents({ stray, requirer }));
        EXPECT_FALSE(m_api.IsValid(requirer)) << "the pairs found are removed";
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "EditorComponentAPI: RemoveComponents - a component could not be found." });
        EXPECT_TRUE(m_api.RemoveComponents({}));
    }

    TEST_F(EditorComponentAPITest, WithoutACompositionHandlerAddingAndRemovingFail)
    {
        VQ::Entity& entity = MakeEntity(5);
        // m_actions answers the composition requests. Once it is deactivated a request reaches no
        // handler, and the caller is left with the failed result it started from.
        m_actions.Deactivate();
        const auto added = m_api.AddComponentsOfType(entity.GetId(), { ProvidesA::RTTI_Type() });
        ASSERT_FALSE(added.IsSuccess());
        // The parentheses hold the reason given by the inner request. Nobody answered, so there is
        // no reason and they stay empty.
        EXPECT_EQ(added.GetError(), "AddComponentsOfType - AddComponentsToEntities failed ().");
        // The same empty list is answered with true while a handler is present, so the false here
        // comes from the missing handler and not from the list.
        EXPECT_FALSE(m_api.RemoveComponents({}));
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "EditorComponentAPI: AddComponentsOfType - AddComponentsToEntities failed ().",
                                          "EditorComponentAPI: RemoveComponents failed - components could not be removed from entity." }));
        // Puts the handler back, so that teardown meets the fixture in the state its constructor
        // left.
        m_actions.Activate();
    }

    TEST_F(EditorComponentAPITest, AMissingEntityIsAssertedForTheInvalidIdAndWarnedAbout)
    {
        // A default EntityId is the invalid id. It is asserted as a caller's mistake, then handled
        // like any unknown entity: a warning and a count of 0.
        EXPECT_EQ(m_api.CountComponentsOfType(VQ::EntityId(), ProvidesA::RTTI_Type()), 0u);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "EditorComponentAPIComponent::FindEntity - Invalid EntityId provided." });
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "EditorComponentAPI: FindComponents failed - could not find entity pointer from entityId provided." });
        m_trace.Clear();
        // 77 is a well-formed id for which no entity was made, so the lookup simply comes back
        // empty.
        EXPECT_FALSE(m_api.IsComponentEnabled(VQ::EntityComponentIdPair(VQ::EntityId(77), 1)));
        EXPECT_FALSE(m_api.HasComponentOfType(VQ::EntityId(77), ProvidesA::RTTI_Type()));
        // The texts show the routes: HasComponentOfType uses the lookup for one component,
        // "FindComponent", while the count above went through the one for many, "FindComponents".
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "EditorComponentAPI: IsComponentEnabled failed - could not find Entity from the given entityId",
                                          "EditorComponentAPI: FindComponent failed - could not find entity pointer from entityId provided." }));
    }

    TEST_F(EditorComponentAPITest, PropertiesAreReadWrittenAndComparedByPathWithOneUndoStepPerWrite)
    {
        VQ::Entity& entity = MakeEntity(6, true);
        const VQ::EntityComponentIdPair pair = m_api.AddComponentOfType(entity.GetId(), ProvidesA::RTTI_Type()).GetValue()[0];
        // FindComponent searches the entity itself, which works because ProvidesA is active as
        // soon as it is added. The pointer lets the test see the stored value without going
        // through the API.
        auto* component = static_cast<ProvidesA*>(entity.FindComponent(pair.GetComponentId()));
        ASSERT_NE(component, nullptr);
        // Written directly and before the listener exists, so this starting value causes no
        // notification and leaves the list of changes empty.
        component->m_value = 3;
        PropertyChanges changes(entity.GetId());

        const auto paths = m_api.BuildComponentPropertyList(pair);
        ASSERT_EQ(paths.size(), 1u);
        // The path comes from the API's own list, so the test does not depend on how paths are
        // spelled.
        const VQStd::string path = paths[0];
        const auto read = m_api.GetComponentProperty(pair, path);
        ASSERT_TRUE(read.IsSuccess()) << read.GetError().c_str();
        EXPECT_EQ(VQStd::any_cast<int>(read.GetValue()), 3);

        // Making the entity and adding the component may have logged undo steps; the exact log
        // compared below should start at the first write.
        m_host.m_log.clear();
        ASSERT_TRUE(m_api.SetComponentProperty(pair, path, VQStd::any(8)).IsSuccess());
        EXPECT_EQ(component->m_value, 8);
        EXPECT_TRUE(m_api.CompareComponentProperty(pair, path, VQStd::any(8)));
        // 3 was the value before the write. Comparing against both values shows that the
        // comparison reads the component as it is now.
        EXPECT_FALSE(m_api.CompareComponentProperty(pair, path, VQStd::any(3)));
        EXPECT_EQ(changes.m_changed, std::vector<VQ::ComponentId>{ pair.GetComponentId() });

        const auto failed = m_api.SetComponentProperty(pair, "No|Such|Path", VQStd::any(1));
        EXPECT_FALSE(failed.IsSuccess());
        EXPECT_EQ(changes.m_changed.size(), 1u) << "no change is announced for a failed write";
        // Both writes leave the same three entries, because the undo batch is opened and entity 6
        // marked dirty whether or not the path resolves. Only the notification depends on success,
        // which is why it was sent once.
        EXPECT_EQ(m_host.m_log, (std::vector<std::string>{ "begin Modify Entity Property", "dirty 6", "end", "begin Modify Entity Property",
                                    "dirty 6", "end" }));
        EXPECT_TRUE(m_api.BuildComponentPropertyTreeEditor(pair).IsSuccess());
    }

    TEST_F(EditorComponentAPITest, PropertyOperationsOnAMissingComponentReportAndFail)
    {
        VQ::Entity& entity = MakeEntity(7);
        // The entity exists and component 99 does not, so each call gets past the entity and fails
        // on the component.
        const VQ::EntityComponentIdPair missing(entity.GetId(), 99);
        m_host.m_log.clear();
        EXPECT_EQ(m_api.BuildComponentPropertyTreeEditor(missing).GetError(), "BuildComponentPropertyTreeEditor - Component Instance is Invalid.");
        EXPECT_EQ(m_api.GetComponentProperty(missing, "Value").GetError(), "GetComponentProperty - Component Instance is Invalid.");
        EXPECT_EQ(m_api.SetComponentProperty(missing, "Value", VQStd::any(1)).GetError(), "SetComponentProperty - Component Instance is Invalid.");
        // A bool has no room for a reason, so false looks the same as an unequal value; only the
        // error trace tells them apart.
        EXPECT_FALSE(m_api.CompareComponentProperty(missing, "Value", VQStd::any(1)));
        // This request returns plain strings and has no failed state, so the error text arrives as
        // the only element. A caller has to tell it from a real path.
        EXPECT_EQ(m_api.BuildComponentPropertyList(missing), VQStd::vector<VQStd::string>{ "BuildComponentPropertyList - Component Instance is Invalid." });
        EXPECT_TRUE(m_host.m_log.empty()) << "no undo batch without a component";
        // Five calls give five errors in call order. For the requests that return an outcome, the
        // text after the prefix is the same as the returned one.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "EditorComponentAPIComponent: BuildComponentPropertyTreeEditor - Component Instance is Invalid.",
                                        "EditorComponentAPIComponent: GetComponentProperty - Component Instance is Invalid.",
                                        "EditorComponentAPIComponent: SetComponentProperty - Component Instance is Invalid.",
                                        "EditorComponentAPIComponent: CompareComponentProperty - Component Instance is Invalid.",
                                        "EditorComponentAPIComponent: BuildComponentPropertyList - Component Instance is Invalid." }));
    }

    // No fixture is needed here: reflection only describes the bus, so neither an application nor
    // an active component has to exist.
    TEST(EditorComponentAPIScripting, AutomationSeesOneEventPerOperationAndTheTwoHelperClasses)
    {
        // Made before Reflect, so that asserts raised during the reflection are caught for the
        // last check.
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        VqToolsFramework::Components::EditorComponentAPIComponent::Reflect(&behavior);
        VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("EditorComponentAPIBus");
        ASSERT_NE(bus, nullptr);
        // This list has to follow the reflected bus. The size check catches an event that was
        // added there, and the loop names one that was dropped or renamed.
        const char* events[] = { "FindComponentTypeIdsByEntityType", "FindComponentTypeIdsByService", "FindComponentTypeNames",
            "BuildComponentTypeNameListByEntityType", "AddComponentsOfType", "AddComponentOfType", "HasComponentOfType", "CountComponentsOfType",
            "GetComponentOfType", "GetComponentsOfType", "IsValid", "EnableComponents", "IsComponentEnabled", "DisableComponents",
            "RemoveComponents", "BuildComponentPropertyTreeEditor", "GetComponentProperty", "SetComponentProperty", "CompareComponentProperty",
            "BuildComponentPropertyList", "SetVisibleEnforcement" };
        EXPECT_EQ(bus->m_events.size(), std::size(events));
        for (const char* event : events)
        {
            EXPECT_EQ(bus->m_events.count(event), 1u) << event;
        }
        VQ::BehaviorClass* entityType = behavior.FindClassByReflectedName("EntityType");
        ASSERT_NE(entityType, nullptr);
        EXPECT_EQ(entityType->m_properties.size(), 4u);
        VQ::BehaviorClass* pair = behavior.FindClassByReflectedName("EntityComponentIdPair");
        ASSERT_NE(pair, nullptr);
        // Only the presence of these three is required; further methods on the class do not fail
        // the test.
        for (const char* method : { "GetEntityId", "Equal", "ToString" })
        {
            EXPECT_EQ(pair->m_methods.count(method), 1u) << method;
        }
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace VqTest::EntityActions
