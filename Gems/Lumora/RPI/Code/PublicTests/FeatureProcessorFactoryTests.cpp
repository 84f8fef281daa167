/*
 * Drives the feature processor factory and checks three things: which processors it makes, what a
 * scene then holds, and what gets reported. Tests enter classes in the registry, then either
 * create one processor by name or enable all entries for a scene, and read the scene back as an
 * ordered list of class names. The fixture starts the factory with an empty registry and reflects
 * most of the helper classes, so being reflected and being registered can be varied separately.
 * Processors made by the factory are out of a test's reach until they exist, so two helper classes
 * carry static members as the channel to them.
 */
#include <Tests/RPI/SceneTestSupport.h>

#include <Lumora/RPI.Public/FeatureProcessorFactory.h>
#include <Lumora/RPI.Public/Scene.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RPI::FeatureProcessorFactory;

        //! A reflected class that is no feature processor.
        struct NotAProcessor
        {
            // Type info without RTTI: the class can be reflected and found by name, but it offers
            // no cast to the processor base, so creation gets as far as that cast and is refused
            // there.
            VQ_TYPE_INFO(NotAProcessor, "{5A0C6F43-7E1D-4B77-9E0B-3C8D6E2F1A90}")
        };

        //! Reflected, but never entered in the factory.
        class UnlistedProcessor final : public LoggingFeatureProcessor<VQ::RPI::FeatureProcessor>
        {
        public:
            VQ_RTTI(UnlistedProcessor, "{7C2E9A11-4B3D-4F6E-8A1C-2D9E0F7B6C53}", VQ::RPI::FeatureProcessor)
        };

        //! Changes the factory's registry from inside its own activation, as a processor that enters a companion does.
        class RegistryChangingProcessor final : public LoggingFeatureProcessor<VQ::RPI::FeatureProcessor>
        {
        public:
            VQ_RTTI(RegistryChangingProcessor, "{9E4B2C71-0D3A-4C58-B6F1-7A2E5D8C3B14}", VQ::RPI::FeatureProcessor)
            void Activate() override
            {
                LoggingFeatureProcessor::Activate();
                // Without a hook the class behaves like any other logging processor, so it can be
                // reflected and made in tests that don't use it.
                if (s_onActivate)
                {
                    // The hook is emptied before it is called, so a further activation started
                    // from inside it cannot run it again. The exchanged function lives in a
                    // temporary until the call returns, which keeps its captures alive while it
                    // runs.
                    std::exchange(s_onActivate, nullptr)();
                }
            }
            // Static because the factory constructs the object itself, leaving no instance to set
            // a hook on beforehand. Hooks capture the test and its locals, so one must be used up
            // by an activation before the test ends.
            static inline std::function<void()> s_onActivate;
        };

        //! A reflected base that comes before the processor base, as a bus handler often does.
        struct LeadingBase
        {
            VQ_RTTI(LeadingBase, "{3D8B1E62-5F4A-4C97-A0E3-8B2C7D6F5E41}")
            virtual ~LeadingBase() = default;
            // Together with the virtual table pointer this gives the base a size of its own, so a
            // processor base placed after it starts at a nonzero offset.
            int m_leadingState = 0;
        };

        //! Its processor base is not at the start of the object.
        class SecondBaseProcessor final
            : public LeadingBase
            , public LoggingFeatureProcessor<VQ::RPI::FeatureProcessor>
        {
        public:
            // Both bases are named so that a cast by type id can reach the processor base and
            // adjust the address on the way.
            VQ_RTTI(SecondBaseProcessor, "{6A1F4C83-2B7E-4D05-9C61-F3E8A2B7D094}", LeadingBase, VQ::RPI::FeatureProcessor)
            SecondBaseProcessor() { s_made.push_back(this); }
            // Objects in order of construction, held without ownership. A pointer stays in the
            // list after its object is destroyed, so only entries known to be alive may be used.
            static inline std::vector<SecondBaseProcessor*> s_made;
        };

        //! Two processors whose class names, though different, share a CRC-32 (the classes are indexed by it).
        class plumless final : public LoggingFeatureProcessor<VQ::RPI::FeatureProcessor>
        {
        public:
            // The exact spelling of this name and the next is the test data: renaming either class
            // ends the collision.
            VQ_RTTI(plumless, "{0B6E3A52-8C1F-4D27-9A4E-5F2D7C1B8E36}", VQ::RPI::FeatureProcessor)
        };
        class buckeroo final : public LoggingFeatureProcessor<VQ::RPI::FeatureProcessor>
        {
        public:
            VQ_RTTI(buckeroo, "{4F8C2D61-3A7B-4E95-B0D2-6C1E9A3F7B58}", VQ::RPI::FeatureProcessor)
        };

        class FeatureProcessorFactoryTest : public ::testing::Test
        {
        protected:
            FeatureProcessorFactoryTest()
            {
                // Makes this factory the one that Get() returns; tests that start factories of
                // their own must shut it down first.
                m_factory.Init();
                m_context = &m_application.Serialize();
                // Reflection only, no registration. OtherSkyProcessor is left out because one test
                // needs it unreflected and another reflects it halfway through.
                m_context->Class<MeshProcessor>();
                m_context->Class<SkyProcessor>();
                m_context->Class<UnlistedProcessor>();
                m_context->Class<NotAProcessor>();
                m_context->Class<RegistryChangingProcessor>();
                m_context->Class<SecondBaseProcessor>();
                m_context->Class<plumless>();
                m_context->Class<buckeroo>();
            }
            ~FeatureProcessorFactoryTest() override
            {
                // Also runs after a test that has shut the factory down itself, so it relies on a
                // second shutdown being harmless.
                m_factory.Shutdown();
                SceneLog().Take();
            }

            // The scene is returned without being activated. A test that needs processors
            // activated as they are enabled has to call Activate on it first.
            static VQ::RPI::ScenePtr MakeScene()
            {
                VQ::RPI::SceneDescriptor descriptor;
                descriptor.m_nameId = VQ::Name("Factory");
                return VQ::RPI::Scene::CreateScene(descriptor);
            }

            // Lists class names in the order the scene visits its processors, so comparisons
            // against the result check order and duplicates as well as presence.
            std::vector<std::string> Names(const VQ::RPI::Scene& scene)
            {
                std::vector<std::string> names;
                scene.VisitFeatureProcessor(
                    [&names](VQ::RPI::FeatureProcessor& processor)
                    {
                        names.push_back(processor.RTTI_GetTypeName());
                        // Returning true keeps the visit going; false would cut the list short.
                        return true;
                    });
                return names;
            }

            // Members are destroyed in reverse order, so the name dictionary, declared first,
            // outlasts the factory and the names its entries hold.
            VqTest::NameDictionaryScope m_names;
            VqTest::RecordingTrace m_trace;
            VqTest::ReflectionApplicationStub m_application;
            // Borrowed from the application above, which must therefore outlive its use.
            VQ::SerializeContext* m_context = nullptr;
            FeatureProcessorFactory m_factory;
        };
    } // namespace

    TEST_F(FeatureProcessorFactoryTest, AnEmptyFactoryFindsNothingAndEnablesNothing)
    {
        EXPECT_EQ(FeatureProcessorFactory::Get(), &m_factory);
        // An unknown identifier yields the end iterator, so a result of GetEntry must be compared
        // with it before being dereferenced.
        EXPECT_EQ(m_factory.GetEntry(VQ::Name("MeshProcessor")), m_factory.GetEntries().end());
        EXPECT_TRUE(m_factory.GetFeatureProcessorTypeId(VQ::Name("MeshProcessor")).IsNull());
        EXPECT_TRUE(m_factory.GetFeatureProcessorInterfaceTypeId(VQ::Name("MeshProcessor")).IsNull());
        VQ::RPI::ScenePtr scene = MakeScene();
        m_factory.EnableAllForScene(scene.get());
        EXPECT_TRUE(Names(*scene).empty());
        EXPECT_TRUE(m_trace.Reports().empty());
        m_factory.Shutdown();
        EXPECT_EQ(FeatureProcessorFactory::Get(), nullptr);
    }

    TEST_F(FeatureProcessorFactoryTest, LifecycleMatrixLeavesNoRegistrationBehind)
    {
        // The matrix starts factories of its own, and they compete for the single place behind
        // Get(), so the fixture's factory has to leave it first.
        m_factory.Shutdown();
        VqTest::LifecycleCalls<FeatureProcessorFactory> calls;
        calls.make = [] { return std::make_unique<FeatureProcessorFactory>(); };
        // A start counts as successful only if Get() returns this very factory afterwards.
        calls.start = [](FeatureProcessorFactory& factory)
        {
            factory.Init();
            return FeatureProcessorFactory::Get() == &factory;
        };
        calls.stop = [](FeatureProcessorFactory& factory) { factory.Shutdown(); };
        calls.state = [](FeatureProcessorFactory& factory)
        { return std::string(FeatureProcessorFactory::Get() == &factory ? "registered" : "not registered"); };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(FeatureProcessorFactory::Get(), nullptr) << "a stopped or destroyed factory stayed registered";
        // Puts the fixture's factory back in place so that teardown shuts down a started one.
        m_factory.Init();
    }

    TEST_F(FeatureProcessorFactoryTest, AClassNameSharingItsCrcWithAnotherMakesItsOwnClass)
    {
        // If the two checksums differed, the loop below would pass without testing anything.
        ASSERT_EQ(VQ::u32(VQ::Crc32("plumless")), VQ::u32(VQ::Crc32("buckeroo")));
        // Both names are needed: a lookup that took the first class with a matching checksum would
        // still get one of them right.
        for (const char* name : { "plumless", "buckeroo" })
        {
            const VQ::RPI::FeatureProcessorPtr created = m_factory.CreateFeatureProcessor(VQ::Name(name));
            ASSERT_NE(created, nullptr) << name;
            EXPECT_STREQ(created->RTTI_GetTypeName(), name);
        }
    }

    TEST_F(FeatureProcessorFactoryTest, LookupsTakeTheFirstEntryOfAnIdentifierAndEnableAllMakesEveryEntry)
    {
        m_factory.RegisterFeatureProcessorWithInterface<SkyProcessor, SkyInterface>();
        // A second entry under the same identifier, but for the mesh class. Registration accepts
        // the duplicate; the lookups below must still answer from the first entry.
        m_factory.RegisterFeatureProcessor({ VQ::Name("SkyProcessor"), MeshProcessor::RTTI_Type(), {}, {} });
        EXPECT_EQ(m_factory.GetFeatureProcessorTypeId(VQ::Name("SkyProcessor")), SkyProcessor::RTTI_Type());
        EXPECT_EQ(m_factory.GetFeatureProcessorInterfaceTypeId(VQ::Name("SkyProcessor")), SkyInterface::RTTI_Type());
        EXPECT_EQ(m_factory.GetEntry(VQ::Name("SkyProcessor"))->m_interfaceId, VQ::Name("SkyInterface"));
        VQ::RPI::FeatureProcessorPtr created = m_factory.CreateFeatureProcessor(VQ::Name("SkyProcessor"));
        ASSERT_NE(created, nullptr);
        EXPECT_STREQ(created->RTTI_GetTypeName(), "SkyProcessor");
        EXPECT_EQ(created->GetParentScene(), nullptr) << "attached to no scene";

        VQ::RPI::ScenePtr scene = MakeScene();
        m_factory.EnableAllForScene(scene.get());
        // Enabling goes by entry, not by identifier, so the shadowed second entry yields its mesh
        // processor too, in registration order.
        EXPECT_EQ(Names(*scene), (std::vector<std::string>{ "SkyProcessor", "MeshProcessor" }));
    }

    TEST_F(FeatureProcessorFactoryTest, ClassesAreMadeByReflectedNameAndRefusedWithAWarningOtherwise)
    {
        VQ::RPI::FeatureProcessorPtr unlisted = m_factory.CreateFeatureProcessor(VQ::Name("UnlistedProcessor"));
        ASSERT_NE(unlisted, nullptr) << "made by its class name";
        EXPECT_STREQ(unlisted->RTTI_GetTypeName(), "UnlistedProcessor");
        EXPECT_TRUE(m_trace.Reports().empty());

        struct Case
        {
            const char* m_id;
            std::vector<std::string> m_warnings;
        };
        // NotAProcessor has class data and fails only at the cast, giving one warning. Nothing
        // fails at two steps, first when its name resolves to no type and then when class data is
        // requested, giving two warnings in that order.
        const Case cases[] = {
            { "NotAProcessor", { "FeatureProcessorFactory: Provided type NotAProcessor is not a Feature Processor, or could not find RTTI information." } },
            { "Nothing",
              { "FeatureProcessorFactory: Provided type Nothing is either an invalid TypeId or does not match any class names",
                "FeatureProcessorFactory: Provided type 'Nothing' could not be created since failed to get class data. Make sure it was reflected to "
                "the serialize context." } },
        };
        for (const Case& c : cases)
        {
            // Reports accumulate, so without this the second case would also see the first one's
            // warning.
            m_trace.Clear();
            EXPECT_EQ(m_factory.CreateFeatureProcessor(VQ::Name(c.m_id)), nullptr) << c.m_id;
            EXPECT_EQ(m_trace.Warnings(), c.m_warnings) << c.m_id;
        }

        // An entry whose class was never reflected, and one whose class is no feature processor: the scene gets neither.
        m_trace.Clear();
        m_factory.RegisterFeatureProcessor<OtherSkyProcessor>();
        m_factory.RegisterFeatureProcessor({ VQ::Name("NotAProcessor"), NotAProcessor::TYPEINFO_Uuid(), {}, {} });
        // Entered last, so its presence in the scene shows that the two failing entries before it
        // do not stop the walk.
        m_factory.RegisterFeatureProcessor<MeshProcessor>();
        VQ::RPI::ScenePtr scene = MakeScene();
        m_factory.EnableAllForScene(scene.get());
        EXPECT_EQ(Names(*scene), (std::vector<std::string>{ "MeshProcessor" }));
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "FeatureProcessorFactory: Can't create feature processor [OtherSkyProcessor] since we failed to get class data ",
                "FeatureProcessorFactory: Provided type NotAProcessor is not a Feature Processor, or could not find RTTI information." }));
    }

    TEST_F(FeatureProcessorFactoryTest, AProcessorChangingTheRegistryWhileAllAreEnabledSkipsNoneAndMakesNoneTwice)
    {
        // Must be the first entry, so that its hook runs while the other two are still ahead of
        // the walk.
        m_factory.RegisterFeatureProcessor<RegistryChangingProcessor>();
        m_factory.RegisterFeatureProcessor<MeshProcessor>();
        m_factory.RegisterFeatureProcessor<SkyProcessor>();
        // Entered meanwhile, enough of them to move the registry's storage, they wait for the next enabling; one
        // taken out meanwhile is not made.
        RegistryChangingProcessor::s_onActivate = [this]
        {
            // Removing the next entry moves SkyProcessor from position 2 to 1. A walk that simply
            // went on by position would go from 0 to 1 correctly here only if it reread the
            // registry, and held iterators would no longer be valid.
            m_factory.UnregisterFeatureProcessor(VQ::Name("MeshProcessor"));
            for (int entry = 0; entry < 64; ++entry)
            {
                m_factory.RegisterFeatureProcessor<UnlistedProcessor>();
            }
        };
        VQ::RPI::ScenePtr scene = MakeScene();
        // The scene must be active before the enabling, since the hook runs only when the
        // processor is activated.
        scene->Activate();
        m_factory.EnableAllForScene(scene.get());
        // The registry went from three entries to RegistryChangingProcessor, SkyProcessor and 64
        // of UnlistedProcessor. The scene gets the first two and none of the 64.
        EXPECT_EQ(Names(*scene), (std::vector<std::string>{ "RegistryChangingProcessor", "SkyProcessor" }));
        EXPECT_TRUE(m_trace.Reports().empty());
        scene->Deactivate();
    }

    TEST_F(FeatureProcessorFactoryTest, EnablingAllAgainMakesOnlyTheClassesAndInterfacesTheSceneLacks)
    {
        m_factory.RegisterFeatureProcessor<MeshProcessor>();
        VQ::RPI::ScenePtr scene = MakeScene();
        scene->Activate();
        // Enabled by name rather than through the registry walk, so the walk must check what the
        // scene holds, not what it made earlier itself.
        ASSERT_NE(scene->EnableFeatureProcessor(VQ::Name("MeshProcessor")), nullptr);
        m_factory.RegisterFeatureProcessorWithInterface<SkyProcessor, SkyInterface>();
        m_factory.EnableAllForScene(scene.get());
        m_factory.EnableAllForScene(scene.get());
        EXPECT_EQ(Names(*scene), (std::vector<std::string>{ "MeshProcessor", "SkyProcessor" }));
        EXPECT_TRUE(m_trace.Reports().empty());

        // A disabled class is made again; a second implementation of a held interface is refused as by name.
        scene->DisableFeatureProcessor(VQ::Name("MeshProcessor"));
        EXPECT_EQ(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")), nullptr) << "no second mesh processor stayed behind";
        // Reflected now, so that creation gets past the class data and the refusal can only come
        // from the interface.
        m_context->Class<OtherSkyProcessor>();
        m_factory.RegisterFeatureProcessorWithInterface<OtherSkyProcessor, SkyInterface>();
        m_factory.EnableAllForScene(scene.get());
        // The order shows the remaking: the scene went from mesh and sky to sky alone, and the new
        // mesh processor was added behind it.
        EXPECT_EQ(Names(*scene), (std::vector<std::string>{ "SkyProcessor", "MeshProcessor" }));
        // A class the scene already holds is passed over silently, but a different class for a
        // held interface is an error, reported once.
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "FeatureProcessorFactory: FeatureProcessor 'SkyProcessor' is already enabled for this scene, which "
                                       "implements the same interface as OtherSkyProcessor. You cannot have more than one implementation of "
                                       "the same feature processor interface in a scene." }));
        scene->Deactivate();
    }

    TEST_F(FeatureProcessorFactoryTest, WithoutASerializeContextNothingIsMade)
    {
        m_factory.RegisterFeatureProcessor<MeshProcessor>();
        // Takes away the answer to requests for the serialize context, while the registry entry
        // and the reflected classes stay in place.
        m_application.BusDisconnect();
        EXPECT_EQ(m_factory.CreateFeatureProcessor(VQ::Name("MeshProcessor")), nullptr);
        VQ::RPI::ScenePtr scene = MakeScene();
        m_factory.EnableAllForScene(scene.get());
        EXPECT_TRUE(Names(*scene).empty());
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{
                "FeatureProcessorFactory: Provided type 'MeshProcessor' could not be created since the serialize context could not be retrieved.",
                "FeatureProcessorFactory: Enable feature processors requires a valid SerializeContext" }));
        // Restores the connection the fixture set up before its members are torn down.
        m_application.BusConnect();
    }

    TEST_F(FeatureProcessorFactoryTest, SceneNotificationsReachAProcessorOnlyOnceItHasAParentScene)
    {
        m_factory.RegisterFeatureProcessor<MeshProcessor>();
        VQ::RPI::FeatureProcessorPtr orphan = m_factory.CreateFeatureProcessor(VQ::Name("MeshProcessor"));
        orphan->EnableSceneNotification();
        EXPECT_FALSE(orphan->VQ::RPI::SceneNotificationBus::Handler::BusIsConnected());
        orphan->DisableSceneNotification();
        // The repeat is deliberate: disabling must be harmless on a handler that was never
        // connected, however often it is called.
        orphan->DisableSceneNotification();

        VQ::RPI::ScenePtr scene = MakeScene();
        VQ::RPI::FeatureProcessor* processor = scene->EnableFeatureProcessor(VQ::Name("MeshProcessor"));
        ASSERT_NE(processor, nullptr);
        // Starts from a known disconnected state, so the connection checked next comes from the
        // explicit call and not from enabling the processor.
        processor->DisableSceneNotification();
        processor->EnableSceneNotification();
        EXPECT_TRUE(processor->VQ::RPI::SceneNotificationBus::Handler::BusIsConnected());
        processor->DisableSceneNotification();
        EXPECT_FALSE(processor->VQ::RPI::SceneNotificationBus::Handler::BusIsConnected());
    }

    TEST_F(FeatureProcessorFactoryTest, AProcessorWhoseProcessorBaseIsNotItsFirstIsHandedOverAsThatBase)
    {
        // The static list may hold pointers from earlier use, and the counts below assume it
        // starts empty.
        SecondBaseProcessor::s_made.clear();
        m_factory.RegisterFeatureProcessor<SecondBaseProcessor>();
        VQ::RPI::FeatureProcessorPtr created = m_factory.CreateFeatureProcessor(VQ::Name("SecondBaseProcessor"));
        ASSERT_EQ(SecondBaseProcessor::s_made.size(), 1u);
        // The implicit conversion adjusts the address to the processor base. If that base lies 16
        // bytes in, an object at 1000 is expected at 1016, and a pointer of 1000 would be the
        // unadjusted one.
        VQ::RPI::FeatureProcessor* const expected = SecondBaseProcessor::s_made.back();
        if (created.get() != expected)
        {
            // The pointer is not the processor base: give the object back as what it is, not through that pointer.
            created.release();
            delete SecondBaseProcessor::s_made.back();
            // Returns from the test at once, so the scene part never runs with a factory that
            // hands over wrong addresses.
            FAIL() << "the made object was handed over at the address of its first base, not of its processor base";
        }

        VQ::RPI::ScenePtr scene = MakeScene();
        m_factory.EnableAllForScene(scene.get());
        // The first object is still held by the local pointer and still listed, so the scene's
        // processor is the second entry.
        ASSERT_EQ(SecondBaseProcessor::s_made.size(), 2u);
        std::vector<VQ::RPI::FeatureProcessor*> held;
        scene->VisitFeatureProcessor(
            [&held](VQ::RPI::FeatureProcessor& processor)
            {
                held.push_back(&processor);
                return true;
            });
        EXPECT_EQ(held, (std::vector<VQ::RPI::FeatureProcessor*>{ SecondBaseProcessor::s_made.back() }));
    }

    // A processor that enables all of the scene's processors from its own activation, while the factory walks its
    // entries for the same scene: every class still ends up in the scene once.
    TEST_F(FeatureProcessorFactoryTest, EnablingAllFromInsideAnActivationMakesEachProcessorOnce)
    {
        m_factory.RegisterFeatureProcessor<RegistryChangingProcessor>();
        m_factory.RegisterFeatureProcessor<MeshProcessor>();
        m_factory.RegisterFeatureProcessor<SkyProcessor>();
        VQ::RPI::ScenePtr scene = MakeScene();
        // Captures the scene by reference, which works because the hook is used up by the enabling
        // below while the scene is still in scope.
        RegistryChangingProcessor::s_onActivate = [this, &scene]
        {
            // Runs while the outer walk is still at its first entry. Whatever this inner call
            // adds, the outer walk must find in the scene and pass over when it reaches those
            // entries.
            m_factory.EnableAllForScene(scene.get());
            // Creation by name still works during the walk. The result is a temporary destroyed
            // with the statement, so it adds nothing to the scene.
            EXPECT_TRUE(m_factory.CreateFeatureProcessor(VQ::Name("MeshProcessor")));
        };
        scene->Activate();
        m_factory.EnableAllForScene(scene.get());
        EXPECT_EQ(Names(*scene), (std::vector<std::string>{ "RegistryChangingProcessor", "MeshProcessor", "SkyProcessor" }));
        EXPECT_TRUE(m_trace.Reports().empty()) << ::testing::PrintToString(m_trace.Reports());
        scene->Deactivate();
    }
} // namespace RpiTest
