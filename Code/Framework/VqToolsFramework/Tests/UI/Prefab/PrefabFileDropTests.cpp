// Prefab files dragged from the asset browser onto the editor viewport and the
// entity outliner. The drags carry the asset browser's own payload, built from
// live entries as the browser builds it when the user starts a drag; the
// viewport's Qt events and the outliner's drop context reach the save handler
// over the buses the host and the outliner send them on.

// The prefab world first: its settings registry uses a name that Qt defines as a macro.
#include "PrefabUiTestWorld.h"
#include "AssetBrowser/EntryTreeTestWorld.h"
#include "Prefab/InterfaceStandIn.h"
#include "ToolsComponents/RecordingToolsApplication.h"

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerDragAndDropContext.h>
#include <VqToolsFramework/UI/Prefab/PrefabSaveHandler.h>
#include <VqToolsFramework/Viewport/ViewportDragContext.h>

#include <VqCore/Math/Crc.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <memory>
#include <string>
#include <vector>

namespace PrefabFileDropTests
{
    using namespace VqToolsFramework::AssetBrowser;
    using VqToolsFramework::Prefab::PrefabSaveHandler;
    using Paths = std::vector<std::string>;

    // Fixed ids, so that SetUp can register a source, attach products to it and look both up again
    // by the same value.
    const VQ::Uuid RockGuid = VQ::Uuid::CreateString("{D0D0D0D0-0000-0000-0000-000000000001}");
    const VQ::Uuid MossGuid = VQ::Uuid::CreateString("{D0D0D0D0-0000-0000-0000-000000000002}");
    const VQ::Uuid HouseGuid = VQ::Uuid::CreateString("{D0D0D0D0-0000-0000-0000-000000000003}");
    const VQ::Uuid TreeGuid = VQ::Uuid::CreateString("{D0D0D0D0-0000-0000-0000-000000000004}");

    //! Records instantiations and detaches into the log the undo batches go to; paths listed fail.
    class RecordingPrefabs : public VqTest::PrefabPublicStandIn
    {
    public:
        // The live prefab system registers its own public handler; this one takes its place
        // only while the test installs it.
        RecordingPrefabs() { VQ::Interface<VqToolsFramework::Prefab::PrefabPublicInterface>::Unregister(this); }

        using Result = VqToolsFramework::Prefab::InstantiatePrefabResult;
        // The call is logged before the failure check, so a failed instantiation also appears in
        // the log. Successful ones return 901, 902 and so on. A failure uses up no id, so the next
        // success still gets the next number.
        Result InstantiatePrefab(VQStd::string_view path, VQ::EntityId parent, const VQ::Vector3& position) override
        {
            const std::string file(path.data(), path.size());
            m_log->push_back("instantiate " + file + " under " + std::to_string(VQ::u64(parent)) + " at " + Text(position));
            if (m_failing.count(file))
            {
                return Result::Failure("Broken " + VQStd::string(file.c_str()));
            }
            return Result::Success(VQ::EntityId(++m_lastContainer));
        }
        Op DetachPrefab(const VQ::EntityId& container) override
        {
            m_log->push_back("detach " + std::to_string(VQ::u64(container)));
            // Logged before the result is chosen, so a refused detach leaves the same log line as
            // a successful one.
            return m_failDetach ? Op::Failure("Locked.") : Op::Success();
        }
        static std::string Text(const VQ::Vector3& v)
        {
            // The cast to int drops fractions, so 1.0 becomes "1". Tests have to use whole
            // coordinates to tell positions apart.
            return std::to_string(int(v.GetX())) + "," + std::to_string(int(v.GetY())) + "," + std::to_string(int(v.GetZ()));
        }

        // Has to be set before the first call, as it is used unchecked. SetUp points it at the log
        // of m_tools, which puts undo batches and prefab calls into one sequence whose order can
        // be compared.
        std::vector<std::string>* m_log = nullptr;
        // Holds full paths in the form PathOf returns, matched exactly.
        std::set<std::string> m_failing;
        bool m_failDetach = false;
        VQ::u64 m_lastContainer = 900;
    };

