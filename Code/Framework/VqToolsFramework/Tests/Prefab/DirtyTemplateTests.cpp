/*
 * Checks how prefab templates are marked dirty, found through nesting and compacted by garbage
 * collection. The fixture nests a leaf twice in a middle template and that one once in a root,
 * then clears the dirty flags so that each test starts from a known state. Queries made at the
 * root therefore have to pass through the links to reach the leaf. A recorder listens on the
 * notification bus to show which flag changes are announced.
 */
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include "PrefabTestDom.h"
#include "PrefabTestSettings.h"

#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;

    // Records while it exists: it connects on construction and disconnects on destruction, so
    // creating it after the setup keeps the setup's own updates out of the list.
    class DirtyFlagRecorder : public PrefabPublicNotificationBus::Handler
    {
    public:
        DirtyFlagRecorder() { BusConnect(); }
        ~DirtyFlagRecorder() override { BusDisconnect(); }
        void OnPrefabTemplateDirtyFlagUpdated(TemplateId templateId, bool status) override { m_updates.emplace_back(templateId, status); }
        std::vector<std::pair<TemplateId, bool>> m_updates;
    };

    // The name is pasted into the JSON text without escaping, so it must not contain quotes or
    // backslashes.
    PrefabDom Document(const std::string& source)
    {
        return ParsePrefabDom((R"({"Source":")" + source + R"(","Entities":{},"Instances":{}})").c_str());
    }

    class DirtyTemplateTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_system.Activate();
            m_leaf = m_system.AddTemplate(VQ::IO::Path("leaf.prefab"), Document("leaf.prefab"));
            m_mid = m_system.AddTemplate(VQ::IO::Path("mid.prefab"), Document("mid.prefab"));
            m_root = m_system.AddTemplate(VQ::IO::Path("root.prefab"), Document("root.prefab"));
            // The first id is the template that receives the instance, the second the one being
            // nested, and the text is the alias under which it appears in "Instances".
            m_system.CreateLink(m_mid, m_leaf, "L1", std::nullopt);
            m_system.CreateLink(m_mid, m_leaf, "L2", std::nullopt);
            m_system.CreateLink(m_root, m_mid, "M", std::nullopt);
            for (TemplateId id : { m_leaf, m_mid, m_root })
            {
                // Clears the flag on the template itself, so the tests do not depend on whether
                // adding or linking sets it.
                m_system.FindTemplate(id)->get().MarkAsDirty(false);
            }
        }
        void TearDown() override { m_system.Deactivate(); }

        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VqTest::ScopedSettingsRegistry m_settings;
        // Declared after the three scopes, so it is constructed after them and destroyed before
        // them.
        PrefabSystemComponent m_system;
        TemplateId m_leaf = InvalidTemplateId;
        TemplateId m_mid = InvalidTemplateId;
        TemplateId m_root = InvalidTemplateId;
    };

    TEST_F(DirtyTemplateTest, DirtyTemplatesAreFoundBelowTheRootOncePerPath)
    {
        EXPECT_FALSE(m_system.AreDirtyTemplatesPresent(m_root));
        EXPECT_TRUE(m_system.GetDirtyTemplatePaths(m_root).empty());

        DirtyFlagRecorder recorder;
        m_system.SetTemplateDirtyFlag(m_leaf, true);
        m_system.SetTemplateDirtyFlag(m_leaf, true);
        m_system.SetTemplateDirtyFlag(77, true);
        // Setting the same value again is announced again, while the unknown id 77 is not
        // announced at all.
        EXPECT_EQ(recorder.m_updates, (std::vector<std::pair<TemplateId, bool>>{ { m_leaf, true }, { m_leaf, true } }));

        EXPECT_TRUE(m_system.AreDirtyTemplatesPresent(m_root));
        // The search looks below the root; the leaf's flag does not spread to the root's own.
        EXPECT_FALSE(m_system.IsTemplateDirty(m_root));
        const std::set<VQ::IO::PathView> expected = { VQ::IO::PathView("leaf.prefab") };
        EXPECT_EQ(m_system.GetDirtyTemplatePaths(m_root), expected) << "nested twice, listed once";

        m_system.SetTemplateDirtyFlag(m_root, true);
        // Root and leaf are listed; the middle template between them is clean and stays out.
        EXPECT_EQ(m_system.GetDirtyTemplatePaths(m_root).size(), 2u);
        EXPECT_EQ(m_system.GetDirtyTemplatePaths(m_leaf), expected);

        EXPECT_FALSE(m_system.AreDirtyTemplatesPresent(77));
        EXPECT_TRUE(m_trace.HasAssert("Template with id 77 is not found"));
    }

    TEST_F(DirtyTemplateTest, ProceduralTemplatesNeverCountAsDirty)
    {
        const TemplateId procedural = m_system.AddTemplate(VQ::IO::Path("gen.procprefab"), Document("gen.procprefab"));
        m_system.SetTemplateDirtyFlag(procedural, true);
        // The flag really is stored on the template. It is the system's query that leaves
        // procedural templates out.
        EXPECT_TRUE(m_system.FindTemplate(procedural)->get().IsDirty());
        EXPECT_FALSE(m_system.IsTemplateDirty(procedural));
        EXPECT_FALSE(m_system.IsTemplateDirty(99));
    }

    TEST_F(DirtyTemplateTest, CollectionCompactsOneTemplateOrAll)
    {
        // Collects everything first, so that the queue is empty and the text taken next is already
        // in compacted form.
        m_system.GarbageCollectTemplates(true);
        const std::string before = VqTest::WriteJson(m_system.FindTemplateDom(m_root));
        for (TemplateId id : { m_leaf, m_mid, m_root })
        {
            m_system.SetTemplateDirtyFlag(id, true);
        }
        EXPECT_EQ(m_system.GetTemplatesToCollect().size(), 3u);
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        EXPECT_EQ(m_system.GetTemplatesToCollect().size(), 2u) << "one template per system tick";
        // The tick may or may not have handled the leaf already, so the forced collection has to
        // empty the queue even if it still holds a removed id.
        m_system.RemoveTemplate(m_leaf);
        m_system.GarbageCollectTemplates(true);
        EXPECT_TRUE(m_system.GetTemplatesToCollect().empty());
        EXPECT_NE(VqTest::WriteJson(m_system.FindTemplateDom(m_root)), before) << "the removed leaf left the nested documents";
        // Only the leaf went away; the root's own link to the middle template has to survive.
        EXPECT_TRUE(m_system.FindTemplateDom(m_root)["Instances"].HasMember("M"));
    }
} // namespace
