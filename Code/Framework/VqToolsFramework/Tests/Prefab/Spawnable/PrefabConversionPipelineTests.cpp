/*
 * Checks how a conversion pipeline loads a stack of processors from the settings registry,
 * fingerprints it and runs it over a context. The test processors write to one shared log, and a
 * trace bus handler can add the pushes and pops around them, so a single vector comparison shows
 * what ran and in which order. The fixture reflects the processor types and hands the serialize
 * context to the registry, because a profile names its processors by type. Tests typically merge a
 * profile as JSON, load it by name and then inspect or run the pipeline.
 */
#include <VqToolsFramework/Debug/TraceContextBus.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabConversionPipeline.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Support/ScopedSettingsRegistry.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PipelineTestProcessors
{
    using VqToolsFramework::Prefab::PrefabConversionUtils::PrefabProcessor;
    using VqToolsFramework::Prefab::PrefabConversionUtils::PrefabProcessorContext;

    // Shared by the processors and TraceContextRecorder, and alive for the whole process. It has
    // to be cleared before each run whose full contents are compared; SetUp does so once per test.
    inline std::vector<std::string> s_log;

    //! Logs its tag; with Fail set it also marks the conversion as failed.
    class TagProcessor : public PrefabProcessor
    {
    public:
        VQ_CLASS_ALLOCATOR(TagProcessor, VQ::SystemAllocator);
        VQ_RTTI(TagProcessor, "{2C5E8A14-0B7D-4F3E-9A61-7D2B4C8E1F05}", PrefabProcessor);
        void Process(PrefabProcessorContext& context) override
        {
            // Logged before the failure is reported, so a failing processor leaves its line too.
            s_log.push_back(std::string("tag ") + m_tag.c_str());
            if (m_fail)
            {
                // Only marks the context as failed; it does not stop the pipeline.
                context.ErrorEncountered();
            }
        }
        VQStd::string m_tag;
        bool m_fail = false;
    };

    // A second type with a log line of its own, so that stacks can differ in the types they hold
    // and in their order.
    class CountProcessor : public PrefabProcessor
    {
    public:
        VQ_CLASS_ALLOCATOR(CountProcessor, VQ::SystemAllocator);
        VQ_RTTI(CountProcessor, "{3D6F9B25-1C8E-4A4F-8B72-8E3C5D9F2A16}", PrefabProcessor);
        void Process(PrefabProcessorContext&) override { s_log.push_back("count"); }
        int m_count = 0;
    };

    //! Loads another profile into the pipeline that runs it, as an owner reacting to a processor's report might.
    class ReloadProcessor : public PrefabProcessor
    {
    public:
        VQ_CLASS_ALLOCATOR(ReloadProcessor, VQ::SystemAllocator);
        VQ_RTTI(ReloadProcessor, "{5A0C7E31-9B2D-4C6F-8E14-3F7A9D2B6C58}", PrefabProcessor);
        void Process(PrefabProcessorContext&) override
        {
            s_log.push_back("reload " + std::string(m_profile.c_str()));
            const VQStd::string profile = m_profile; // this processor may go with the stack it is in
            // The pipeline is running this very processor, so the call asks it to replace a stack
            // that is in use. The pointer is not checked and must be set before the run.
            s_pipeline->LoadStackProfile(profile);
        }
        VQStd::string m_profile;
        // Static and not reflected, since a profile can supply only the name. The test that uses
        // it sets it before the run and resets it afterwards.
        inline static VqToolsFramework::Prefab::PrefabConversionUtils::PrefabConversionPipeline* s_pipeline = nullptr;
    };
    //! Reflected, but no processor: a settings file may still name it as one.
    class NotAProcessor
    {
    public:
        VQ_CLASS_ALLOCATOR(NotAProcessor, VQ::SystemAllocator);
        VQ_RTTI(NotAProcessor, "{7B1E4C92-3A5D-4F80-9C26-1D8E5A7B3F49}");
        virtual ~NotAProcessor() = default;
        VQStd::string m_text = "not a processor";
        VQ::u64 m_filler[4] = {};
    };
} // namespace PipelineTestProcessors