    // Answers over the bus whether the game is running. A test flips m_running at any moment and
    // the next query sees it.
    class GameState : public VqToolsFramework::EditorEntityContextRequestBus::Handler
    {
    public:
        GameState() { BusConnect(); }
        ~GameState() override { BusDisconnect(); }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return {}; }
        bool IsEditorRunningGame() override { return m_running; }
        bool m_running = false;
    };

    class FallbackHost : public VqPrefabUiTest::MainWindowHost
    {
    public:
        // Differs from the origin and from the hit positions used below, so the log shows which
        // source a position came from.
        VQ::Vector3 GetNewInstanceFallbackPosition() override { return VQ::Vector3(5.0f, 6.0f, 7.0f); }
    };

    // Feeds real drag payloads to a live PrefabSaveHandler through the drag buses. The handler's
    // effects come back through m_prefabs and m_tools into the one log, and the message boxes it
    // opens are recorded in m_boxes.
    class PrefabFileDropTest : public VqPrefabUiTest::PrefabUiTestWorld
    {
    protected:
        void SetUp() override
        {
            PrefabUiTestWorld::SetUp();
            m_tree = std::make_unique<VqTest::EntryTreeWorld>();
            // The tree covers the kinds of row a drag may carry: a folder, two prefab files, a
            // texture with an image product, and a scene with two products of which only one is a
            // procedural prefab.
            m_tree->ScanFolder(1, "/p/Project");
            m_tree->File(10, 1, "Rocks", true);
            m_tree->File(11, 1, "Rocks/Rock.PREFAB");
            m_tree->File(12, 1, "Rocks/moss.png");
            m_tree->File(13, 1, "house.scene");
            m_tree->File(14, 1, "Tree.prefab");
            // The first argument repeats the id given to File above, which ties the source record
            // to its file entry.
            m_tree->Source(11, 100, RockGuid);
            m_tree->Source(12, 101, MossGuid);
            m_tree->Source(13, 102, HouseGuid);
            m_tree->Source(14, 103, TreeGuid);
            m_tree->Product(MossGuid, 0, "pc/rocks/moss.png.streamingimage");
            m_tree->Product(HouseGuid, 0, "pc/house.scene.model");
            // The sub id 1 separates this product from the scene's model, which has sub id 0. The
            // lookup below uses the same pair of guid and sub id.
            m_tree->Product(HouseGuid, 1, "pc/house.scene.procprefab");
            // Entries are looked up only after the whole tree has been filled in.
            m_rock = SourceAssetBrowserEntry::GetSourceByUuid(RockGuid);
            m_moss = SourceAssetBrowserEntry::GetSourceByUuid(MossGuid);
            m_house = SourceAssetBrowserEntry::GetSourceByUuid(HouseGuid);
            m_treePrefab = SourceAssetBrowserEntry::GetSourceByUuid(TreeGuid);
            m_houseModel = ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(HouseGuid, 0));
            m_houseProcedural = ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(HouseGuid, 1));
            // Later code uses these pointers unchecked, so a lookup that failed ends the test
            // here.
            ASSERT_TRUE(m_rock && m_moss && m_house && m_treePrefab && m_houseModel && m_houseProcedural);

            m_prefabs.m_log = &m_tools.m_log;
            // Has to come before the handler is built. The constructor fetches the prefab service,
            // and would otherwise not get the recording one.
            m_prefabStandIn.Install();
            // Construction fetches the prefab services and connects the drop handlers.
            m_handler = std::make_unique<PrefabSaveHandler>();
        }
        void TearDown() override
        {
            // The handler goes first, as it uses the service and the tree. The rest follows in the
            // reverse order of SetUp. Resetting is harmless when a test has already destroyed the
            // handler.
            m_handler.reset();
            m_prefabStandIn.Uninstall();
            m_tree.reset();
            PrefabUiTestWorld::TearDown();
        }

        static std::string PathOf(const AssetBrowserEntry* entry) { return entry->GetFullPath().Native().data(); }

        //! The payload of a drag the user starts on these asset browser rows.
        static std::unique_ptr<QMimeData> Drag(const VQStd::vector<const AssetBrowserEntry*>& entries)
        {
            auto data = std::make_unique<QMimeData>();
            // The browser's own writer fills the payload, so the tests depend on its real format
            // and not on a copy of it.
            Utils::ToMimeData(data.get(), entries);
            return data;
        }

        //! Sends a drag entering or moving over the viewport, as the host does; true when someone accepted it as a copy.
        template<class Event>
        static bool DragOverViewport(const QMimeData& data, void (VqQtComponents::DragAndDropEvents::*handler)(Event*, VqQtComponents::DragAndDropContextBase&))
        {
            Event event(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            // The event starts as an ignored move. The result is true only if a handler both
            // accepts it and changes the action to a copy, so doing just one of the two counts as
            // a refusal.
            event.setDropAction(Qt::MoveAction);
            event.ignore();
            VqToolsFramework::ViewportDragContext context;
            VqQtComponents::DragAndDropEventsBus::Event(VqToolsFramework::EditorViewportDragContextId, handler, &event, context);
            return event.isAccepted() && event.dropAction() == Qt::CopyAction;
        }
        static bool EnterViewport(const QMimeData& data) { return DragOverViewport(data, &VqQtComponents::DragAndDropEvents::DragEnter); }
        static bool MoveInViewport(const QMimeData& data) { return DragOverViewport(data, &VqQtComponents::DragAndDropEvents::DragMove); }

        //! Drops on the viewport with the cursor over the world position; true when someone took the drop.
        static bool DropOnViewport(const QMimeData& data, const VQ::Vector3& hit, VqQtComponents::DragAndDropContextBase* otherContext = nullptr)
        {
            QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            // Starts as not accepted, so that acceptance can only come from a handler on the bus.
            event.ignore();
            VqToolsFramework::ViewportDragContext context;
            context.m_hitLocation = hit;
            // The event goes to the viewport's id even with otherContext, so the handler is
            // reached and has to recognise the foreign context by itself. The conditional yields a
            // reference to one of the two objects, so the derived context is not sliced.
            VqQtComponents::DragAndDropEventsBus::Event(VqToolsFramework::EditorViewportDragContextId,
                &VqQtComponents::DragAndDropEvents::Drop, &event, otherContext ? *otherContext : context);
            return event.isAccepted();
        }

        //! What the outliner does when data is dragged over, or dropped on, the row of the entity (0: its empty area).
        static bool SendToOutliner(void (VqQtComponents::DragAndDropItemViewEvents::*handler)(bool&, VqQtComponents::DragAndDropContextBase&),
            const QMimeData& data, VQ::u64 entity, bool acceptedBefore)
        {
            VqToolsFramework::EntityOutlinerDragAndDropContext context;
            context.m_dataBeingDropped = &data;
            // Row 0 becomes a default-constructed id, which stands for a drop on no entity.
            context.m_parentEntity = entity ? VQ::EntityId(entity) : VQ::EntityId();
            // The flag goes in with the state an earlier handler would have left and comes back as
            // the handlers leave it.
            bool accepted = acceptedBefore;
            VqQtComponents::DragAndDropItemViewEventsBus::Event(VqToolsFramework::EntityOutlinerContextId, handler, accepted, context);
            return accepted;
        }
        static bool OutlinerCanDrop(const QMimeData& data, VQ::u64 entity, bool acceptedBefore = false)
        {
            return SendToOutliner(&VqQtComponents::DragAndDropItemViewEvents::CanDropItemView, data, entity, acceptedBefore);
        }
        static bool OutlinerDrop(const QMimeData& data, VQ::u64 entity)
        {
            // A drop starts unclaimed, so true means that a handler took it.
            return SendToOutliner(&VqQtComponents::DragAndDropItemViewEvents::DoDropItemView, data, entity, false);
        }

        VqTest::RecordingToolsApplication m_tools;
        GameState m_game;
        FallbackHost m_host;
        RecordingPrefabs m_prefabs;
        VqTest::InterfaceStandIn<VqToolsFramework::Prefab::PrefabPublicInterface> m_prefabStandIn{ &m_prefabs };
        std::unique_ptr<VqTest::EntryTreeWorld> m_tree;
        std::unique_ptr<PrefabSaveHandler> m_handler;
        // Plain pointers to entries found in the tree. The fixture never deletes them.
        const AssetBrowserEntry* m_rock = nullptr;
        const AssetBrowserEntry* m_moss = nullptr;
        const AssetBrowserEntry* m_house = nullptr;
        const AssetBrowserEntry* m_treePrefab = nullptr;
        const AssetBrowserEntry* m_houseModel = nullptr;
        const AssetBrowserEntry* m_houseProcedural = nullptr;
    };

    // Asks the handler directly, without events, which paths a drag would instantiate and which of
    // those it would then detach.
    TEST_F(PrefabFileDropTest, OnlyPrefabsAndProceduralPrefabsQualifyAndOnlyThoseThroughASourceAreDetached)
    {
        const std::string rock = PathOf(m_rock);
        const std::string procedural = PathOf(m_houseProcedural);
        struct Case
        {
            const char* m_name;
            VQStd::vector<const AssetBrowserEntry*> m_dragged;
            bool m_qualifies;
            // The paths expected in order, without repeats. m_detach names those of them that were
            // reached through their source file.
            Paths m_prefabs;
            Paths m_detach;
        };
        // Take the product, its scene and the product again: three rows lead to the same
        // procedural prefab, so its path is listed once in each list. Dragged alone, the product
        // is instantiated but not detached. The scene's model shows that being a product of the
        // scene is not enough.
        const Case cases[] = {
            { "a folder", { m_rock->GetParent() }, false, {}, {} },
            { "a texture and its product", { m_moss, m_moss->GetChild(0) }, false, {}, {} },
            { "a prefab with an upper-case extension", { m_rock }, true, { rock }, {} },
            { "a scene with a procedural prefab product", { m_house }, true, { procedural }, { procedural } },
            { "the procedural prefab product itself", { m_houseProcedural }, true, { procedural }, {} },
            // Reached both ways the product is still one prefab: one instance, detached as the scene's content.
            { "a scene and its procedural prefab product", { m_house, m_houseProcedural }, true, { procedural }, { procedural } },
            { "the product and then its scene", { m_houseProcedural, m_house, m_houseProcedural }, true, { procedural }, { procedural } },
            { "a prefab dragged twice", { m_rock, m_rock }, true, { rock }, {} },
            { "a scene's other product", { m_houseModel }, false, {}, {} },
            { "a mixture, in drag order", { m_moss, m_treePrefab, m_rock->GetParent(), m_rock }, true, { PathOf(m_treePrefab), rock }, {} },
        };
        for (const Case& c : cases)
        {
            const auto data = Drag(c.m_dragged);
            VQStd::vector<VQStd::string> prefabs;
            VQStd::vector<VQStd::string> detach;
            EXPECT_EQ(m_handler->CanDragAndDropData(data.get(), &prefabs, &detach), c.m_qualifies) << c.m_name;
            // The lists are optional, and leaving them out must not change the answer.
            EXPECT_EQ(m_handler->CanDragAndDropData(data.get()), c.m_qualifies) << c.m_name << ", asked without lists";
            EXPECT_EQ(Paths(prefabs.begin(), prefabs.end()), c.m_prefabs) << c.m_name;
            EXPECT_EQ(Paths(detach.begin(), detach.end()), c.m_detach) << c.m_name;
        }
        // Guards the comparisons above, which would mean little if the looked-up product had an
        // empty path or another file's.
        EXPECT_NE(procedural.find("house.scene.procprefab"), std::string::npos) << procedural;
    }

    TEST_F(PrefabFileDropTest, DragsWithoutLiveEntriesAreLeftAlone)
    {
        // A genuine payload line, from which the damaged ones below are made. Each then differs
        // from a valid line in just one respect.
        const std::string rockLine = Utils::WriteEntryToString(m_rock).c_str();
        struct Case
        {
            const char* m_name;
            QByteArray m_payload;
        };
        // substr(7) removes the seven characters of "Source|", so the rest of the line stays valid
        // behind an unknown kind. The binary payload gives its length of 8 because it begins with
        // a zero byte, which would otherwise end the string at once.
        const Case cases[] = {
            { "an empty payload", QByteArray() },
            { "a source that is gone", "Source|{00000000-0000-0000-0000-0000000000AB}//Gone.prefab\n" },
            { "a line of no known kind", QByteArray("Prefab|") + rockLine.substr(7).c_str() + "\n" },
            { "a line without its line feed", QByteArray(rockLine.c_str()) },
            { "binary bytes", QByteArray("\x00\xff\x7f|//\n\n", 8) },
        };
        for (const Case& c : cases)
        {
            QMimeData data;
            data.setData(AssetBrowserEntry::GetMimeType(), c.m_payload);
            VQStd::vector<VQStd::string> prefabs;
            // The list has to stay empty as well, so a refused drag leaves no partial result
            // behind.
            EXPECT_FALSE(m_handler->CanDragAndDropData(&data, &prefabs)) << c.m_name;
            EXPECT_TRUE(prefabs.empty()) << c.m_name;
            // The same payload is also sent over both buses, so the event handlers have to refuse
            // it too and not just the query.
            EXPECT_FALSE(EnterViewport(data)) << c.m_name;
            EXPECT_FALSE(OutlinerCanDrop(data, 0)) << c.m_name;
        }
        // A file dragged from the desktop carries a URL but no entries.
        QMimeData fromDesktop;
        // The URL names a prefab the browser knows, yet it is refused, because only the browser's
        // own payload counts.
        fromDesktop.setUrls({ QUrl::fromLocalFile(QString::fromStdString(PathOf(m_rock))) });
        EXPECT_FALSE(m_handler->CanDragAndDropData(&fromDesktop));
        EXPECT_FALSE(m_handler->CanDragAndDropData(nullptr));
    }

    TEST_F(PrefabFileDropTest, ViewportTakesPrefabDragsAsCopiesUnlessClaimedOrTheGameRuns)
    {
        // The same two payloads serve enter and move, since a drag has to get the same answer at
        // both stages.
        const auto prefab = Drag({ m_rock });
        const auto texture = Drag({ m_moss });
        EXPECT_TRUE(EnterViewport(*prefab));
        EXPECT_TRUE(MoveInViewport(*prefab));
        EXPECT_FALSE(EnterViewport(*texture));
        EXPECT_FALSE(MoveInViewport(*texture));

        // A handler before this one took the drag: its drop action stays.
        QDragEnterEvent claimed(QPoint(), Qt::CopyAction | Qt::MoveAction, prefab.get(), Qt::LeftButton, Qt::NoModifier);
        claimed.setDropAction(Qt::MoveAction);
        // Accepted by hand, as if an earlier handler had taken it. The handler is then called
        // directly, because the helper would reset the event to ignored.
        claimed.accept();
        VqToolsFramework::ViewportDragContext context;
        m_handler->DragEnter(&claimed, context);
        // For an unclaimed prefab drag the handler would have switched this to a copy.
        EXPECT_EQ(claimed.dropAction(), Qt::MoveAction);

        // Switched on after the handler was built, so the handler has to ask for the state on each
        // event instead of remembering it.
        m_game.m_running = true;
        EXPECT_FALSE(EnterViewport(*prefab));
        EXPECT_FALSE(MoveInViewport(*prefab));
        EXPECT_FALSE(OutlinerCanDrop(*prefab, 0));
        EXPECT_FALSE(OutlinerDrop(*prefab, 0));
        EXPECT_FALSE(DropOnViewport(*prefab, VQ::Vector3(1.0f, 2.0f, 3.0f)));
        // An empty log also rules out an undo batch that was opened and closed with nothing in it.
        EXPECT_TRUE(m_tools.m_log.empty()) << ::testing::PrintToString(m_tools.m_log);
    }

    TEST_F(PrefabFileDropTest, ThreePrefabsDroppedOnTheViewportLandAtTheHitInOneUndoStep)
    {
        // The containers get 901, 902 and 903 in drag order. Only the last comes from dragging a
        // scene, so only 903 is detached.
        const auto data = Drag({ m_rock, m_treePrefab, m_house });
        EXPECT_TRUE(DropOnViewport(*data, VQ::Vector3(1.0f, 2.0f, 3.0f)));
        // A single begin and end enclose all the work, the detach included, so one undo takes back
        // the whole drop.
        const Paths expected = {
            "begin Instantiate Prefab",
            "instantiate " + PathOf(m_rock) + " under " + std::to_string(VQ::u64(VQ::EntityId())) + " at 1,2,3",
            "instantiate " + PathOf(m_treePrefab) + " under " + std::to_string(VQ::u64(VQ::EntityId())) + " at 1,2,3",
            "instantiate " + PathOf(m_houseProcedural) + " under " + std::to_string(VQ::u64(VQ::EntityId())) + " at 1,2,3",
            "detach 903",
            "end",
        };
        EXPECT_EQ(m_tools.m_log, expected);
        EXPECT_TRUE(m_boxes.empty());
    }

    TEST_F(PrefabFileDropTest, AProceduralPrefabDraggedAsItsSceneAndAsItselfLandsOnceDetachedOnce)
    {
        // Two rows, one procedural prefab. The scene row makes it one to detach, and the product
        // row must not add a second instance.
        const auto data = Drag({ m_house, m_houseProcedural });
        EXPECT_TRUE(DropOnViewport(*data, VQ::Vector3(1.0f, 2.0f, 3.0f)));
        EXPECT_TRUE(OutlinerDrop(*data, 42));
        const std::string root = std::to_string(VQ::u64(VQ::EntityId()));
        // The viewport drop creates 901 inside a batch at the hit position. The outliner drop
        // creates 902 under entity 42 at the origin, with no batch around it.
        const Paths expected = {
            "begin Instantiate Prefab",
            "instantiate " + PathOf(m_houseProcedural) + " under " + root + " at 1,2,3",
            "detach 901",
            "end",
            "instantiate " + PathOf(m_houseProcedural) + " under 42 at 0,0,0",
            "detach 902",
        };
        EXPECT_EQ(m_tools.m_log, expected);
        EXPECT_TRUE(m_boxes.empty());
    }

    TEST_F(PrefabFileDropTest, ViewportDropsItCannotTakeChangeNothing)
    {
        const auto prefab = Drag({ m_rock });
        // A valid prefab payload in the wrong kind of context: the refusal can only be due to the
        // context.
        VqToolsFramework::EntityOutlinerDragAndDropContext notTheViewport;
        notTheViewport.m_dataBeingDropped = prefab.get();
        EXPECT_FALSE(DropOnViewport(*prefab, VQ::Vector3(), &notTheViewport));
        // The temporary payload lives until the end of the full expression, so it outlasts the
        // drop call that reads it.
        EXPECT_FALSE(DropOnViewport(*Drag({ m_moss, m_rock->GetParent() }), VQ::Vector3()));

        QDropEvent claimed(QPointF(), Qt::CopyAction, prefab.get(), Qt::LeftButton, Qt::NoModifier);
        // An accepted event marks a drop that another handler has already carried out. Taking it
        // again would instantiate the prefab twice.
        claimed.accept();
        VqToolsFramework::ViewportDragContext context;
        m_handler->Drop(&claimed, context);
        EXPECT_TRUE(m_tools.m_log.empty()) << ::testing::PrintToString(m_tools.m_log);
    }

    TEST_F(PrefabFileDropTest, FailedInstantiationsAndDetachesAreShownAndTheRestStillDropped)
    {
        m_prefabs.m_failing = { PathOf(m_rock) };
        m_prefabs.m_failDetach = true;
        // Two boxes are expected, one after the other. The second answer is queued from the
        // callback of the first.
        AnswerMessageBox(QMessageBox::Ok, [this]() { AnswerMessageBox(QMessageBox::Ok); });
        // The drop still counts as taken although the first prefab fails, since the remaining ones
        // are instantiated.
        EXPECT_TRUE(DropOnViewport(*Drag({ m_rock, m_house, m_treePrefab }), VQ::Vector3()));
        const Paths boxes = {
            "Prefab Instantiation Error | Broken " + PathOf(m_rock),
            "Prefab was instantiated but could not detach: | Locked.",
        };
        EXPECT_EQ(m_boxes, boxes);
        const std::string origin = " under " + std::to_string(VQ::u64(VQ::EntityId())) + " at 0,0,0";
        // The rock fails and gets no container, so the scene's prefab becomes 901. Its detach is
        // refused, yet the tree is still instantiated and the batch is still closed.
        const Paths expected = {
            "begin Instantiate Prefab",
            "instantiate " + PathOf(m_rock) + origin,
            "instantiate " + PathOf(m_houseProcedural) + origin,
            "detach 901",
            "instantiate " + PathOf(m_treePrefab) + origin,
            "end",
        };
        EXPECT_EQ(m_tools.m_log, expected);
    }

    TEST_F(PrefabFileDropTest, OutlinerDropsGoUnderTheRowAtTheOriginOrAtTheHostsFallbackPosition)
    {
        // Dropped on a row, the rock becomes 901 and the scene's prefab 902, which is the one
        // detached. Both land at the origin, here under entity 42.
        const auto data = Drag({ m_rock, m_house });
        EXPECT_TRUE(OutlinerCanDrop(*data, 42));
        EXPECT_TRUE(OutlinerCanDrop(*data, 0));
        EXPECT_FALSE(OutlinerCanDrop(*Drag({ m_moss }), 42));
        EXPECT_TRUE(m_tools.m_log.empty()) << "asking instantiates nothing";

        EXPECT_TRUE(OutlinerDrop(*data, 42));
        // With no row under the cursor there is no parent, so the position comes from
        // FallbackHost: 5,6,7.
        EXPECT_TRUE(OutlinerDrop(*Drag({ m_treePrefab }), 0));
        const std::string root = std::to_string(VQ::u64(VQ::EntityId()));
        // No undo batch of the handler's own: each instantiation records its own step.
        const Paths expected = {
            "instantiate " + PathOf(m_rock) + " under 42 at 0,0,0",
            "instantiate " + PathOf(m_houseProcedural) + " under 42 at 0,0,0",
            "detach 902",
            "instantiate " + PathOf(m_treePrefab) + " under " + root + " at 5,6,7",
        };
        EXPECT_EQ(m_tools.m_log, expected);
    }

    TEST_F(PrefabFileDropTest, OutlinerDropsClaimedBeforeOrFromOtherViewsAreLeftAlone)
    {
        const auto data = Drag({ m_rock });
        // The last argument presets the flag as an earlier handler would. Being asked must not
        // clear it.
        EXPECT_TRUE(OutlinerCanDrop(*data, 0, true)) << "the flag stays set";

        // A drop already claimed must not be carried out a second time. The empty log at the end
        // shows that it was not.
        bool accepted = true;
        VqToolsFramework::EntityOutlinerDragAndDropContext outliner;
        outliner.m_dataBeingDropped = data.get();
        m_handler->DoDropItemView(accepted, outliner);
        // A context of the base type stands for any other item view. The flag starts as false and
        // has to stay so for both the query and the drop.
        VqQtComponents::DragAndDropContextBase otherView;
        accepted = false;
        m_handler->CanDropItemView(accepted, otherView);
        EXPECT_FALSE(accepted);
        m_handler->DoDropItemView(accepted, otherView);
        EXPECT_FALSE(accepted);
        EXPECT_TRUE(m_tools.m_log.empty()) << ::testing::PrintToString(m_tools.m_log);
    }

    //! Runs before the save handler at the same ids, as a handler of default priority would not.
    class LaterHandler
        : public VqQtComponents::DragAndDropEventsBus::Handler
        , public VqQtComponents::DragAndDropItemViewEventsBus::Handler
    {
    public:
        LaterHandler()
        {
            // Both bases have a BusConnect, so each call has to name its bus. The ids are the ones
            // the save handler listens at.
            VqQtComponents::DragAndDropEventsBus::Handler::BusConnect(VqToolsFramework::EditorViewportDragContextId);
            VqQtComponents::DragAndDropItemViewEventsBus::Handler::BusConnect(VqToolsFramework::EntityOutlinerContextId);
        }
        ~LaterHandler() override
        {
            VqQtComponents::DragAndDropEventsBus::Handler::BusDisconnect();
            VqQtComponents::DragAndDropItemViewEventsBus::Handler::BusDisconnect();
        }
        // Notes the accepted state as it is when the event gets here and changes nothing. True
        // means that the save handler had already been called and had accepted.
        void DragEnter(QDragEnterEvent* event, VqQtComponents::DragAndDropContextBase&) override { m_sawAccepted.push_back(event->isAccepted()); }
        void CanDropItemView(bool& accepted, VqQtComponents::DragAndDropContextBase&) override { m_sawAccepted.push_back(accepted); }
        std::vector<bool> m_sawAccepted;
    };

    TEST_F(PrefabFileDropTest, TheHandlerListensAtTheViewportAndOutlinerIdsAheadOfDefaultHandlers)
    {
        // Ties the id constant to the checksum of the name, whose length is 14. If the two drifted
        // apart, events sent to the id made from the name would no longer reach the handler.
        EXPECT_EQ(VQ::u32(VQ::Crc32("EditorViewport", 14, true)), VqToolsFramework::EditorViewportDragContextId);
        EXPECT_EQ(m_handler->GetDragAndDropEventsPriority(), 10);
        EXPECT_EQ(m_handler->GetDragAndDropItemViewEventsPriority(), 10);
        LaterHandler later;
        const auto data = Drag({ m_rock });
        EXPECT_TRUE(EnterViewport(*data));
        EXPECT_TRUE(OutlinerCanDrop(*data, 0));
        // One entry for the viewport's enter and one for the outliner's query. Both were accepted
        // before they arrived here, which shows the effect of the priority 10.
        EXPECT_EQ(later.m_sawAccepted, (std::vector<bool>{ true, true }));

        // With the save handler gone, the same two events arrive unaccepted. The earlier
        // acceptance therefore came from it and not from the helpers.
        m_handler.reset();
        later.m_sawAccepted.clear();
        EXPECT_FALSE(EnterViewport(*data)) << "a destroyed handler no longer listens";
        EXPECT_FALSE(OutlinerCanDrop(*data, 0));
        EXPECT_EQ(later.m_sawAccepted, (std::vector<bool>{ false, false }));
    }
} // namespace PrefabFileDropTests
