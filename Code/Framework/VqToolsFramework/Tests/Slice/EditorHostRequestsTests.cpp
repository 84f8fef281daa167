/*
 * Checks how editor requests behave with and without a host on the bus. The first test has no host
 * connected and expects results, pointers and callbacks to stay untouched. The second connects a
 * host that is also its own fixture, then reads its answers back through the same calls.
 */
#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <Editor/EditorTestHost.h>

#include <QWidget>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework;

    // Without an editor host every request leaves what its caller started with:
    // nothing may be checked out, so nothing is written.
    TEST(EditorHostRequests, UnansweredRequestsKeepTheCallersStartingValues)
    {
        // Starts as true, while the write permission below starts as false. Both surviving shows
        // that the caller's value is kept, not replaced by a fixed default.
        bool undoable = true;
        EditorRequestBus::BroadcastResult(undoable, &EditorRequests::IsSliceSaveUndoable);
        EXPECT_TRUE(undoable);
        EXPECT_EQ(GetEditorMainWindow(), nullptr);

        bool mayWrite = false;
        ToolsApplicationRequestBus::BroadcastResult(
            mayWrite, &ToolsApplicationRequests::RequestEditForFileBlocking, "/x.slice", "Checking out for edit...", RequestEditProgressCallback());
        EXPECT_FALSE(mayWrite);

        // Counts runs of the callback: an unanswered request must not report a result, neither
        // success nor failure.
        int calls = 0;
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::RequestEditForFile, "/x.slice", [&calls](bool) { ++calls; });
        EXPECT_EQ(calls, 0);
    }

    class AnsweringHost
        : public EditorRequestBus::Handler
        , public VqTest::EditorTest
    {
    public:
        void AddViewPane(const char*, const char*, const ViewPaneSettings&, const WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
        QWidget* GetMainWindow() override { return &m_window; }
        bool IsSliceSaveUndoable() override { return true; }

        QWidget m_window;
    };

    TEST_F(AnsweringHost, HostAnswersReachTheSliceTooling)
    {
        BusConnect();
        // Starts as the opposite of the host's answer, so true can only come from the host.
        bool undoable = false;
        EditorRequestBus::BroadcastResult(undoable, &EditorRequests::IsSliceSaveUndoable);
        EXPECT_TRUE(undoable);
        EXPECT_EQ(GetEditorMainWindow(), &m_window);
        BusDisconnect();
    }
} // namespace