namespace
{
    using namespace VqToolsFramework::Prefab::PrefabConversionUtils;
    using PipelineTestProcessors::CountProcessor;
    using PipelineTestProcessors::ReloadProcessor;
    using PipelineTestProcessors::TagProcessor;

    // Listens from construction to destruction. Tests that do not create one see only the
    // processors' own lines in the log.
    class TraceContextRecorder : public VqToolsFramework::Debug::TraceContextBus::Handler
    {
    public:
        TraceContextRecorder() { BusConnect(); }
        ~TraceContextRecorder() override { BusDisconnect(); }
        void PushStringEntry(VQStd::thread_id, const char* key, const char* value) override
        {
            // A key 'Processor' with the value 'First' becomes 'push Processor=First'.
            PipelineTestProcessors::s_log.push_back(std::string("push ") + key + "=" + value);
        }
        // Entries of the other types leave no push line, but their pops would still be logged,
        // since PopEntry is not told which type it ends.
        void PushBoolEntry(VQStd::thread_id, const char*, bool) override {}
        void PushIntEntry(VQStd::thread_id, const char*, VQ::s64) override {}
        void PushUintEntry(VQStd::thread_id, const char*, VQ::u64) override {}
        void PushFloatEntry(VQStd::thread_id, const char*, float) override {}
        void PushDoubleEntry(VQStd::thread_id, const char*, double) override {}
        void PushUuidEntry(VQStd::thread_id, const char*, const VQ::Uuid*) override {}
        void PopEntry(VQStd::thread_id) override { PipelineTestProcessors::s_log.push_back("pop"); }
    };

