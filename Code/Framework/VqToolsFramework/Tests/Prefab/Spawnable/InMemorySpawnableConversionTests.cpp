/*
 * Runs two conversion classes through the same typed tests, turning a prefab template into a
 * spawnable held in memory. The fixture registers a level template and four named processor
 * stacks; a test activates a conversion with one stack name, creates spawnables by source path or
 * template id, and reads the outcome from the returned result and the conversion's asset
 * container. Activation has to come first, and deactivation empties the container and forgets the
 * stack name. The last tests cover only the converter, which announces spawnable products on a bus
 * before storing them, so a listener can change or destroy it in the middle of a creation.
 */
#include "SpawnableConversionFixture.h"

#include <VqToolsFramework/Prefab/Spawnable/InMemorySpawnableDazazIredizire.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabInMemorySpawnableConverter.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabToInMemorySpawnableNotificationBus.h>

#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Asset/AssetManager.h>

#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <functional>
#include <memory>

#include <string>
#include <vector>

namespace InMemoryConversionTestTypes
{
    using VqToolsFramework::Prefab::PrefabConversionUtils::PrefabProcessor;
    using VqToolsFramework::Prefab::PrefabConversionUtils::PrefabProcessorContext;
    using VqToolsFramework::Prefab::PrefabConversionUtils::ProcessedObjectStore;

    //! A product that is not a spawnable.
    class NoteAsset : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(NoteAsset, "{4E8B1C27-5D3A-4F96-B0E2-9A7C6D1F3E58}", VQ::Data::AssetData);
        NoteAsset(const VQ::Data::AssetId& id, VQ::Data::AssetStatus status)
            : VQ::Data::AssetData(id, status)
        {
        }
    };

    //! Destroys the notes the asset manager lets go of: without a handler of their type it keeps them.
    class NoteHandler : public VQ::Data::AssetHandler
    {
    public:
        VQ::Data::AssetData* CreateAsset(const VQ::Data::AssetId& id, const VQ::Data::AssetType&) override
        {
            return new NoteAsset(id, VQ::Data::AssetStatus::NotLoaded);
        }
        void DestroyAsset(VQ::Data::AssetData* asset) override { delete asset; }
        void GetHandledAssetTypes(VQ::Data::AssetTypeList& types) override { types.push_back(NoteAsset::RTTI_Type()); }
        // A note has no content, so loading is reported as complete without touching the stream.
        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>&, std::shared_ptr<VQ::Data::AssetDataStream>,
            const VQ::Data::AssetFilterCB&) override
        {
            return LoadResult::LoadComplete;
        }
    };

    //! Adds one note product per run unless told not to; makes no spawnable.
    class NoteProcessor : public PrefabProcessor
    {
    public:
        VQ_CLASS_ALLOCATOR(NoteProcessor, VQ::SystemAllocator);
        VQ_RTTI(NoteProcessor, "{8B2D4F60-1A3C-4E75-9C8E-2F4A6B8D0C13}", PrefabProcessor);
        void Process(PrefabProcessorContext& context) override
        {
            if (m_makeNote)
            {
                // Create returns a pair, of which only the first part, the store to hand over, is
                // needed here. The product is tied to the source id of the current run.
                context.GetProcessedObjects().push_back(ProcessedObjectStore::Create<NoteAsset>("notes.txt", context.GetSourceUuid(), {}).first);
            }
        }
        // Reflected as "MakeNote", so a profile can switch it off. The default makes a profile
        // that does not mention it produce a note.
        bool m_makeNote = true;
    };
} // namespace InMemoryConversionTestTypes

namespace
{
    using namespace VqToolsFramework::Prefab;
    using namespace VqToolsFramework::Prefab::PrefabConversionUtils;
    using InMemoryConversionTestTypes::NoteProcessor;

    constexpr const char* LevelPath = "Prefabs/Level.prefab";

