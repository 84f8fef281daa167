/*
 * Checks that a scoped undo batch opens a batch on the host when it is built, closes it when it
 * leaves scope, and closes nothing on a host that did not open it. One recording host answers both
 * the undo bus and the editor bus and writes the requests into a single log, so the order across
 * both can be compared. The free view-pane functions are checked through the same log. A host
 * holds a widget, so the Qt application has to exist before one is built.
 */
#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <Editor/EditorTestHost.h>

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;

    //! Writes every undo and view-pane request into one log, in order.
    class RecordingHost
        : public ToolsApplicationRequestBus::Handler
        , public EditorRequestBus::Handler
    {
    public:
        // Undo requests and view-pane requests travel on separate buses, so the host has to be
        // connected to both to see them in one order.
        RecordingHost()
        {
            ToolsApplicationRequestBus::Handler::BusConnect();
            EditorRequestBus::Handler::BusConnect();
        }
        ~RecordingHost() override
        {
            // Leaving the buses here means that resetting an optional host in the middle of a test
            // leaves no handler behind.
            ToolsApplicationRequestBus::Handler::BusDisconnect();
            EditorRequestBus::Handler::BusDisconnect();
        }

        void AddDirtyEntity(VQ::EntityId id) override { m_log.push_back("dirty " + std::to_string(static_cast<VQ::u64>(id))); }
        bool IsDuringUndoRedo() override { return false; }
        UndoSystem::URSequencePoint* BeginUndoBatch(const char* label) override
        {
            m_log.push_back(std::string("open ") + label);
            // The count also picks the slot whose address is returned: the first open batch gets
            // slot 0, one nested in it slot 1, so nested batches have different pointers.
            ++m_open;
            // Checked after logging and counting, so a request answered with null still counts as
            // an open batch that needs its close.
            if (m_answerNull)
            {
                return nullptr;
            }
            // The batches are only compared, never entered.
            return reinterpret_cast<UndoSystem::URSequencePoint*>(&m_batches[m_open - 1]);
        }
        UndoSystem::URSequencePoint* ResumeUndoBatch(UndoSystem::URSequencePoint* batch, const char*) override { return batch; }
        bool EndUndoBatch() override
        {
            m_log.push_back("close");
            // Goes below zero if a close arrives without an open, which the tests compare against
            // the expected count.
            --m_open;
            return true;
        }
        EntityIdList GetSelectedEntities() override { return {}; }
        EntityIdList GetHighlightedEntities() override { return {}; }

        void AddViewPane(const char*, const char*, const ViewPaneSettings&, const WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
        void UnregisterViewPane(const char* name) override { m_log.push_back(std::string("unregister ") + name); }
        void ShowViewPane(const char* name) override { m_log.push_back(std::string("show ") + name); }
        QWidget* InstanceViewPane(const char* name) override
        {
            m_log.push_back(std::string("instance ") + name);
            return &m_pane;
        }
        void CloseViewPane(const char* name) override { m_log.push_back(std::string("close ") + name); }

        // Four slots, so no more than four batches may be open at once on one host.
        int m_batches[4] = {};
        int m_open = 0;
        bool m_answerNull = false;
        QWidget m_pane;
        std::vector<std::string> m_log;
    };

    // With no handler on either bus, calls that return something give null or false, and the
    // others just return.
    TEST(ScopedUndoBatch, WithoutAHostNothingIsOpenedAndEveryResultStaysEmpty)
    {
        ScopedUndoBatch batch("Lonely");
        EXPECT_EQ(batch.GetUndoBatch(), nullptr);
        ScopedUndoBatch::MarkEntityDirty(VQ::EntityId(5));
        EXPECT_EQ(InstanceViewPane("Inspector"), nullptr);
        OpenViewPane("Inspector");
        CloseViewPane("Inspector");
        UnregisterViewPane("Inspector");
        EXPECT_FALSE(UndoRedoOperationInProgress());
    }

    TEST(ScopedUndoBatch, NestedBatchesOpenAndCloseInnermostFirst)
    {
        // Creates the Qt application first, as the host's QWidget member cannot be built without
        // one.
        VqTest::EditorApplication();
        RecordingHost host;
        {
            ScopedUndoBatch outer("Outer");
            {
                ScopedUndoBatch inner("Inner");
                // The host hands out the address of slot 1 for the inner batch and of slot 0 for
                // the outer one.
                EXPECT_NE(inner.GetUndoBatch(), nullptr);
                EXPECT_NE(inner.GetUndoBatch(), outer.GetUndoBatch());
                ScopedUndoBatch::MarkEntityDirty(VQ::EntityId(7));
            }
        }
        // Marking dirty needs no scoped batch of its own: it lands in whatever is open.
        ScopedUndoBatch::MarkEntityDirty(VQ::EntityId(8));
        EXPECT_EQ(host.m_log, (std::vector<std::string>{ "open Outer", "open Inner", "dirty 7", "close", "close", "dirty 8" }));

        host.m_log.clear();
        OpenViewPane("Inspector");
        EXPECT_EQ(InstanceViewPane("Console"), &host.m_pane);
        CloseViewPane("Inspector");
        UnregisterViewPane("Console");
        EXPECT_EQ(host.m_log, (std::vector<std::string>{ "show Inspector", "instance Console", "close Inspector", "unregister Console" }));
    }

    // What decides the close is whether a host was asked, not whether it returned a batch: the row
    // with a null answer still expects "close".
    TEST(ScopedUndoBatch, ClosesOnlyABatchAHostWasAskedToOpen)
    {
        struct Case
        {
            const char* m_label;
            bool m_hostAtOpen;
            bool m_answersNull;
            std::vector<std::string> m_log;
        };
        const std::vector<Case> cases = {
            { "host there throughout", true, false, { "open Edit", "close" } },
            { "host answers no batch", true, true, { "open Edit", "close" } },
            { "host comes up inside the scope", false, false, {} },
        };
        VqTest::EditorApplication();
        for (const Case& c : cases)
        {
            std::optional<RecordingHost> host;
            if (c.m_hostAtOpen)
            {
                host.emplace();
                host->m_answerNull = c.m_answersNull;
            }
            {
                ScopedUndoBatch batch("Edit");
                // Null is expected in two rows: with no host at open, and with a host that answers
                // null.
                EXPECT_EQ(batch.GetUndoBatch() == nullptr, !c.m_hostAtOpen || c.m_answersNull) << c.m_label;
                if (!host)
                {
                    // Brought up after the batch was built. A close sent to this host would show
                    // in its log and take its count to -1.
                    host.emplace();
                }
            }
            EXPECT_EQ(host->m_log, c.m_log) << c.m_label;
            EXPECT_EQ(host->m_open, 0) << c.m_label;
        }
    }

    TEST(ScopedUndoBatch, AHostThatTookThePlaceOfTheOneThatOpenedTheBatchHasNoneOfItsOwnClosed)
    {
        VqTest::EditorApplication();
        // With the same address, comparing host pointers could not tell the successor from the
        // opener, so both placements are tried.
        for (const bool sameAddress : { false, true })
        {
            SCOPED_TRACE(sameAddress ? "made where the first one was" : "made elsewhere");
            std::optional<RecordingHost> opener(std::in_place);
            std::optional<RecordingHost> elsewhere;
            {
                ScopedUndoBatch batch("Edit");
                // The host goes during the scope and another takes its place, with a batch of its own open.
                opener.reset();
                // emplace on the emptied optional builds the successor in the storage the first
                // host had; the other optional gives it a different address.
                RecordingHost& successor = sameAddress ? opener.emplace() : elsewhere.emplace();
                // Sent straight over the bus, so no scope object stands behind this batch and
                // nothing in the test closes it.
                ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::BeginUndoBatch, "Own");
                ASSERT_EQ(successor.m_open, 1);
            }
            // Looked up again because the reference above ended with the scope, whose end is also
            // where the batch "Edit" is destroyed.
            const RecordingHost& successor = sameAddress ? *opener : *elsewhere;
            EXPECT_EQ(successor.m_log, std::vector<std::string>{ "open Own" });
            // A stray close would have brought this to 0.
            EXPECT_EQ(successor.m_open, 1);
        }
    }
} // namespace
