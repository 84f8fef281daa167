/*
 * Tests the entry points of the SceneCore module: reflecting its types, initialising and
 * uninitialising it, and activating and deactivating the entity that carries the behaviour
 * components. These are free functions working on one shared state, which State() returns, so the
 * fixture undoes both steps after each test. Activate builds the entity from the component classes
 * known by their descriptors, and a monitor clears the state when someone else destroys that
 * entity. Many tests repeat or nest the calls and then read the state, the recorded trace and the
 * lifecycle log to see that nothing happened twice. The last ones cover components that answer
 * processing contexts and the converter for stored mesh groups.
 */
#include "SceneComponentFixture.h"

#include <SceneCore/Components/EntityMonitor.h>
#include <SceneCore/Components/GenerationComponent.h>
#include <SceneCore/Components/LoadingComponent.h>
#include <SceneCore/DataTypes/SceneDataInterfaces.h>
#include <SceneCore/Containers/RuleContainer.h>
#include <SceneCore/Containers/SceneManifest.h>
#include <SceneCore/Import/ManifestImportRequestHandler.h>
#include <SceneCore/Import/SceneImportSettings.h>
#include <SceneCore/Utilities/PatternMatcher.h>
#include <SceneCore/SceneCoreModule.h>

#include <VqCore/Component/Entity.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/DataElementNode.h>

namespace
{
    using namespace VQ::SceneAPI;
    using SceneCoreTest::Lifecycle;

    class SceneCoreModuleTest : public SceneCoreTest::SceneComponentTest
    {
    protected:
        // Runs before the base destructor, while the serialize context and the descriptors still
        // exist. Deactivate is called as well because uninitialising alone leaves an active entity
        // in place.
        ~SceneCoreModuleTest() override
        {
            Deactivate();
            UninitializeDynamicModule();
        }

        std::size_t ClassCount()
        {
            std::size_t count = 0;
            m_host.Serialize().EnumerateAll(
                [&count](const VQ::SerializeContext::ClassData*, const VQ::Uuid&)
                {
                    ++count;
                    // Returning true keeps the enumeration going, while false would end it after
                    // the first class.
                    return true;
                });
            return count;
        }

        SceneCore::SceneCoreModuleState& State() { return SceneCore::GetSceneCoreModuleState(); }
    };