    // The type parameter is the conversion class under test. The fixture holds no conversion
    // itself: tests create them as locals, so they are gone before TearDown removes the services
    // and the note handler.
    template<class Conversion>
    class InMemorySpawnableConversionTest : public VqTest::SpawnableConversionFixture
    {
    protected:
        void SetUp() override
        {
            // The base set-up runs first because the lines after it use the application, the
            // prefab system and the asset manager.
            SpawnableConversionFixture::SetUp();
            VQ::Data::AssetManager::Instance().RegisterHandler(&m_noteHandler, InMemoryConversionTestTypes::NoteAsset::RTTI_Type());
            // The profiles below refer to this class by name and set its field, so both have to be
            // reflected.
            m_app.Serialize().Class<NoteProcessor, PrefabProcessor>()->Version(1)->Field("MakeNote", &NoteProcessor::m_makeNote);
            // The four stacks differ in what they yield: "Play" the spawnable alone, "Notes" only
            // a note, "Idle" no product at all, and "NotesAndCatch" a note followed by the
            // spawnable.
            CatchmentProfile("Play");
            Profile("Notes", R"([{"$type":"NoteProcessor"}])");
            Profile("Idle", R"([{"$type":"NoteProcessor","MakeNote":false}])");
            Profile("NotesAndCatch", std::string(R"([{"$type":"NoteProcessor"},{"$type":")") + CatchmentType + "\"}]");
            m_levelId = m_system.AddTemplate(VQ::IO::Path(LevelPath), MakeLevelDom());
            ASSERT_NE(m_levelId, InvalidTemplateId);
        }
        void TearDown() override
        {
            // Undoes SetUp in reverse: the handler is unregistered while the base fixture is still
            // up, and before the member it points to is destroyed.
            VQ::Data::AssetManager::Instance().UnregisterHandler(&m_noteHandler);
            SpawnableConversionFixture::TearDown();
        }

        // Both classes put their own name at the front of their asserts and some errors, so the
        // expected texts are built from this. The second branch covers exactly one class, so a
        // third entry in Conversions would need a branch too.
        static std::string ClassName()
        {
            return std::is_same_v<Conversion, PrefabInMemorySpawnableConverter> ? "PrefabInMemorySpawnableConverter"
                                                                                : "InMemorySpawnableDazazIredizire";
        }

        // Folds a result into one string, so a comparison shows the actual error. An unexpected
        // success reads "<success>", because a successful result has no error to ask for.
        static std::string ErrorOf(const InMemorySpawnableConversion::CreateSpawnableResult& result)
        {
            return result.IsSuccess() ? std::string("<success>") : std::string(result.GetError().c_str());
        }

        TemplateId m_levelId = InvalidTemplateId;
        InMemoryConversionTestTypes::NoteHandler m_noteHandler;
    };

    using Conversions = ::testing::Types<InMemorySpawnableDazazIredizire, PrefabInMemorySpawnableConverter>;
    TYPED_TEST_SUITE(InMemorySpawnableConversionTest, Conversions);

    TYPED_TEST(InMemorySpawnableConversionTest, APrefabBecomesARegisteredInMemorySpawnable)
    {
        TypeParam conversion;
        ASSERT_TRUE(conversion.Activate("Play"));
        EXPECT_TRUE(conversion.IsActivated());
        EXPECT_EQ(conversion.GetStackProfile(), "Play");

        auto byPath = conversion.CreateInMemorySpawnableAsset(LevelPath, "Level", false);
        ASSERT_TRUE(byPath.IsSuccess()) << this->ErrorOf(byPath);
        // The result wraps a reference to the stored asset. It is read again after "Car" is
        // created, so adding a second spawnable must not invalidate the first.
        const VQ::Data::Asset<VQ::Data::AssetData>& stored = byPath.GetValue().get();
        // The asset is held under its base type; the cast gives null if the product stored for the
        // name is not a spawnable.
        auto* spawnable = VQ::RttiCast<VqFramework::Spawnable>(stored.GetData());
        ASSERT_NE(spawnable, nullptr);
        EXPECT_EQ(spawnable->GetEntities().size(), 6u);
        EXPECT_TRUE(conversion.GetAssetContainerConst().HasInMemorySpawnableAsset("Level"));
        EXPECT_EQ(conversion.GetAssetContainerConst().GetInMemorySpawnableAssetId("Level"), stored.GetId());

        // Converts the same template under a second name, this time by id instead of path. Both
        // spawnables must exist side by side.
        auto byId = conversion.CreateInMemorySpawnableAsset(this->m_levelId, "Car", false);
        ASSERT_TRUE(byId.IsSuccess()) << this->ErrorOf(byId);
        EXPECT_NE(byId.GetValue().get().GetId().m_guid, stored.GetId().m_guid) << "every conversion has a source of its own";
        EXPECT_EQ(conversion.GetAssetContainerConst().GetAllInMemorySpawnableAssets().size(), 2u);
        EXPECT_EQ(this->m_trace.Asserts(), std::vector<std::string>{});
    }

