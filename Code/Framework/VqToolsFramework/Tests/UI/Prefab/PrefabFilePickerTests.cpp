// Picking a prefab file to instantiate through the asset browser's picker: what
// the picker is told to offer, where it opens, and what becomes of each answer.

#include "AssetBrowser/EntryTreeTestWorld.h"
#include "PrefabUiStandIns.h"

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/UI/Prefab/PrefabSaveHandler.h>

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PrefabFilePickerTests
{
    using namespace VqToolsFramework::AssetBrowser;
    using VqToolsFramework::Prefab::PrefabSaveHandler;

    // These ids register the sources with the tree and look them up again afterwards. The product
    // has no id of its own here: it is found under RockGuid with sub id 0.
    const VQ::Uuid RockGuid = VQ::Uuid::CreateString("{0B0B0B0B-0000-0000-0000-000000000001}");
    const VQ::Uuid TextureGuid = VQ::Uuid::CreateString("{0B0B0B0B-0000-0000-0000-000000000002}");

    //! The asset browser's picker: reports what its filters let through and answers with the entry the test set.
    class PickerStandIn : public AssetBrowserComponentRequestBus::Handler
    {
    public:
        PickerStandIn() { BusConnect(); }
        ~PickerStandIn() override { BusDisconnect(); }

        // Runs inside the query under test, so the recorded fields are filled in by the time that
        // query returns. Leaving the results empty is the answer of a user who chose nothing.
        void PickAssets(AssetSelectionModel& selection, QWidget* parent) override
        {
            m_parents.push_back(parent);
            // Compares the two filter handles, so two separately built filters with equal rules
            // would count as different.
            m_sameFilterShownAndSelected = selection.GetDisplayFilter() == selection.GetSelectionFilter();
            // Only the last call's names are kept, while m_parents grows with each call and so
            // also shows how often the picker was opened.
            m_passing.clear();
            for (const AssetBrowserEntry* entry : m_offered)
            {
                // A selection without a filter lets nothing through here, so a forgotten filter
                // shows up as an empty list.
                if (selection.GetSelectionFilter() && selection.GetSelectionFilter()->MatchWithoutPropagation(entry))
                {
                    m_passing.push_back(entry->GetName().c_str());
                }
            }
            if (m_pick)
            {
                // The pick is not checked against the filter. That lets a test answer with a
                // product, which the filter hides, and reach the refusal in the caller.
                selection.GetResults().push_back(m_pick);
            }
        }

        std::vector<const AssetBrowserEntry*> m_offered;
        const AssetBrowserEntry* m_pick = nullptr;
        std::vector<QWidget*> m_parents;
        std::vector<std::string> m_passing;
        bool m_sameFilterShownAndSelected = false;
    };

    class PrefabFilePickerTest : public VqTest::EditorTest
    {
    protected:
        // The numbers tie the rows together: file 11 in scan folder 1 becomes the source with
        // RockGuid, and the product hangs on that id. The lookups come last because they need the
        // entries to exist.
        PrefabFilePickerTest()
        {
            m_tree.ScanFolder(1, "/p/Project");
            m_tree.File(10, 1, "Rocks", true);
            // The upper-case extension makes the tests cover a prefab filter that ignores case.
            m_tree.File(11, 1, "Rocks/Big Rock.PREFAB");
            m_tree.File(12, 1, "Rocks/moss.png");
            m_tree.Source(11, 100, RockGuid);
            m_tree.Source(12, 101, TextureGuid);
            m_tree.Product(RockGuid, 0, "pc/rocks/big rock.spawnable");
            m_rock = SourceAssetBrowserEntry::GetSourceByUuid(RockGuid);
            m_moss = SourceAssetBrowserEntry::GetSourceByUuid(TextureGuid);
            m_rockProduct = ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(RockGuid, 0));
            // The order matters: m_passing keeps it, and the test compares the names as a
            // sequence.
            m_picker.m_offered = { m_rock->GetParent(), m_rock, m_moss, m_rockProduct };
            m_host.m_window = &m_mainWindow;
        }

        VqTest::RecordingTrace m_trace;
        VqTest::EntryTreeWorld m_tree;
        // Declared before m_host, which keeps its address, so the window is destroyed after the
        // host.
        QWidget m_mainWindow;
        VqPrefabUiTest::MainWindowHost m_host;
        PickerStandIn m_picker;
        const AssetBrowserEntry* m_rock = nullptr;
        const AssetBrowserEntry* m_moss = nullptr;
        const AssetBrowserEntry* m_rockProduct = nullptr;
    };

    TEST_F(PrefabFilePickerTest, PickerOffersPrefabSourcesOnlyOverTheMainWindow)
    {
        // A marker text rather than an empty string, so that a query that clears the path on
        // refusal is caught too.
        VQStd::string path = "untouched";
        EXPECT_FALSE(PrefabSaveHandler::QueryUserForPrefabFilePath(path));
        EXPECT_EQ(std::string(path.c_str()), "untouched");
        // The folder passes because a prefab lies below it, so the user can open it; the texture and the product do not.
        EXPECT_EQ(m_picker.m_passing, (std::vector<std::string>{ "Rocks", "Big Rock.PREFAB" }));
        EXPECT_TRUE(m_picker.m_sameFilterShownAndSelected);
        // One element means the picker was opened exactly once, with the main window as its
        // parent.
        EXPECT_EQ(m_picker.m_parents, std::vector<QWidget*>{ &m_mainWindow });
        // Choosing nothing is a normal outcome, unlike choosing an entry of the wrong type.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PrefabFilePickerTest, EachPickGivesThePathOrRefusesIt)
    {
        struct Case
        {
            const char* m_name;
            const AssetBrowserEntry* m_pick;
            bool m_chosen;
            std::string m_path;
            size_t m_asserts;
        };
        const Case cases[] = {
            { "a prefab source", m_rock, true, "/p/Project/Rocks/Big Rock.PREFAB", 0 },
            { "a product", m_rockProduct, false, "untouched", 1 },
            { "a folder", m_rock->GetParent(), false, "untouched", 1 },
        };
        for (const Case& c : cases)
        {
            // Without this the folder row would still hold the product row's assert and count 2
            // instead of 1.
            m_trace.Clear();
            m_picker.m_pick = c.m_pick;
            VQStd::string path = "untouched";
            EXPECT_EQ(PrefabSaveHandler::QueryUserForPrefabFilePath(path), c.m_chosen) << c.m_name;
            // The expected path is the scan folder joined with the file's relative path, its
            // letter case kept.
            EXPECT_EQ(std::string(path.c_str()), c.m_path) << c.m_name;
            // Stops the test on a mismatch, because the next check reads element 0.
            ASSERT_EQ(m_trace.Asserts().size(), c.m_asserts) << c.m_name;
            if (c.m_asserts)
            {
                EXPECT_EQ(m_trace.Asserts()[0], "Prefab - Incorrect entry type selected during prefab instantiation. Expected source.");
            }
        }
    }
} // namespace PrefabFilePickerTests
