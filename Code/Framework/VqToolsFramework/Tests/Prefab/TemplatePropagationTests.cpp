#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include "PrefabTestDom.h"
#include "PrefabTestSettings.h"

#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>

#include <Support/BoundedAddressSpace.h>
#include <Support/Deadline.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;

    PrefabDom Document(const char* path, const char* entities = "{}")
    {
        return ParsePrefabDom(
            (std::string(R"({"Source":")") + path + R"(","Entities":)" + entities + R"(,"Instances":{}})").c_str());
    }

    class TemplatePropagationTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_system.Activate();
            m_a = m_system.AddTemplate(VQ::IO::Path("a.prefab"), Document("a.prefab", R"({"E":{"Size":1}})"));
            m_b = m_system.AddTemplate(VQ::IO::Path("b.prefab"), Document("b.prefab"));
            m_c = m_system.AddTemplate(VQ::IO::Path("c.prefab"), Document("c.prefab"));
        }
        void TearDown() override { m_system.Deactivate(); }

        int SizeIn(TemplateId id, std::initializer_list<const char*> instancePath)
        {
            const PrefabDomValue* value = &m_system.FindTemplateDom(id);
            for (const char* alias : instancePath)
            {
                value = &(*value)["Instances"][alias];
            }
            return (*value)["Entities"]["E"]["Size"].GetInt();
        }

        PrefabDom WithSize(int size)
        {
            return Document("a.prefab", (R"({"E":{"Size":)" + std::to_string(size) + "}}").c_str());
        }

        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VqTest::ScopedSettingsRegistry m_settings;
        PrefabSystemComponent m_system;
        TemplateId m_a = InvalidTemplateId;
        TemplateId m_b = InvalidTemplateId;
        TemplateId m_c = InvalidTemplateId;
    };

    TEST_F(TemplatePropagationTest, AChangeClimbsTheWholeNestingChain)
    {
        m_system.CreateLink(m_b, m_a, "InB", std::nullopt);
        m_system.CreateLink(m_c, m_b, "InC", std::nullopt);
        ASSERT_EQ(SizeIn(m_c, { "InC", "InB" }), 1);

        m_system.UpdatePrefabTemplate(m_a, WithSize(5));
        EXPECT_EQ(SizeIn(m_a, {}), 5);
        EXPECT_EQ(SizeIn(m_b, { "InB" }), 5);
        EXPECT_EQ(SizeIn(m_c, { "InC", "InB" }), 5);
        EXPECT_TRUE(m_system.FindTemplate(m_a)->get().IsDirty());
        EXPECT_EQ(m_system.GetTemplatesToCollect(), (VQStd::unordered_set<TemplateId>{ m_a, m_b, m_c }));
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(TemplatePropagationTest, EveryNestingOfTheSameSourceIsRewritten)
    {
        m_system.CreateLink(m_b, m_a, "Left", std::nullopt);
        const PrefabDom patches = ParsePrefabDom(R"([{"op":"replace","path":"/Entities/E/Size","value":7}])");
        m_system.CreateLink(m_b, m_a, "Right", patches);
        m_system.CreateLink(m_c, m_b, "InC", std::nullopt);

        m_system.UpdatePrefabTemplate(m_a, WithSize(2));
        EXPECT_EQ(SizeIn(m_c, { "InC", "Left" }), 2);
        EXPECT_EQ(SizeIn(m_c, { "InC", "Right" }), 7) << "the override survives the source change";
    }

    // A template nested along two routes is reached once per route; on layers of such diamonds
    // that doubled the work at every layer. Each template is rewritten once its changed sources
    // are, so the top is rewritten once: its link carries a patch that cannot apply, which warns
    // at every rewrite as much as one rewrite of it by hand does.
    TEST_F(TemplatePropagationTest, ATemplateReachedAlongSeveralRoutesIsRewrittenOnce)
    {
        constexpr int Layers = 4;
        TemplateId below = m_a;
        for (int layer = 0; layer < Layers; ++layer)
        {
            const auto add = [this, layer](const char* kind)
            {
                const std::string path = kind + std::to_string(layer) + ".prefab";
                return m_system.AddTemplate(VQ::IO::Path(path.c_str()), Document(path.c_str()));
            };
            const TemplateId left = add("l");
            const TemplateId right = add("r");
            const TemplateId joined = add("d");
            m_system.CreateLink(left, below, "Below", std::nullopt);
            m_system.CreateLink(right, below, "Below", std::nullopt);
            m_system.CreateLink(joined, left, "Left", std::nullopt);
            m_system.CreateLink(joined, right, "Right", std::nullopt);
            below = joined;
        }
        const PrefabDom unappliable = ParsePrefabDom(R"([{"op":"replace","path":"/Entities/Missing/Size","value":7}])");
        const LinkId topLink = m_system.CreateLink(m_b, below, "Joined", unappliable);
        m_trace.Clear();
        m_system.FindLink(topLink)->get().UpdateTarget();
        const std::size_t warningsOfOneRewrite = m_trace.Warnings().size();
        ASSERT_GT(warningsOfOneRewrite, 0u);
        m_trace.Clear();

        m_system.UpdatePrefabTemplate(m_a, WithSize(5));
        EXPECT_EQ(m_trace.Warnings().size(), warningsOfOneRewrite);
        const PrefabDomValue* nested = &m_system.FindTemplateDom(m_b)["Instances"]["Joined"];
        for (int layer = 0; layer < Layers; ++layer)
        {
            nested = &(*nested)["Instances"][layer % 2 ? "Left" : "Right"]["Instances"]["Below"];
        }
        EXPECT_EQ((*nested)["Entities"]["E"]["Size"].GetInt(), 5);
    }

    TEST_F(TemplatePropagationTest, AnUnchangedDocumentNeitherDirtiesNorPropagates)
    {
        m_system.CreateLink(m_b, m_a, "InB", std::nullopt);
        m_system.FindTemplateDom(m_b)["Instances"]["InB"]["Entities"]["E"]["Size"].SetInt(99);

        m_system.UpdatePrefabTemplate(m_a, WithSize(1));
        EXPECT_FALSE(m_system.FindTemplate(m_a)->get().IsDirty());
        EXPECT_EQ(SizeIn(m_b, { "InB" }), 99);
        EXPECT_EQ(m_system.GetTemplatesToCollect().count(m_a), 0u);

        m_system.UpdatePrefabTemplate(77, WithSize(3));
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(TemplatePropagationTest, RemovingALinkPropagatesFromItsTarget)
    {
        m_system.CreateLink(m_b, m_a, "InB", std::nullopt);
        const LinkId bInC = m_system.CreateLink(m_c, m_b, "InC", std::nullopt);
        ASSERT_TRUE(m_system.FindTemplateDom(m_c)["Instances"]["InC"]["Instances"].HasMember("InB"));

        const LinkId aInB = *m_system.FindTemplate(m_b)->get().GetLinks().begin();
        EXPECT_TRUE(m_system.RemoveLink(aInB));
        EXPECT_FALSE(m_system.FindTemplateDom(m_c)["Instances"]["InC"]["Instances"].HasMember("InB"));
        EXPECT_EQ(m_system.FindTemplateDom(m_c)["Instances"]["InC"]["LinkId"].GetUint64(), bInC);
    }

    TEST_F(TemplatePropagationTest, RemovingANestedSourceTakesItOutOfEveryTarget)
    {
        m_system.CreateLink(m_b, m_a, "A", std::nullopt);
        m_system.CreateLink(m_c, m_a, "A", std::nullopt);
        m_system.FindTemplate(m_b)->get().MarkAsDirty(false);
        m_system.FindTemplate(m_c)->get().MarkAsDirty(false);

        m_system.RemoveTemplate(m_a);
        for (TemplateId target : { m_b, m_c })
        {
            EXPECT_FALSE(m_system.FindTemplateDom(target)["Instances"].HasMember("A"));
            EXPECT_TRUE(m_system.FindTemplate(target)->get().IsDirty());
            EXPECT_TRUE(m_system.FindTemplate(target)->get().GetLinks().empty());
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
    // Links made by hand, or read from files edited outside the editor, can close a circle: each pass would nest
    // the circle's templates one level deeper than the last, and the walk would never end.
    TEST_F(TemplatePropagationTest, CircularNestingIsReportedInsteadOfWalkedForever)
    {
        const auto run = [this](std::initializer_list<std::pair<TemplateId, TemplateId>> targetsAndSources)
        {
            // The child process: a walk that never ends is stopped, and one that grows without bound runs out of room.
            const VqTest::Deadline deadline("propagation through circular nesting", std::chrono::seconds(10));
            VqTest::BoundAddressSpace(rlim_t(2) << 30);
            int link = 0;
            for (const auto& [target, source] : targetsAndSources)
            {
                m_system.CreateLink(target, source, ("Link" + std::to_string(link++)).c_str(), std::nullopt);
            }
            m_trace.Clear();
            m_system.UpdatePrefabTemplate(m_a, WithSize(5));
            std::_Exit(m_trace.Errors().empty() ? 3 : 0);
        };
        // A template in itself, a circle of two, and a circle of two below the changed template.
        EXPECT_EXIT(run({ { m_a, m_a } }), testing::ExitedWithCode(0), "") << "exit code 3: not reported";
        EXPECT_EXIT(run({ { m_b, m_a }, { m_a, m_b } }), testing::ExitedWithCode(0), "") << "exit code 3: not reported";
        EXPECT_EXIT(run({ { m_b, m_a }, { m_c, m_b }, { m_b, m_c } }), testing::ExitedWithCode(0), "") << "exit code 3: not reported";
    }

    // The template outlives the document it was given: a string that document only pointed at (one its maker
    // kept) must be copied, or the template and every template nesting it read the maker's memory after it is gone.
    TEST_F(TemplatePropagationTest, AnUpdatedDocumentsStringsBecomeTheTemplatesOwn)
    {
        m_system.CreateLink(m_b, m_a, "InB", std::nullopt);
        std::string name = "Lamp";
        PrefabDom updated = WithSize(1);
        updated["Entities"]["E"].AddMember("Name", rapidjson::StringRef(name.c_str(), name.size()), updated.GetAllocator());
        m_system.UpdatePrefabTemplate(m_a, updated);
        name.assign("XXXX");
        EXPECT_STREQ(m_system.FindTemplateDom(m_a)["Entities"]["E"]["Name"].GetString(), "Lamp");
        EXPECT_STREQ(m_system.FindTemplateDom(m_b)["Instances"]["InB"]["Entities"]["E"]["Name"].GetString(), "Lamp");
    }

    // A template is an object; anything else put in its place would be copied into every template nesting it.
    TEST_F(TemplatePropagationTest, ADocumentThatIsNoObjectIsRefused)
    {
        m_system.CreateLink(m_b, m_a, "InB", std::nullopt);
        for (const char* text : { "null", "[]", "5", R"("a.prefab")" })
        {
            SCOPED_TRACE(text);
            m_trace.Clear();
            m_system.UpdatePrefabTemplate(m_a, ParsePrefabDom(text));
            EXPECT_EQ(m_trace.Errors().size(), 1u);
            EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
            EXPECT_EQ(SizeIn(m_a, {}), 1);
            EXPECT_EQ(SizeIn(m_b, { "InB" }), 1);
            EXPECT_FALSE(m_system.FindTemplate(m_a)->get().IsDirty());
        }
    }

    // A circle on one route up from the changed template stops that route where it enters the circle; the other
    // routes are rewritten all the same, or templates that nest the change as plainly as ever keep its old state.
    TEST_F(TemplatePropagationTest, ACircleOnOneRouteLeavesTheOtherRoutesRewritten)
    {
        const TemplateId d = m_system.AddTemplate(VQ::IO::Path("d.prefab"), Document("d.prefab"));
        m_system.CreateLink(m_b, m_a, "InB", std::nullopt);
        m_system.CreateLink(m_c, m_a, "InC", std::nullopt);
        m_system.CreateLink(d, m_c, "CInD", std::nullopt);
        m_system.CreateLink(m_c, d, "DInC", std::nullopt);
        m_trace.Clear();

        const VqTest::Deadline deadline("propagation beside a circle", std::chrono::seconds(10));
        m_system.UpdatePrefabTemplate(m_a, WithSize(5));
        EXPECT_EQ(SizeIn(m_b, { "InB" }), 5) << "a route without a circle was not rewritten";
        EXPECT_EQ(SizeIn(m_c, { "InC" }), 5) << "where the circle is entered, the change arrives once";
        EXPECT_EQ(m_trace.Errors().size(), 1u) << ::testing::PrintToString(m_trace.Errors());
    }
} // namespace