    TYPED_TEST(InMemorySpawnableConversionTest, EveryFailureIsReturnedAndAddsNothing)
    {
        TypeParam conversion;
        // Without activation the stack name is empty, which is why the key in the message is ''.
        // Both overloads must say so.
        EXPECT_EQ(this->ErrorOf(conversion.CreateInMemorySpawnableAsset(this->m_levelId, "Level", false)),
            "Failed to create a prefab processing stack from key ''.");
        EXPECT_EQ(this->ErrorOf(conversion.CreateInMemorySpawnableAsset(LevelPath, "Level", false)),
            "Failed to create a prefab processing stack from key ''.");

        ASSERT_TRUE(conversion.Activate("Play"));
        ASSERT_TRUE(conversion.CreateInMemorySpawnableAsset(this->m_levelId, "Level", false).IsSuccess());
        // Remembered so that each failing case can prove the existing "Level" was neither replaced
        // nor removed.
        const VQ::Data::AssetId levelId = conversion.GetAssetContainerConst().GetInMemorySpawnableAssetId("Level");
        struct Case
        {
            const char* m_label;
            // Held as a function so that each creation runs inside the loop, right before its
            // checks, and not while the table is being built.
            std::function<InMemorySpawnableConversion::CreateSpawnableResult()> m_create;
            std::string m_error;
        };
        const Case cases[] = {
            { "name taken", [&] { return conversion.CreateInMemorySpawnableAsset(this->m_levelId, "Level", false); },
              "In-memory Spawnable 'Level' already exists." },
            { "no template", [&] { return conversion.CreateInMemorySpawnableAsset(TemplateId(987), "Other", false); },
              "Could not get Template DOM for given Template's id 987 ." },
            { "no path", [&] { return conversion.CreateInMemorySpawnableAsset("Prefabs/None.prefab", "Other", false); },
              "Template with source path 'Prefabs/None.prefab' is not found." },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(this->ErrorOf(c.m_create()), c.m_error) << c.m_label;
            // One asset before and one after: a failed creation must not leave a half-made entry,
            // neither under "Other" nor in place of "Level".
            EXPECT_EQ(conversion.GetAssetContainerConst().GetAllInMemorySpawnableAssets().size(), 1u) << c.m_label;
            EXPECT_EQ(conversion.GetAssetContainerConst().GetInMemorySpawnableAssetId("Level"), levelId) << c.m_label;
        }

        // A stack without any product and a stack with only the wrong kind of product fail with
        // different messages. The first names the stack, the second the spawnable that was asked
        // for.
        TypeParam idle;
        ASSERT_TRUE(idle.Activate("Idle"));
        EXPECT_EQ(this->ErrorOf(idle.CreateInMemorySpawnableAsset(this->m_levelId, "Level", false)),
            "Failed to convert the prefab into assets. Please confirm that the 'Idle' prefab processor stack is capable of producing a usable "
            "product asset.");
        EXPECT_FALSE(idle.GetAssetContainerConst().HasInMemorySpawnableAsset("Level"));

        TypeParam withoutCatchment;
        ASSERT_TRUE(withoutCatchment.Activate("Notes"));
        EXPECT_EQ(this->ErrorOf(withoutCatchment.CreateInMemorySpawnableAsset(this->m_levelId, "Level", false)),
            "Failed to produce the target spawnable 'Level'.")
            << "a product that is not the spawnable does not count";
        EXPECT_FALSE(withoutCatchment.GetAssetContainerConst().HasInMemorySpawnableAsset("Level"));
    }

    TYPED_TEST(InMemorySpawnableConversionTest, TheStackProfileIsKeptWhenTheCallersTextChangesOrGoes)
    {
        TypeParam conversion;
        {
            std::string profile = "Idle";
            ASSERT_TRUE(conversion.Activate(profile));
            // The new text is as long as the old one, so a conversion that merely pointed at the
            // caller's characters would be likely to read "Gone" here, and freed memory after the
            // block.
            profile.assign("Gone");
        }
        EXPECT_EQ(conversion.GetStackProfile(), "Idle");
        // The error text is built from the kept name as well, so this checks its use as well as
        // the getter.
        EXPECT_EQ(this->ErrorOf(conversion.CreateInMemorySpawnableAsset(this->m_levelId, "Level", false)),
            "Failed to convert the prefab into assets. Please confirm that the 'Idle' prefab processor stack is capable of producing a usable "
            "product asset.");
    }

