#include "Serialization/Json/JsonSystemFixture.h"

namespace BaseSerializerTests
{
    using namespace VQ::JsonSerializationResult;
    using VQ::BaseJsonSerializer;
    using JsonTestTypes::Triple;

    //! Keeps the base's load and store, which go through the class data.
    class ThroughClassData : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(ThroughClassData, "{3D9A6B21-7C4E-4F05-A8B1-2E6F9C0D4A57}", BaseJsonSerializer)
    };

    class JsonBaseSerializerTest : public JsonTestTypes::JsonSystemFixture
    {
    protected:
        void SetUp() override
        {
            JsonSystemFixture::SetUp();
            m_context.Class<Triple>()->Field("a", &Triple::m_a)->Field("b", &Triple::m_b)->Field("c", &Triple::m_c);
        }
    };

    TEST_F(JsonBaseSerializerTest, ObjectMemberHelpersLoadAndStoreOneMember)
    {
        VQ::JsonDeserializerContext loading(m_load);
        int value = 4;
        m_document.Parse("[1]");
        EXPECT_EQ(Outcomes::Unsupported,
                  BaseJsonSerializer::ContinueLoadingFromJsonObjectField(&value, VQ::VqTypeInfo<int>::Uuid(), m_document, rapidjson::StringRef("a"), loading)
                      .GetOutcome());
        EXPECT_TRUE(Reported("Value is not an object"));

        m_reports.clear();
        m_document.Parse(R"({"b":2})");
        EXPECT_EQ(Outcomes::DefaultsUsed,
                  BaseJsonSerializer::ContinueLoadingFromJsonObjectField(&value, VQ::VqTypeInfo<int>::Uuid(), m_document, rapidjson::StringRef("a"), loading)
                      .GetOutcome());
        EXPECT_TRUE(m_reports.empty());
        EXPECT_EQ(4, value);
        BaseJsonSerializer::ContinueLoadingFromJsonObjectField(&value, VQ::VqTypeInfo<int>::Uuid(), m_document, rapidjson::StringRef("b"), loading);
        EXPECT_EQ(2, value);

        rapidjson::Document output;
        VQ::JsonSerializerContext storing(m_store, output.GetAllocator());
        const int zero = 0;
        BaseJsonSerializer::ContinueStoringToJsonObjectField(output, rapidjson::StringRef("a"), &zero, &zero, VQ::VqTypeInfo<int>::Uuid(), storing);
        EXPECT_EQ("{}", JsonTestTypes::ToText(output));
        BaseJsonSerializer::ContinueStoringToJsonObjectField(output, rapidjson::StringRef("b"), &value, &zero, VQ::VqTypeInfo<int>::Uuid(), storing);
        EXPECT_EQ(R"({"b":2})", JsonTestTypes::ToText(output));
        output.SetInt(1);
        EXPECT_EQ(Outcomes::Unsupported,
                  BaseJsonSerializer::ContinueStoringToJsonObjectField(output, rapidjson::StringRef("b"), &value, nullptr, VQ::VqTypeInfo<int>::Uuid(), storing)
                      .GetOutcome());
    }

    TEST_F(JsonBaseSerializerTest, AScopedReporterDecidesWhileItIsOnTop)
    {
        VQ::JsonDeserializerContext loading(m_load);
        {
            const VQ::ScopedContextReporter strict(loading, [](VQStd::string_view, ResultCode, VQStd::string_view)
                                                   { return ResultCode(Tasks::ReadField, Outcomes::Catastrophic); });
            EXPECT_EQ(Outcomes::Catastrophic, ResultCode(loading.Report(Tasks::ReadField, Outcomes::Success, "fine")).GetOutcome());
        }
        EXPECT_EQ(Outcomes::Success, ResultCode(loading.Report(Tasks::ReadField, Outcomes::Success, "fine")).GetOutcome());
        EXPECT_TRUE(Reported(": fine"));
    }

    // What an issue callback may do to the reporter stack from inside a report: pop itself, push
    // others, ask for the one on top. The report ends with the callback's captures and its answer.
    TEST_F(JsonBaseSerializerTest, AReporterChangingTheReporterStackFromInsideFinishesWithItsCaptures)
    {
        using Action = void (*)(VQ::JsonBaseContext&);
        const std::pair<const char*, Action> cases[] = {
            { "pops itself", [](VQ::JsonBaseContext& context) { context.PopReporter(); } },
            { "pushes others", [](VQ::JsonBaseContext& context)
                {
                    for (int index = 0; index < 64; ++index)
                    {
                        context.PushReporter([](VQStd::string_view, ResultCode result, VQStd::string_view) { return result; });
                    }
                } },
            { "asks for the one on top", [](VQ::JsonBaseContext& context) { static_cast<void>(context.GetReporter()); } },
        };
        for (const auto& [name, action] : cases)
        {
            SCOPED_TRACE(name);
            VQ::JsonDeserializerContext loading(m_load);
            auto token = std::make_shared<std::string>("captured");
            const std::weak_ptr<std::string> watch = token;
            bool alive = false;
            loading.PushReporter([token, &alive, &watch, &loading, action = action](VQStd::string_view, ResultCode, VQStd::string_view)
                {
                    action(loading);
                    alive = !watch.expired() && *token == "captured";
                    return ResultCode(Tasks::ReadField, Outcomes::Catastrophic);
                });
            token.reset();
            EXPECT_EQ(Outcomes::Catastrophic, ResultCode(loading.Report(Tasks::ReadField, Outcomes::Success, "fine")).GetOutcome());
            EXPECT_TRUE(alive) << "the callback's captures were freed while it ran";
        }
    }

    // An issue callback that removes the class whose fields are being loaded or stored would free
    // the fields the walk goes on with: the removal is refused and reported until the walk ends.
    TEST_F(JsonBaseSerializerTest, AReporterRemovingTheClassBeingWalkedIsRefusedUntilTheWalkEnds)
    {
        const auto removeTriple = [this]
        {
            m_context.EnableRemoveReflection();
            m_context.Class<Triple>();
            m_context.DisableRemoveReflection();
        };
        const JsonIssueCallback reporting = m_load.m_issueCallback;
        bool removeFromInside = true;
        m_load.m_issueCallback = [&](VQStd::string_view message, ResultCode code, VQStd::string_view path)
        {
            if (removeFromInside)
            {
                removeTriple();
            }
            return reporting(message, code, path);
        };
        m_store.m_issueCallback = m_load.m_issueCallback;

        Triple loaded;
        Load(loaded, R"({"a":5,"unknown":0,"c":7})");
        EXPECT_EQ(loaded.m_a, 5);
        EXPECT_EQ(loaded.m_c, 7);
        const std::size_t refusedInLoad = m_trace.Asserts().size();
        EXPECT_GT(refusedInLoad, 0u) << "the removal from inside the load was not refused";

        Triple stored;
        stored.m_a = 9;
        stored.m_c = 8;
        EXPECT_EQ(Store(stored), R"({"a":9,"c":8})");
        EXPECT_GT(m_trace.Asserts().size(), refusedInLoad) << "the removal from inside the store was not refused";

        ASSERT_NE(m_context.FindClassData(VQ::VqTypeInfo<Triple>::Uuid()), nullptr);
        removeFromInside = false;
        removeTriple();
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Triple>::Uuid()), nullptr) << "outside a walk the class is removed";
    }

    TEST_F(JsonBaseSerializerTest, TheBaseLoadAndStoreGoThroughTheClassData)
    {
        ThroughClassData serializer;
        Triple triple;
        m_document.Parse(R"({"a":7})");
        VQ::JsonDeserializerContext loading(m_load);
        serializer.Load(&triple, VQ::VqTypeInfo<Triple>::Uuid(), m_document, loading);
        EXPECT_EQ(7, triple.m_a);
        EXPECT_TRUE(Reported("Ignoring custom serialization during load"));

        rapidjson::Document output;
        output.SetObject();
        VQ::JsonSerializerContext storing(m_store, output.GetAllocator());
        const Triple defaults;
        serializer.Store(output, &triple, &defaults, VQ::VqTypeInfo<Triple>::Uuid(), storing);
        EXPECT_EQ(R"({"a":7})", JsonTestTypes::ToText(output));
    }

    TEST_F(JsonBaseSerializerTest, MissingContextsAreCatastrophicAndReportedOnce)
    {
        VQ::JsonDeserializerSettings settings;
        int calls = 0;
        std::string message;
        settings.m_issueCallback = [&](VQStd::string_view text, ResultCode, VQStd::string_view path)
        {
            ++calls;
            message = std::string(text) + "@" + std::string(path);
            return ResultCode(Tasks::RetrieveInfo, Outcomes::Success);
        };
        VQ::SerializeContext* found = &m_context;
        const ResultCode result = VQ::JsonSerializationInternal::GetContext(settings, found);
        EXPECT_EQ(Outcomes::Catastrophic, result.GetOutcome());
        EXPECT_EQ(Processing::Halted, result.GetProcessing());
        EXPECT_EQ(nullptr, found);
        EXPECT_EQ(1, calls);
        EXPECT_EQ("Unable to retrieve context information.@", message);

        settings.m_serializeContext = &m_context;
        EXPECT_EQ(Outcomes::Success, VQ::JsonSerializationInternal::GetContext(settings, found).GetOutcome());
        EXPECT_EQ(&m_context, found);
    }
} // namespace BaseSerializerTests