    class PrefabConversionPipelineTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            PipelineTestProcessors::s_log.clear();
            VQ::SerializeContext& serialize = m_app.Serialize();
            // Comes before ReflectProcessors, because it reflects PrefabProcessor, which the test
            // processors name as their base.
            PrefabConversionPipeline::Reflect(&serialize);
            ReflectProcessors(1);
            // The registry needs the context to turn a profile's '$type' into an object, so it is
            // set before a test loads a profile.
            m_registry->SetContext(&serialize);
            m_registry->SetContext(&m_app.Registration());
        }

        // The version given here enters the fingerprint of a stack that holds a TagProcessor. The
        // field names are the keys that profiles use, such as 'Tag' and 'Fail'.
        void ReflectProcessors(unsigned int tagVersion)
        {
            VQ::SerializeContext& serialize = m_app.Serialize();
            serialize.Class<TagProcessor, PrefabProcessor>()
                ->Version(tagVersion)
                ->Field("Tag", &TagProcessor::m_tag)
                ->Field("Fail", &TagProcessor::m_fail);
            serialize.Class<CountProcessor, PrefabProcessor>()->Version(1)->Field("Count", &CountProcessor::m_count);
            serialize.Class<ReloadProcessor, PrefabProcessor>()->Version(1)->Field("Profile", &ReloadProcessor::m_profile);
            // Reflected without a base class, so the serialize context knows the type but does not
            // relate it to PrefabProcessor.
            serialize.Class<PipelineTestProcessors::NotAProcessor>()->Version(1)->Field("Text", &PipelineTestProcessors::NotAProcessor::m_text);
        }

        // Puts the JSON value unchanged under the stack key: Profile("Flag", "true") sets 'Flag'
        // to true there. As a merge patch, an object is merged key by key into a profile already
        // stored under that name, while an array or a plain value replaces it.
        void Profile(const char* name, const char* json)
        {
            const std::string text = std::string(R"({"Vantor":{"Tools":{"Prefab":{"Processing":{"Stack":{")") + name + "\":" + json + "}}}}}}";
            // A failed merge ends only this helper, not the test that called it.
            ASSERT_TRUE(static_cast<bool>(m_registry->MergeSettings(text, VQ::SettingsRegistryInterface::Format::JsonMergePatch))) << text;
        }

        // Lists the names in the order in which the stack is iterated.
        static std::vector<std::string> Names(const PrefabConversionPipeline& pipeline)
        {
            std::vector<std::string> names;
            for (const auto& [name, processor] : pipeline.GetProcessors())
            {
                names.emplace_back(name.c_str());
            }
            return names;
        }

        // Members are destroyed in reverse order: the registry goes before the application stub
        // whose contexts it was given, and the trace goes last.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VqFrameworkTest::ScopedSettingsRegistry m_registry;
    };

    TEST_F(PrefabConversionPipelineTest, ProfilesLoadInTheirSettingsOrder)
    {
        struct Case
        {
            const char* m_json;
            std::vector<std::string> m_names;
        };
        // Array entries are named by their index, object entries by their key. 'B' moves ahead of
        // 'A' or behind 'C' as its setting asks, and in the last case it is dropped because it
        // refers to a name that is not in the stack, though the load still succeeds.
        const Case cases[] = {
            { R"([{"$type":"TagProcessor"},{"$type":"CountProcessor"}])", { "0", "1" } },
            { R"({"A":{"$type":"TagProcessor"},"B":{"$type":"TagProcessor","$stack_before":"A"},"C":{"$type":"CountProcessor"}})",
              { "B", "A", "C" } },
            { R"({"A":{"$type":"TagProcessor"},"B":{"$type":"TagProcessor","$stack_after":"C"},"C":{"$type":"CountProcessor"}})",
              { "A", "C", "B" } },
            { R"({"A":{"$type":"TagProcessor"},"B":{"$type":"TagProcessor","$stack_after":"Nowhere"}})", { "A" } },
        };
        int index = 0;
        for (const Case& testCase : cases)
        {
            // Each case gets a name of its own, because objects under one name would merge: 'C'
            // from the third case would still be there in the fourth.
            const std::string profile = "Case" + std::to_string(index++);
            Profile(profile.c_str(), testCase.m_json);
            PrefabConversionPipeline pipeline;
            EXPECT_TRUE(pipeline.LoadStackProfile(profile)) << testCase.m_json;
            EXPECT_EQ(Names(pipeline), testCase.m_names) << testCase.m_json;
            EXPECT_TRUE(pipeline.IsLoaded());
        }
    }

    TEST_F(PrefabConversionPipelineTest, AMissingProfileLeavesAnEmptyStackAfterALoadedOne)
    {
        Profile("Play", R"([{"$type":"TagProcessor"}])");
        // A profile that is neither an array nor an object holds no stack: it is as good as missing.
        const char* const unreadable[][2] = { { "Number", "5" }, { "Text", R"("Tag")" }, { "Flag", "true" } };
        for (const auto& [name, json] : unreadable)
        {
            Profile(name, json);
        }
        for (const char* absent : { "Absent", "Number", "Text", "Flag" })
        {
            SCOPED_TRACE(absent);
            PrefabConversionPipeline pipeline;
            // A stack is loaded first so that the failing load has something to clear; a pipeline
            // that kept its old stack would be caught here.
            ASSERT_TRUE(pipeline.LoadStackProfile("Play"));
            // Kept to show that a loaded stack has a fingerprint other than 0, which gives the
            // later comparison with 0 its meaning.
            const auto loadedFingerprint = pipeline.GetFingerprint();
            EXPECT_NE(loadedFingerprint, 0u);
            EXPECT_FALSE(pipeline.LoadStackProfile(absent));
            EXPECT_FALSE(pipeline.IsLoaded());
            EXPECT_EQ(pipeline.GetFingerprint(), 0u) << "an empty stack has the fingerprint 0";
        }
    }

    TEST_F(PrefabConversionPipelineTest, FingerprintsFollowProcessorOrderTypesAndVersions)
    {
        // Both profiles hold the same two types, so only their order can make the fingerprints
        // differ.
        Profile("TagFirst", R"([{"$type":"TagProcessor"},{"$type":"CountProcessor"}])");
        Profile("CountFirst", R"([{"$type":"CountProcessor"},{"$type":"TagProcessor"}])");
        PrefabConversionPipeline tagFirst;
        PrefabConversionPipeline countFirst;
        ASSERT_TRUE(tagFirst.LoadStackProfile("TagFirst"));
        ASSERT_TRUE(countFirst.LoadStackProfile("CountFirst"));
        EXPECT_NE(tagFirst.GetFingerprint(), countFirst.GetFingerprint());
        // Calculating again with the context the stack was loaded under has to give the stored
        // value.
        EXPECT_EQ(tagFirst.CalculateProcessorFingerprint(&m_app.Serialize()), tagFirst.GetFingerprint());

        VQ::SerializeContext otherVersions;
        PrefabConversionPipeline::Reflect(&otherVersions);
        // TagProcessor has version 2 here and 1 in the fixture, while CountProcessor has 1 in
        // both: raising a single version is enough to change the fingerprint.
        otherVersions.Class<TagProcessor, PrefabProcessor>()->Version(2);
        otherVersions.Class<CountProcessor, PrefabProcessor>()->Version(1);
        EXPECT_NE(tagFirst.CalculateProcessorFingerprint(&otherVersions), tagFirst.GetFingerprint());

        // This context knows neither type. A processor without class data adds a warning and
        // nothing to the fingerprint, so the result is 0, as for an empty stack.
        VQ::SerializeContext unknownTypes;
        const auto withoutClassData = tagFirst.CalculateProcessorFingerprint(&unknownTypes);
        EXPECT_EQ(withoutClassData, 0u);
        const std::vector<std::string> warnings = m_trace.Warnings();
        // One warning per processor in stack order, so the first one is about TagProcessor.
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_EQ(warnings[0], "PrefabConversionPipeline: Class data for processor type {2C5E8A14-0B7D-4F3E-9A61-7D2B4C8E1F05} not found.  "
                               "Cannot get version for fingerprinting");
    }

    TEST_F(PrefabConversionPipelineTest, EveryProcessorRunsInOrderUnderItsNameEvenAfterAFailure)
    {
        Profile("Run", R"({"First":{"$type":"TagProcessor","Tag":"a","Fail":true},"Second":{"$type":"CountProcessor"}})");
        // Connected before the run, so the log also shows the entry that the pipeline pushes
        // around each processor.
        TraceContextRecorder traceContext;
        PrefabConversionPipeline pipeline;
        ASSERT_TRUE(pipeline.LoadStackProfile("Run"));
        PrefabProcessorContext context(VQ::Uuid::CreateName("source"));
        pipeline.ProcessPrefab(context);
        // Each processor runs between its own push and pop, under its key in the profile and not
        // its type. The failure of 'First' neither skips its pop nor keeps 'Second' from running.
        EXPECT_EQ(PipelineTestProcessors::s_log,
            (std::vector<std::string>{ "push Processor=First", "tag a", "pop", "push Processor=Second", "count", "pop" }));
        EXPECT_FALSE(context.HasCompletedSuccessfully());
    }

    TEST_F(PrefabConversionPipelineTest, AProfileLoadedFromAProcessorTakesEffectAfterTheRun)
    {
        // 'First' asks for another profile while 'Second' is still to come, so the pipeline has to
        // keep the running stack alive until the run ends.
        Profile("Run", R"({"First":{"$type":"ReloadProcessor","Profile":"Other"},"Second":{"$type":"CountProcessor"}})");
        Profile("Other", R"({"Only":{"$type":"TagProcessor","Tag":"x"}})");
        PrefabConversionPipeline pipeline;
        ReloadProcessor::s_pipeline = &pipeline;
        ASSERT_TRUE(pipeline.LoadStackProfile("Run"));
        PrefabProcessorContext context(VQ::Uuid::CreateName("source"));
        pipeline.ProcessPrefab(context);
        // The 'count' comes from the old stack, and the absence of 'tag x' shows that the new one
        // was not started within the same run.
        EXPECT_EQ(PipelineTestProcessors::s_log, (std::vector<std::string>{ "reload Other", "count" }));
        // Once ProcessPrefab has returned, the requested stack is in place without a further load.
        EXPECT_EQ(Names(pipeline), std::vector<std::string>{ "Only" });
        pipeline.ProcessPrefab(context);
        EXPECT_EQ(PipelineTestProcessors::s_log.back(), "tag x");
        // The pipeline is a local of this test, so the static pointer must not outlive it.
        ReloadProcessor::s_pipeline = nullptr;
    }

    TEST_F(PrefabConversionPipelineTest, WithoutASettingsRegistryNothingLoads)
    {
        // Takes away the registry that the fixture installed, so that the pipeline finds none.
        VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(VQ::Interface<VQ::SettingsRegistryInterface>::Get());
        PrefabConversionPipeline pipeline;
        // Without a registry the load has to return false and raise an assert, not use a null
        // pointer.
        EXPECT_FALSE(pipeline.LoadStackProfile("Play"));
        EXPECT_TRUE(m_trace.HasAssert("PrefabConversionPipeline is created before the Settings Registry is available."));
    }

    TEST_F(PrefabConversionPipelineTest, AnEntryNamingNoConcreteProcessorNeverRuns)
    {
        // Profiles come from settings files that anyone may edit: an entry may name any reflected class.
        for (const char* type : { "NotAProcessor", "PrefabProcessor", "NoSuchClass" })
        {
            // SetUp ran only once for the three rounds, so the lines of the previous round have to
            // go.
            PipelineTestProcessors::s_log.clear();
            // The merge replaces '$type' of the previous round's 'Odd' entry and leaves 'Then' as
            // it was, so each round has exactly one odd entry.
            Profile("Odd", (std::string(R"({"Odd":{"$type":")") + type + R"("},"Then":{"$type":"CountProcessor"}})").c_str());
            PrefabConversionPipeline pipeline;
            const bool loaded = pipeline.LoadStackProfile("Odd");
            // Either the profile is refused whole, or the odd entry holds nothing; never a stack with a hole run.
            EXPECT_EQ(loaded, pipeline.IsLoaded()) << type;
            for (const auto& [name, processor] : pipeline.GetProcessors())
            {
                // A null processor is allowed: the entry then holds nothing, and the run has to
                // pass over it.
                EXPECT_TRUE(!processor || processor->RTTI_IsTypeOf(VQ::VqTypeInfo<PrefabProcessor>::Uuid())) << type;
                // Compares the exact type, which is stricter than the line above: a bare
                // PrefabProcessor would pass there and fail here.
                EXPECT_TRUE(!processor || processor->RTTI_GetType() == VQ::VqTypeInfo<CountProcessor>::Uuid()) << type << " " << name.c_str();
            }
            PrefabProcessorContext context(VQ::Uuid::CreateName("source"));
            pipeline.ProcessPrefab(context);
            // If the profile was loaded, 'Then' alone leaves a line. If it was refused, the stack
            // is empty and running it does nothing.
            EXPECT_EQ(PipelineTestProcessors::s_log, loaded ? std::vector<std::string>{ "count" } : std::vector<std::string>{}) << type;
        }
    }

    TEST_F(PrefabConversionPipelineTest, ReflectionIsRemovedWholeAndCanBeMadeAgain)
    {
        // A context of its own, so that removing the reflection leaves the fixture's context
        // alone.
        VQ::SerializeContext serialize;
        const VQ::Uuid stackType = VQ::VqTypeInfo<PrefabProcessorStack>::Uuid();
        // The second round shows that the removal left nothing behind that would get in the way of
        // reflecting again.
        for (int round = 0; round < 2; ++round)
        {
            PrefabConversionPipeline::Reflect(&serialize);
            ASSERT_NE(serialize.FindClassData(VQ::VqTypeInfo<PrefabProcessor>::Uuid()), nullptr) << round;
            ASSERT_NE(serialize.FindClassData(stackType), nullptr) << round;
            serialize.EnableRemoveReflection();
            // With removal enabled, the same call unregisters the types it registered before.
            PrefabConversionPipeline::Reflect(&serialize);
            serialize.DisableRemoveReflection();
            EXPECT_EQ(serialize.FindClassData(VQ::VqTypeInfo<PrefabProcessor>::Uuid()), nullptr) << round;
            EXPECT_EQ(serialize.FindClassData(stackType), nullptr) << round;
        }
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
    }

} // namespace