    TYPED_TEST(InMemorySpawnableConversionTest, ATemplateThatCannotBeLoadedIsNotConvertedAsAnEmptyPrefab)
    {
        // "Entity_X" holds a string where an entity object belongs. Adding the template still
        // succeeds, so the damage only shows when the conversion tries to load it.
        const TemplateId broken = this->m_system.AddTemplate(
            VQ::IO::Path("Prefabs/Broken.prefab"), VqTest::ParsePrefabDom(R"({"Source":"Prefabs/Broken.prefab","Entities":{"Entity_X":"no"}})"));
        ASSERT_NE(broken, InvalidTemplateId);
        TypeParam conversion;
        ASSERT_TRUE(conversion.Activate("Play"));
        // The message is the one for a stack without products. Success with an empty spawnable
        // would hide the broken prefab.
        EXPECT_EQ(this->ErrorOf(conversion.CreateInMemorySpawnableAsset(broken, "Broken", false)),
            "Failed to convert the prefab into assets. Please confirm that the 'Play' prefab processor stack is capable of producing a usable "
            "product asset.");
        EXPECT_FALSE(conversion.GetAssetContainerConst().HasInMemorySpawnableAsset("Broken"));
    }

    TYPED_TEST(InMemorySpawnableConversionTest, ActivationIsAssertedOnceActiveAndDeactivationStartsAfresh)
    {
        TypeParam conversion;
        EXPECT_FALSE(conversion.IsActivated());
        // An unknown profile fails without leaving the conversion half active, and the next
        // activation with a valid one works.
        EXPECT_FALSE(conversion.Activate("Absent"));
        EXPECT_FALSE(conversion.IsActivated());
        ASSERT_TRUE(conversion.Activate("Play"));
        {
            VqTest::RecordingTrace trace;
            // Activating twice is asserted but still returns true, since the conversion is active
            // afterwards. The trace lives only in this block, so the expected assert is looked up
            // among those raised here.
            EXPECT_TRUE(conversion.Activate("Play"));
            EXPECT_TRUE(trace.HasAssert(this->ClassName() + " - Unable to activate an instance of " + this->ClassName() +
                " as the instance is already active."));
        }
        ASSERT_TRUE(conversion.CreateInMemorySpawnableAsset(this->m_levelId, "Level", false).IsSuccess());

        // Deactivation drops the stored spawnables together with the stack name, so the creation
        // that follows fails with the empty key, just as on a conversion that was never activated.
        conversion.Deactivate();
        EXPECT_FALSE(conversion.GetAssetContainerConst().HasInMemorySpawnableAsset("Level"));
        EXPECT_TRUE(conversion.GetStackProfile().empty());
        EXPECT_FALSE(conversion.IsActivated()) << "nothing may run on the services let go";
        EXPECT_EQ(this->ErrorOf(conversion.CreateInMemorySpawnableAsset(LevelPath, "Level", false)),
            "Failed to create a prefab processing stack from key ''.");

        VqTest::RecordingTrace trace;
        ASSERT_TRUE(conversion.Activate("Play"));
        // Reusing "Level" works because the earlier spawnable went away with the deactivation;
        // otherwise the name would be taken.
        EXPECT_TRUE(conversion.CreateInMemorySpawnableAsset(LevelPath, "Level", false).IsSuccess());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    TYPED_TEST(InMemorySpawnableConversionTest, ActivationAndDeactivationInEveryOrderLeaveOneStackAndItsSpawnables)
    {
        // The second activation of an active conversion is asserted, as the test above shows; the matrix looks at
        // what it leaves.
        VqTest::RecordingTrace trace;
        VqTest::LifecycleCalls<TypeParam> calls;
        calls.make = [] { return std::make_unique<TypeParam>(); };
        calls.start = [](TypeParam& conversion) { return conversion.Activate("Play"); };
        calls.stop = [](TypeParam& conversion) { conversion.Deactivate(); };
        // Uses a profile that does not exist, so the matrix can place a failed activation among
        // the other calls.
        calls.failingStart = [](TypeParam& conversion) { return conversion.Activate("Absent"); };
        // Describes the conversion as text for comparison, for example "active Play, holds the
        // level" after a creation, or "inactive" after a stop.
        calls.state = [](TypeParam& conversion)
        {
            const bool level = conversion.GetAssetContainerConst().HasInMemorySpawnableAsset("Level");
            // A failed activation keeps its key, which the next failed creation names: only an active stack counts.
            return (conversion.IsActivated() ? "active " + std::string(conversion.GetStackProfile()) : std::string("inactive")) +
                (level ? ", holds the level" : "");
        };
        // The name is fixed, so a second use without a deactivation in between would fail as
        // already taken.
        calls.use = [this](TypeParam& conversion)
        {
            EXPECT_TRUE(conversion.CreateInMemorySpawnableAsset(this->m_levelId, "Level", false).IsSuccess());
        };
        VqTest::RunLifecycleMatrix(calls);
        // The matrix may activate an active conversion, so that one assert is allowed any number
        // of times and every other text fails.
        for (const std::string& assertion : trace.Asserts())
        {
            EXPECT_EQ(assertion, this->ClassName() + " - Unable to activate an instance of " + this->ClassName() +
                " as the instance is already active.");
        }
    }

    TYPED_TEST(InMemorySpawnableConversionTest, MissingPrefabServicesAreAssertedOnActivation)
    {
        // Deactivating the prefab system withdraws both interfaces that activation looks up.
        this->m_system.Deactivate();
        TypeParam conversion;
        VqTest::RecordingTrace trace;
        // Activation still reports success, because the stack itself could be built. The missing
        // services are asserted one by one, and the creation below returns an error for the first
        // of them.
        EXPECT_TRUE(conversion.Activate("Play"));
        EXPECT_TRUE(trace.HasAssert(this->ClassName() + " - Could not retrieve instance of PrefabSystemComponentInterface"));
        EXPECT_TRUE(trace.HasAssert(this->ClassName() + " - Could not retrieve instance of PrefabLoaderInterface"));
        EXPECT_EQ(this->ErrorOf(conversion.CreateInMemorySpawnableAsset(LevelPath, "Level", false)),
            this->ClassName() + " - Could not retrieve instance of PrefabSystemComponentInterface");
        // Brings the services back before the fixture is torn down. The checks above are all
        // EXPECTs, which do not leave the test early, so a failing one cannot skip this.
        this->m_system.Activate();
    }

    //! Records each announced product and whether the container held it yet.
    class PreparedRecorder : public PrefabToInMemorySpawnableNotificationBus::Handler
    {
    public:
        // Keeps a reference only, so the conversion has to outlive the recorder.
        explicit PreparedRecorder(const InMemorySpawnableConversion& conversion)
            : m_conversion(conversion)
        {
            BusConnect();
        }
        ~PreparedRecorder() override { BusDisconnect(); }
        void OnInMemorySpawnablePrepared(const VqFramework::Spawnable& spawnable, const VQStd::string& assetHint) override
        {
            // Writes entries such as "Level.spawnable:6 not held": hint, entity count, and whether
            // the container had the spawnable at that moment. The lookup is fixed to "Level", so a
            // test has to create under that name.
            m_log.push_back(std::string(assetHint.c_str()) + ":" + std::to_string(spawnable.GetEntities().size()) +
                (m_conversion.GetAssetContainerConst().HasInMemorySpawnableAsset("Level") ? " held" : " not held"));
        }
        const InMemorySpawnableConversion& m_conversion;
        std::vector<std::string> m_log;
    };

    TYPED_TEST(InMemorySpawnableConversionTest, OnlyTheConverterAnnouncesItsSpawnableProductsBeforeHandingThemOver)
    {
        TypeParam conversion;
        // Connected before the activation so that no announcement is missed, and declared after
        // the conversion so that it disconnects first.
        PreparedRecorder recorder(conversion);
        ASSERT_TRUE(conversion.Activate("NotesAndCatch"));
        auto created = conversion.CreateInMemorySpawnableAsset(this->m_levelId, "Level", false);
        ASSERT_TRUE(created.IsSuccess()) << this->ErrorOf(created);
        // One class announces and the other does not, so the expected log depends on the type the
        // test is compiled for.
        if constexpr (std::is_same_v<TypeParam, PrefabInMemorySpawnableConverter>)
        {
            EXPECT_EQ(recorder.m_log, std::vector<std::string>{ "Level.spawnable:6 not held" }) << "the note product is not announced";
        }
        else
        {
            EXPECT_EQ(recorder.m_log, std::vector<std::string>{});
        }
        // Both products are stored under the spawnable's name, the note included, although at most
        // one of them was announced.
        EXPECT_EQ(conversion.GetAssetContainerConst().GetAllInMemorySpawnableAssets().at("Level").m_assets.size(), 2u);
    }

    //! Calls back on every announced product.
    class PreparedListener : public PrefabToInMemorySpawnableNotificationBus::Handler
    {
    public:
        // The callback runs in the middle of a creation and may do anything to the converter,
        // including destroying it.
        explicit PreparedListener(std::function<void()> onPrepared)
            : m_onPrepared(std::move(onPrepared))
        {
            BusConnect();
        }
        ~PreparedListener() override { BusDisconnect(); }
        void OnInMemorySpawnablePrepared(const VqFramework::Spawnable&, const VQStd::string&) override { m_onPrepared(); }
        std::function<void()> m_onPrepared;
    };

    using ConverterTest = InMemorySpawnableConversionTest<PrefabInMemorySpawnableConverter>;

    // Not a typed test, since the other class makes no announcements and the callbacks would never
    // run.
    TEST_F(ConverterTest, WhatAListenerDoesWhileAProductIsAnnouncedLeavesTheConverterWorking)
    {
        // Numbers the names "Level1", "Level2" and so on. It is raised before each creation, so
        // even one started from inside a callback gets a free name and is not rejected before its
        // announcement.
        int created = 0;
        VqTest::CallbackCalls<PrefabInMemorySpawnableConverter> calls;
        calls.make = []
        {
            auto converter = std::make_unique<PrefabInMemorySpawnableConverter>();
            EXPECT_TRUE(converter->Activate("Play"));
            return converter;
        };
        // The bus is not tied to one converter, so the argument is unused. The shared pointer to
        // void keeps the listener's own deleter, and releasing it disconnects the listener.
        calls.subscribe = [](PrefabInMemorySpawnableConverter&, std::function<void()> callback)
        {
            return std::static_pointer_cast<void>(std::make_shared<PreparedListener>(std::move(callback)));
        };
        calls.trigger = [this, &created](PrefabInMemorySpawnableConverter& converter)
        {
            (void)converter.CreateInMemorySpawnableAsset(m_levelId, "Level" + std::to_string(++created), false);
        };
        calls.ask = [](PrefabInMemorySpawnableConverter& converter) { (void)converter.GetAssetContainerConst().GetAllInMemorySpawnableAssets(); };
        // Empties the container while a creation may still be under way, which that creation has
        // to cope with.
        calls.clear = [](PrefabInMemorySpawnableConverter& converter) { converter.GetAssetContainer().ClearAllInMemorySpawnableAssets(); };
        VqTest::RunCallbackMatrix(calls);
    }

    // The creation is still running when its converter is deactivated or destroyed. Once the
    // announcement returns it must notice this and stop, without storing anything and, after a
    // destruction, without touching the object's members.
    TEST_F(ConverterTest, AListenerThatDeactivatesOrDestroysTheConverterGetsNoSpawnableStoredBehindItsBack)
    {
        struct Case
        {
            const char* m_what;
            bool m_destroy;
        };
        for (const Case& testCase : { Case{ "deactivated", false }, Case{ "destroyed", true } })
        {
            SCOPED_TRACE(testCase.m_what);
            auto converter = std::make_unique<PrefabInMemorySpawnableConverter>();
            ASSERT_TRUE(converter->Activate("Play"));
            bool acted = false;
            PreparedListener listener(
                [&]
                {
                    // Acts on the first announcement only. The listener is still connected during
                    // the second creation below, which would otherwise be deactivated as well.
                    if (std::exchange(acted, true))
                    {
                        return;
                    }
                    // reset clears the pointer, which is how the code after the creation tells the
                    // two cases apart.
                    testCase.m_destroy ? converter.reset() : converter->Deactivate();
                });
            const auto result = converter->CreateInMemorySpawnableAsset(m_levelId, "Level", false);
            // The result must own its text, since in the second case the converter is already gone
            // when it is read.
            EXPECT_EQ(ErrorOf(result), std::string("In-memory Spawnable 'Level' was not created: its converter was ") + testCase.m_what +
                    " while its products were announced.");
            if (converter)
            {
                EXPECT_TRUE(converter->GetAssetContainerConst().GetAllInMemorySpawnableAssets().empty()) << "a deactivated converter holds none";
                // A deactivation from inside a callback must leave the converter as reusable as an
                // ordinary one, with "Level" not left reserved by the abandoned creation.
                ASSERT_TRUE(converter->Activate("Play"));
                EXPECT_TRUE(converter->CreateInMemorySpawnableAsset(m_levelId, "Level", false).IsSuccess()) << "the name is free again";
            }
        }
    }
} // namespace
