#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include "PrefabTestDom.h"

#include <Common/RecordingTrace.h>

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;

    class NotificationRecorder : public PrefabPublicNotificationBus::Handler
    {
    public:
        NotificationRecorder() { BusConnect(); }
        ~NotificationRecorder() override { BusDisconnect(); }
        void OnTemplateRemoved(TemplateId templateId) override { m_removed.push_back(templateId); }
        void OnAllTemplatesRemoved() override { ++m_allRemoved; }

        std::vector<TemplateId> m_removed;
        int m_allRemoved = 0;
    };

    PrefabDom SourceDom(const char* path)
    {
        return ParsePrefabDom((std::string(R"({"Source":")") + path + R"(","Entities":{}})").c_str());
    }

    class PrefabSystemComponentTest : public ::testing::Test
    {
    protected:
        VqTest::RecordingTrace m_trace;
        PrefabSystemComponent m_system;
    };

    TEST_F(PrefabSystemComponentTest, IdsCountUpAndAreNeverReused)
    {
        EXPECT_EQ(m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab")), 0u);
        EXPECT_EQ(m_system.AddTemplate(VQ::IO::Path("b.prefab"), SourceDom("b.prefab")), 1u);
        m_system.RemoveTemplate(0);
        EXPECT_EQ(m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab")), 2u);
        EXPECT_EQ(m_system.CreateUniqueLinkId(), 0u);
        EXPECT_EQ(m_system.CreateUniqueLinkId(), 1u);
        EXPECT_FALSE(m_system.FindTemplate(0).has_value());
        EXPECT_TRUE(m_system.FindTemplate(2).has_value());
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), 2u);
    }

    TEST_F(PrefabSystemComponentTest, InvalidTemplatesAreRefusedAndStillConsumeAnId)
    {
        struct Case
        {
            const char* path;
            const char* json;
        };
        const Case cases[] = {
            { "a.prefab", R"({"Entities":{}})" },
            { "", R"({"Source":""})" },
            { "a.prefab", R"("text")" },
        };
        TemplateId expectedNext = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.json);
            m_trace.Clear();
            EXPECT_EQ(m_system.AddTemplate(VQ::IO::Path(c.path), ParsePrefabDom(c.json)), InvalidTemplateId);
            EXPECT_TRUE(m_trace.Saw(std::string("Prefab - PrefabSystemComponent::AddTemplate - Can't add this new Template on file path '") +
                c.path + "' since it is invalid."));
            EXPECT_FALSE(m_system.FindTemplate(expectedNext++).has_value());
        }
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), InvalidTemplateId);
        EXPECT_EQ(m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab")), 3u);
    }

    TEST_F(PrefabSystemComponentTest, SecondTemplateOnAPathDoesNotTakeThePath)
    {
        const TemplateId first = m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
        const TemplateId second = m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
        EXPECT_NE(second, InvalidTemplateId);
        EXPECT_TRUE(m_system.FindTemplate(second).has_value());
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), first);
    }

    TEST_F(PrefabSystemComponentTest, AbsolutePathLookupAssertsAndFindsNothing)
    {
        m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("/a.prefab"), InvalidTemplateId);
        EXPECT_TRUE(m_trace.Saw("Prefab - GetTemplateIdFromFilePath was passed an absolute path. Prefabs use paths relative to the project folder."));
    }

    TEST_F(PrefabSystemComponentTest, UpdateTemplateFilePathMovesPathAndSource)
    {
        const TemplateId a = m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
        m_system.AddTemplate(VQ::IO::Path("b.prefab"), SourceDom("b.prefab"));

        struct Case
        {
            TemplateId id;
            const char* path;
            const char* error; // empty: no report
        };
        const Case refused[] = {
            { a, "a.prefab", "" },
            { a, "/abs/c.prefab", "Prefab: Provided filePath '/abs/c.prefab' must be relative." },
            { a, "b.prefab", "Prefab: Provided filePath 'b.prefab' already exists." },
            { 99, "c.prefab", "Prefab: Template associated by given Id '99' doesn't exist in PrefabSystemComponent." },
        };
        for (const Case& c : refused)
        {
            SCOPED_TRACE(c.path);
            m_trace.Clear();
            m_system.UpdateTemplateFilePath(c.id, c.path);
            const std::vector<std::string> expected = *c.error ? std::vector<std::string>{ c.error } : std::vector<std::string>{};
            EXPECT_EQ(m_trace.Errors(), expected);
            EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), a);
            EXPECT_STREQ(m_system.FindTemplateDom(a)["Source"].GetString(), "a.prefab");
        }

        m_system.UpdateTemplateFilePath(a, "Moved/c.prefab");
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), InvalidTemplateId);
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("Moved/c.prefab"), a);
        EXPECT_STREQ(m_system.FindTemplateDom(a)["Source"].GetString(), "Moved/c.prefab");
        EXPECT_EQ(m_system.FindTemplate(a)->get().GetFilePath(), VQ::IO::PathView("Moved/c.prefab"));
        EXPECT_FALSE(m_system.FindTemplate(a)->get().IsDirty());
    }

    TEST_F(PrefabSystemComponentTest, RemovalNotifiesOncePerTemplateOrOnceForAll)
    {
        NotificationRecorder recorder;
        m_system.RemoveAllTemplates();
        EXPECT_EQ(recorder.m_allRemoved, 1);

        const TemplateId a = m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
        m_system.AddTemplate(VQ::IO::Path("b.prefab"), SourceDom("b.prefab"));
        m_system.AddTemplate(VQ::IO::Path("c.prefab"), SourceDom("c.prefab"));
        m_system.RemoveTemplate(a);
        EXPECT_EQ(recorder.m_removed, std::vector<TemplateId>{ a });
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), InvalidTemplateId);

        m_system.RemoveTemplate(a);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
            "Prefab: PrefabSystemComponent::RemoveTemplate - Template associated by given Id '0' doesn't exist in PrefabSystemComponent." });

        m_system.RemoveAllTemplates();
        EXPECT_EQ(recorder.m_removed.size(), 1u);
        EXPECT_EQ(recorder.m_allRemoved, 2);
        EXPECT_FALSE(m_system.FindTemplate(1).has_value());
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("c.prefab"), InvalidTemplateId);
    }

    TEST_F(PrefabSystemComponentTest, ActivationPublishesTheRegistry)
    {
        EXPECT_EQ(VQ::Interface<PrefabSystemComponentInterface>::Get(), nullptr);
        m_system.Activate();
        EXPECT_EQ(VQ::Interface<PrefabSystemComponentInterface>::Get(), &m_system);
        m_system.Deactivate();
        EXPECT_EQ(VQ::Interface<PrefabSystemComponentInterface>::Get(), nullptr);
    }
} // namespace