    TEST_F(SceneCoreModuleTest, TypesAreDeclaredOncePerContext)
    {
        ReflectTypes(&m_host.Serialize());
        const std::size_t declared = ClassCount();
        EXPECT_NE(m_host.Serialize().FindClassData(DataTypes::IGroup::RTTI_Type()), nullptr);
        EXPECT_NE(m_host.Serialize().FindClassData(Containers::SceneManifest::RTTI_Type()), nullptr);
        EXPECT_NE(m_host.Serialize().FindClassData(SceneCore::PatternMatcher::RTTI_Type()), nullptr);
        EXPECT_NE(m_host.Serialize().FindClassData(SceneImportSettings::RTTI_Type()), nullptr);
        const VQ::SerializeContext::ClassData* importGroup = m_host.Serialize().FindClassData(DataTypes::IImportGroup::RTTI_Type());
        ASSERT_NE(importGroup, nullptr);
        EXPECT_EQ(importGroup->m_version, 0u);
        // The fixture's descriptors declared the two component bases already.
        m_trace.Clear();
        // Neither a second reflection into the same context nor a null context, for which the
        // module finds the application's own, may add a class or raise an assert.
        Reflect(&m_host.Serialize());
        ReflectTypes(nullptr);
        EXPECT_EQ(ClassCount(), declared);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Uses no fixture, so there is no application stub from which a null context could be
    // resolved.
    TEST(SceneCoreModuleWithoutApplication, ReflectingWithoutAnyContextDoesNothing)
    {
        VqTest::RecordingTrace trace;
        ReflectTypes(nullptr);
        EXPECT_TRUE(trace.Reports().empty());
    }

    TEST_F(SceneCoreModuleTest, UninitialisingRemovesTheTypesAndNeedsAnInitialisation)
    {
        ReflectTypes(nullptr);
        // The types were reflected but the module was not initialised, so this call has nothing to
        // undo and IGroup stays registered.
        UninitializeDynamicModule();
        EXPECT_NE(m_host.Serialize().FindClassData(DataTypes::IGroup::RTTI_Type()), nullptr);
        InitializeDynamicModule();
        InitializeDynamicModule();
        EXPECT_TRUE(State().m_initialized);
        // One call undoes both initialisations: the module keeps a flag and not a count.
        UninitializeDynamicModule();
        EXPECT_FALSE(State().m_initialized);
        EXPECT_EQ(m_host.Serialize().FindClassData(DataTypes::IGroup::RTTI_Type()), nullptr);
        EXPECT_EQ(m_host.Serialize().FindClassData(Containers::RuleContainer::RTTI_Type()), nullptr);
        EXPECT_EQ(m_host.Serialize().FindClassData(SceneCore::PatternMatcher::RTTI_Type()), nullptr);
        EXPECT_EQ(m_host.Serialize().FindClassData(SceneImportSettings::RTTI_Type()), nullptr);
    }

    TEST_F(SceneCoreModuleTest, InitialisingConnectsOneManifestLoaderUntilUninitialised)
    {
        InitializeDynamicModule();
        const auto* first = State().m_manifestHandler.get();
        ASSERT_NE(first, nullptr);
        InitializeDynamicModule();
        // The same address shows that the repeated call kept the first handler instead of
        // replacing it.
        EXPECT_EQ(State().m_manifestHandler.get(), first);
        std::size_t handlers = 0;
        // The comma expression counts the handler and then returns true to go on to the next one.
        Events::AssetImportRequestBus::EnumerateHandlers([&handlers](Events::AssetImportRequest*) { return ++handlers, true; });
        EXPECT_EQ(handlers, 1u);
        // The name is recognised although another extension stands before the last one.
        EXPECT_TRUE(Events::AssetImportRequest::IsManifestExtension("chair.fbx.assetinfo"));
        UninitializeDynamicModule();
        EXPECT_EQ(State().m_manifestHandler, nullptr);
        handlers = 0;
        Events::AssetImportRequestBus::EnumerateHandlers([&handlers](Events::AssetImportRequest*) { return ++handlers, true; });
        EXPECT_EQ(handlers, 0u);
        // The handler was released above, so initialising again has to create a new one.
        InitializeDynamicModule();
        EXPECT_NE(State().m_manifestHandler, nullptr);
    }

    TEST_F(SceneCoreModuleTest, ScriptsSeeTheSceneContainersAndTheExportProducts)
    {
        // A context of the test's own, separate from the stub's, so the classes found here come
        // from the ReflectBehavior call alone.
        VQ::BehaviorContext behavior;
        ReflectBehavior(&behavior);
        for (const char* name : { "Scene", "ExportProduct", "ExportProductList" })
        {
            EXPECT_NE(behavior.FindClassByReflectedName(name), nullptr) << name;
        }
    }

    TEST_F(SceneCoreModuleTest, ActivationBuildsTheBehaviourEntityOnce)
    {
        Activate();
        // The repeated call finds the entity in place and leaves it alone, so the log below holds
        // a single activation.
        Activate();
        ASSERT_NE(State().m_behaviorEntity, nullptr);
        EXPECT_EQ(State().m_behaviorEntity->GetName(), "Scene Behaviors");
        EXPECT_EQ(State().m_behaviorEntityId, State().m_behaviorEntity->GetId());
        EXPECT_NE(State().m_entityMonitor, nullptr);
        // LoggingSystem has a descriptor too, yet no "activate system" entry appears: system
        // components are not put on this entity.
        EXPECT_EQ(Lifecycle(), (std::vector<std::string>{ "activate behavior" }));
        Deactivate();
        EXPECT_EQ(State().m_behaviorEntity, nullptr);
        EXPECT_FALSE(State().m_behaviorEntityId.IsValid());
        EXPECT_EQ(State().m_entityMonitor, nullptr);
        EXPECT_EQ(Lifecycle(), (std::vector<std::string>{ "activate behavior", "deactivate behavior", "destroy behavior" }));
        // With no entity left this does nothing, a case the fixture's destructor relies on
        // whenever a test has already deactivated.
        Deactivate();
    }

    TEST_F(SceneCoreModuleTest, ABehaviourEntityThatCouldNotBeActivatedIsDeletedWithoutADeactivation)
    {
        // Has to come before Activate, which builds the entity from the descriptors known at that
        // moment.
        AddDescriptor(SceneCoreTest::NeedyBehavior::CreateDescriptor());
        Activate();
        ASSERT_NE(State().m_behaviorEntity, nullptr);
        // The entity is built and initialised, but the missing service keeps it from becoming
        // active. The state holds it all the same, so that Deactivate can delete it.
        EXPECT_EQ(State().m_behaviorEntity->GetState(), VQ::Entity::State::Init);
        Deactivate();
        EXPECT_EQ(State().m_behaviorEntity, nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty()) << "nothing was active to deactivate";
        // LoggingBehavior sits on the same entity and was never activated, so its destruction is
        // its only entry.
        EXPECT_EQ(Lifecycle(), (std::vector<std::string>{ "destroy behavior" }));
    }

    // A behaviour whose activation activates the module again, and which counts its instances.
    class ReenteringBehavior : public SceneCore::BehaviorComponent
    {
    public:
        VQ_COMPONENT(ReenteringBehavior, "{5A7C9E1B-3D5F-4B71-9C3E-5F7A9B1D3E62}", SceneCore::BehaviorComponent);
        ReenteringBehavior() { ++s_alive; }
        ~ReenteringBehavior() override { --s_alive; }
        // The leading colons select the module's function. Without them the method would call
        // itself without end.
        void Activate() override { ::Activate(); }
        void Deactivate() override {}
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<ReenteringBehavior, SceneCore::BehaviorComponent>();
            }
        }
        // Not reset between tests, so a test has to bring it back to 0 by destroying each
        // instance.
        static inline int s_alive = 0;
    };

    TEST_F(SceneCoreModuleTest, AnActivationFromInsideTheActivationBuildsNoSecondEntity)
    {
        VQ::ComponentDescriptor* descriptor = ReenteringBehavior::CreateDescriptor();
        // This descriptor is reflected by hand and not given to the fixture, so the test releases
        // it itself, after Deactivate has destroyed the instance.
        descriptor->Reflect(&m_host.Serialize());
        Activate();
        // An inner call that built a second entity would create a second instance and make this 2.
        EXPECT_EQ(ReenteringBehavior::s_alive, 1);
        EXPECT_TRUE(m_trace.Errors().empty());
        Deactivate();
        EXPECT_EQ(ReenteringBehavior::s_alive, 0) << "no entity is left behind";
        descriptor->ReleaseDescriptor();
    }

    // A behaviour whose deactivation deactivates the module again.
    class DeactivatingBehavior : public SceneCore::BehaviorComponent
    {
    public:
        VQ_COMPONENT(DeactivatingBehavior, "{8B2D4F61-7A3C-4E95-B1D7-2F4A6C8E0B93}", SceneCore::BehaviorComponent);
        DeactivatingBehavior() { ++s_alive; }
        ~DeactivatingBehavior() override { --s_alive; }
        void Activate() override {}
        void Deactivate() override
        {
            ::Deactivate();
            // Reads 1 if the inner call left the entity alone and 0 if it deleted it. Both
            // counters are static, so reading them does not touch this object.
            s_aliveAfterInnerCall = s_alive;
        }
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<DeactivatingBehavior, SceneCore::BehaviorComponent>();
            }
        }
        static inline int s_alive = 0;
        // Starts at -1, a value the count cannot have, so a deactivation that never ran is not
        // mistaken for a result.
        static inline int s_aliveAfterInnerCall = -1;
    };

    // The entity is under way in its deactivation: a deactivation from inside it does nothing, instead of
    // deleting the entity (and the behaviour asking) in the middle of its own state change.
    TEST_F(SceneCoreModuleTest, ADeactivationFromInsideTheDeactivationDeletesNothingUnderIt)
    {
        VQ::ComponentDescriptor* descriptor = DeactivatingBehavior::CreateDescriptor();
        descriptor->Reflect(&m_host.Serialize());
        Activate();
        ASSERT_EQ(DeactivatingBehavior::s_alive, 1);
        Deactivate();
        EXPECT_EQ(DeactivatingBehavior::s_aliveAfterInnerCall, 1) << "the behaviour outlives the call it made";
        EXPECT_EQ(DeactivatingBehavior::s_alive, 0) << "no entity is left behind";
        EXPECT_EQ(State().m_behaviorEntity, nullptr);
        EXPECT_EQ(State().m_entityMonitor, nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty()) << (m_trace.Asserts().empty() ? "" : m_trace.Asserts().front());
        descriptor->ReleaseDescriptor();
    }

    TEST_F(SceneCoreModuleTest, TheMonitorForgetsAnEntityAnotherOwnerDestroys)
    {
        Activate();
        VQ::Entity* entity = State().m_behaviorEntity;
        // The entity is shut down and deleted directly, bypassing the module, so only the monitor
        // can tell the state about it.
        entity->Deactivate();
        delete entity;
        EXPECT_EQ(State().m_behaviorEntity, nullptr);
        EXPECT_FALSE(State().m_behaviorEntityId.IsValid());
        // The monitor clears the entity pointer and the id but stays in place itself, which is the
        // leftover the next activation meets.
        ASSERT_NE(State().m_entityMonitor, nullptr);

        // The leftover monitor is reported and the new entity kept.
        Activate();
        EXPECT_NE(State().m_behaviorEntity, nullptr);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "SceneCore: The EntityMonitor has not been deactivated properly, cannot complete activation" }));
        Deactivate();
        EXPECT_EQ(State().m_behaviorEntity, nullptr);
    }

    // The entity built beside a leftover monitor is watched like the first: when another owner destroys it too, the
    // module forgets it instead of deactivating and deleting it a second time.
    TEST_F(SceneCoreModuleTest, AnEntityBuiltBesideALeftoverMonitorIsWatchedToo)
    {
        Activate();
        // Round 0 destroys the entity built together with the monitor, and round 1 the one built
        // while that monitor was left over.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            // Kept in a local because the state's pointer is cleared while the entity is being
            // deleted.
            VQ::Entity* entity = State().m_behaviorEntity;
            ASSERT_NE(entity, nullptr);
            entity->Deactivate();
            delete entity;
            EXPECT_EQ(State().m_behaviorEntity, nullptr) << "the destroyed entity is forgotten";
            EXPECT_FALSE(State().m_behaviorEntityId.IsValid());
            if (State().m_behaviorEntity == entity)
            {
                State().m_behaviorEntity = nullptr; // gone already: the fixture must not delete it again
            }
            // Gives the next round, and the checks after the loop, a fresh entity.
            Activate();
        }
        EXPECT_NE(State().m_behaviorEntity, nullptr);
        Deactivate();
        EXPECT_EQ(State().m_behaviorEntity, nullptr);
        // A normal deactivation clears the monitor as well, including one that has served several
        // entities.
        EXPECT_EQ(State().m_entityMonitor, nullptr);
    }

    // Uninitialising and deactivating are separate steps: the entity and its monitor remain until
    // Deactivate is called.
    TEST_F(SceneCoreModuleTest, UninitialisingLeavesAnActiveEntityInPlace)
    {
        InitializeDynamicModule();
        Activate();
        UninitializeDynamicModule();
        EXPECT_NE(State().m_behaviorEntity, nullptr);
        EXPECT_NE(State().m_entityMonitor, nullptr);
    }

    // Binds a handler for Load and none for Export, so one instance shows both an answered and an
    // ignored context.
    class CountingLoader : public SceneCore::LoadingComponent
    {
    public:
        class Load : public Events::ICallContext
        {
        public:
            VQ_RTTI(Load, "{5D4C3B2A-1908-4F7E-8D6C-5B4A39281706}", Events::ICallContext);
        };
        class Export : public Events::ICallContext
        {
        public:
            VQ_RTTI(Export, "{6E5D4C3B-2A19-4087-9E7D-6C5B4A392817}", Events::ICallContext);
        };

        // The context type is taken from the parameter of OnLoad. Binding alone is not enough to
        // be called: the component answers only while it is active.
        CountingLoader() { BindToCall(&CountingLoader::OnLoad); }
        Events::ProcessingResult OnLoad(Load&)
        {
            ++m_loads;
            return Events::ProcessingResult::Success;
        }
        int m_loads = 0;
    };

    TEST_F(SceneCoreModuleTest, ProcessingComponentsAnswerTheirContextsWhileActive)
    {
        CountingLoader loader;
        CountingLoader::Load load;
        CountingLoader::Export other;
        EXPECT_EQ(Events::Process(load), Events::ProcessingResult::Ignored);
        loader.Activate();
        EXPECT_EQ(Events::Process(load), Events::ProcessingResult::Success);
        EXPECT_EQ(Events::Process(other), Events::ProcessingResult::Ignored);
        loader.Deactivate();
        // A second deactivation in a row has to be harmless.
        loader.Deactivate();
        EXPECT_EQ(Events::Process(load), Events::ProcessingResult::Ignored);
        // Load was processed three times, before, during and after activation, and only the middle
        // call reached the handler.
        EXPECT_EQ(loader.m_loads, 1);
    }

    TEST_F(SceneCoreModuleTest, OnlyTheGenerationComponentStoresTheBinderAsABase)
    {
        ReflectTypes(&m_host.Serialize());
        // Returns the number of base classes stored for a type together with its version, so both
        // are compared in one expectation.
        auto baseCount = [this](const VQ::Uuid& type)
        {
            const VQ::SerializeContext::ClassData* data = m_host.Serialize().FindClassData(type);
            // A fatal assertion returns without a value, which is not allowed in a lambda that
            // returns a pair, so this one is not fatal.
            EXPECT_NE(data, nullptr);
            std::size_t bases = 0;
            for (const auto& element : data->m_elements)
            {
                // Base classes are kept among the ordinary elements and are told apart by this
                // flag.
                bases += (element.m_flags & VQ::Serialize::ClassElement::FLG_BASE_CLASS) != 0 ? 1 : 0;
            }
            return std::pair{ bases, data->m_version };
        };
        // The generation component stores two bases at version 1, and the loading component one
        // base at version 2.
        EXPECT_EQ(baseCount(SceneCore::GenerationComponent::RTTI_Type()), (std::pair<std::size_t, unsigned>{ 2, 1 }));
        EXPECT_EQ(baseCount(SceneCore::LoadingComponent::RTTI_Type()), (std::pair<std::size_t, unsigned>{ 1, 2 }));
    }

    TEST_F(SceneCoreModuleTest, AVersionOneMeshGroupIsRebasedOnTheSceneNodeGroup)
    {
        ReflectTypes(&m_host.Serialize());
        VQ::SerializeContext& context = m_host.Serialize();
        const VQ::SerializeContext::ClassData* meshGroup = context.FindClassData(DataTypes::IMeshGroup::RTTI_Type());
        ASSERT_NE(meshGroup, nullptr);
        ASSERT_NE(meshGroup->m_converter, nullptr);
        EXPECT_EQ(meshGroup->m_version, 2u);

        // One stored node: its version, the id of the base it holds, and the id expected there
        // after conversion.
        struct Case
        {
            unsigned version;
            VQ::Uuid base;
            VQ::Uuid expected;
        };
        // Only a version 1 node based on IGroup changes. One already based on ISceneNodeGroup
        // keeps its base, and a version 0 node is left alone even though it has the old base.
        const Case cases[] = {
            { 1, DataTypes::IGroup::RTTI_Type(), DataTypes::ISceneNodeGroup::RTTI_Type() },
            { 1, DataTypes::ISceneNodeGroup::RTTI_Type(), DataTypes::ISceneNodeGroup::RTTI_Type() },
            { 0, DataTypes::IGroup::RTTI_Type(), DataTypes::IGroup::RTTI_Type() },
        };
        for (const Case& c : cases)
        {
            VQ::Serialize::DataElementNode node;
            node.SetVersion(c.version);
            // The result is the index of the new element, and a negative one means that it could
            // not be added.
            ASSERT_GE(node.AddElement(context, "BaseClass1", c.base), 0);
            EXPECT_TRUE(meshGroup->m_converter(context, node));
            // The base is replaced and not joined by a second one, so the count stays at 1.
            ASSERT_EQ(node.GetNumSubElements(), 1);
            EXPECT_EQ(node.GetSubElement(0).GetId(), c.expected) << c.version;
        }
        // A version 1 node without a base element gives the converter nothing to replace, and that
        // still has to count as success.
        VQ::Serialize::DataElementNode bare;
        bare.SetVersion(1);
        EXPECT_TRUE(meshGroup->m_converter(context, bare));
    }
} // namespace
