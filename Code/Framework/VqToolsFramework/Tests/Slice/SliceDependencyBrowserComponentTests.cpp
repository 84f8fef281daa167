/*
 * Runs a SliceDependencyBrowserComponent against an asset database file written by the test and
 * checks the graph of slices it hands back. The fixture collects source and dependency rows, Open
 * closes the file, activates the component and announces the database, and Ask then fetches the
 * node of one slice over the request bus. The component keeps its last graph between requests, so
 * some tests change the database afterwards to tell a reused graph from a rebuilt one. Two
 * listener types record the notifications sent when a slice joining the catalog causes a rebuild.
 */
#include <VqToolsFramework/Slice/SliceDependencyBrowserComponent.h>

#include <AssetDatabase/AssetDatabaseFixture.h>
#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>
#include <Tests/Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using NodePtr = std::shared_ptr<SliceRelationshipNode>;

    std::string B(const VQ::Uuid& uuid) { return VqTest::AssetDatabaseFile::Blob(uuid); }
    // Name-based uuids are deterministic: the same name gives the same guid each time, so a test
    // can name a source's guid without reading it back from the database.
    VQ::Uuid Guid(const std::string& name) { return VQ::Uuid::CreateName(name); }

    // Sorted, so a comparison does not depend on the order in which the set holds its nodes;
    // expected lists must be sorted too.
    std::vector<std::string> Paths(const SliceRelationshipNodeSet& nodes)
    {
        std::vector<std::string> paths;
        for (const NodePtr& node : nodes)
        {
            paths.emplace_back(node->GetSliceRelativePath().c_str());
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Compares the path exactly, case included. The result points at the set's own element and
    // lives no longer than the set, so callers copy or compare the NodePtr within the same
    // expression. Null when no node has the path.
    const NodePtr* Find(const SliceRelationshipNodeSet& nodes, const std::string& path)
    {
        for (const NodePtr& node : nodes)
        {
            if (path == node->GetSliceRelativePath().c_str())
            {
                return &node;
            }
        }
        return nullptr;
    }

    //! Records each rebuilt graph's centre.
    struct ModelListener : SliceDependencyBrowserNotificationBus::Handler
    {
        ModelListener() { BusConnect(); }
        ~ModelListener() override { BusDisconnect(); }
        void OnSliceRelationshipModelUpdated(const NodePtr& node) override { m_updates.push_back(node); }
        std::vector<NodePtr> m_updates;
    };

    // Sources in scan folder /proj; each dependency row says that its source depends on a path or guid.
    class SliceDependencyBrowserTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_file.Create();
            m_file.Execute("INSERT INTO ScanFolders VALUES(1, '/proj', 'Project', 'proj', 1);");
        }
        void TearDown() override
        {
            // Also runs after tests that do not call Open, so Deactivate has to cope with a
            // component that was not activated.
            m_component.Deactivate();
        }

        void Source(int id, const std::string& name)
        {
            // The guid is derived from the name, which lets a test refer to a source by name
            // alone. The name is not escaped, so it must not contain a single quote.
            m_file.Execute("INSERT INTO Sources VALUES(" + std::to_string(id) + ", 1, '" + name + "', " + B(Guid(name)) + ", '');");
        }
        //! The depending source names its dependency by path (or by guid when asked).
        void DependsOn(const std::string& depending, const std::string& dependedOn, bool byGuid = false, int type = 1)
        {
            // Both forms go as text into the one DependsOnSource column, and nothing here requires
            // the target to have a Sources row.
            const std::string target = byGuid ? Guid(dependedOn).ToString<std::string>() : dependedOn;
            m_file.Execute("INSERT INTO SourceDependency(BuilderGuid, SourceGuid, DependsOnSource, TypeOfDependency, FromAssetId, SubIds) "
                           "VALUES(" + B(Guid("builder")) + ", " + B(Guid(depending)) + ", '" + target + "', " + std::to_string(type) + ", 0, '');");
        }
        // Closes the test's own connection before the component starts to read; a test that writes
        // later closes it again. The broadcast comes after Activate because a bus event reaches
        // just the handlers connected at that moment.
        void Open()
        {
            m_file.Close();
            m_component.Activate();
            AssetBrowser::AssetDatabaseLocationNotificationBus::Broadcast(
                &AssetBrowser::AssetDatabaseLocationNotifications::OnDatabaseInitialized);
        }
        static NodePtr Ask(const std::string& path)
        {
            NodePtr node;
            SliceDependencyBrowserRequestBus::BroadcastResult(
                node, &SliceDependencyBrowserRequests::GetRelationshipsForSlicePath, VQStd::string(path.c_str()));
            return node;
        }

        VqTest::AssetDatabaseFile m_file;
        SliceDependencyBrowserComponent m_component;
    };

    // The edges are a to b, a to c, b to d and c to d. Asking for b must also bring in c, which is
    // neither above nor below b: it is reached as a dependency of a and again as a dependent of d.
    TEST_F(SliceDependencyBrowserTest, ADiamondGivesFourNodesWithBothDirectionsLinked)
    {
        Source(1, "a.slice");
        Source(2, "b.slice");
        Source(3, "c.slice");
        Source(4, "d.slice");
        DependsOn("a.slice", "b.slice");
        DependsOn("a.slice", "c.slice", true);
        DependsOn("b.slice", "d.slice");
        DependsOn("c.slice", "d.slice", false, 2);
        Open();

        const NodePtr b = Ask("b.slice");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Paths(b->GetDependents()), std::vector<std::string>({ "a.slice" }));
        EXPECT_EQ(Paths(b->GetDependencies()), std::vector<std::string>({ "d.slice" }));
        const NodePtr a = *Find(b->GetDependents(), "a.slice");
        EXPECT_EQ(Paths(a->GetDependencies()), std::vector<std::string>({ "b.slice", "c.slice" })) << "guid records are named by their source";
        const NodePtr d = *Find(b->GetDependencies(), "d.slice");
        EXPECT_EQ(Paths(d->GetDependents()), std::vector<std::string>({ "b.slice", "c.slice" }));
        EXPECT_TRUE(d->GetDependencies().empty());
        EXPECT_EQ(*Find(d->GetDependents(), "b.slice"), b) << "one node per slice";
        const NodePtr c = *Find(a->GetDependencies(), "c.slice");
        EXPECT_EQ(*Find(d->GetDependents(), "c.slice"), c);
    }

    // Each slice is both above and below the other, so an expansion that did not remember the
    // slices it had visited would run in circles.
    TEST_F(SliceDependencyBrowserTest, SlicesThatDependOnEachOtherAreExpandedOnce)
    {
        Source(1, "x.slice");
        Source(2, "y.slice");
        DependsOn("x.slice", "y.slice");
        DependsOn("y.slice", "x.slice");
        Open();
        const NodePtr x = Ask("x.slice");
        ASSERT_EQ(x->GetDependencies().size(), 1u);
        ASSERT_EQ(x->GetDependents().size(), 1u);
        const NodePtr y = *x->GetDependencies().begin();
        EXPECT_EQ(*x->GetDependents().begin(), y);
        EXPECT_EQ(*y->GetDependencies().begin(), x);
        EXPECT_EQ(*y->GetDependents().begin(), x);
    }

    // A slice's path matches without the case of A to Z under any process locale, also one whose tolower keeps 'I' (a
    // host that adopted a Turkish user's locale).
    TEST(SliceRelationshipNode, PathsMatchWithoutCaseOfAToZWhateverTheProcessLocale)
    {
        const VqTest::ScopedTurkishLocale turkish;
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        const SliceRelationshipNode node("props/icon.slice");
        EXPECT_TRUE(node.HasPath("PROPS/Icon.SLICE"));
        EXPECT_FALSE(node.HasPath("props/icons.slice"));
    }

    TEST_F(SliceDependencyBrowserTest, SlicesWhosePathsShareAChecksumStayTwoSlices)
    {
        // Two paths with the same CRC-32 (0x3AE0D5EA): the checksum finds a slice, the path tells which.
        const std::string first = "guszrictzu.slice";
        const std::string second = "kpgfslzdni.slice";
        // The rest of the test means something only while the two checksums are equal, so a
        // changed hash stops it here.
        ASSERT_EQ(SliceRelationshipNode::PathCrc(first.c_str()), SliceRelationshipNode::PathCrc(second.c_str()));
        Source(1, first);
        Source(2, second);
        Source(3, "other.slice");
        // The dependency runs between the two colliding paths. If the checksum alone identified a
        // node, second would be taken for first and the edge would lead from the root to itself.
        DependsOn(first, second);
        DependsOn(first, "other.slice");
        Open();
        const NodePtr root = Ask(first);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(Paths(root->GetDependencies()), (std::vector<std::string>{ second, "other.slice" }));
        EXPECT_TRUE(root->GetDependents().empty()) << "the slice does not depend on itself";
        const NodePtr asked = Ask(second);
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->GetSliceRelativePath().c_str(), second);
        EXPECT_EQ(Paths(asked->GetDependents()), std::vector<std::string>{ first });
    }

    TEST_F(SliceDependencyBrowserTest, OnlyRecordsEndingExactlyInTheSliceExtensionCount)
    {
        Source(1, "level.slice");
        // rock.SLICE fails because the extension is compared with its case, unlike whole paths;
        // rock.slice.bak has it in the middle; a.sl has four characters, fewer than the six of
        // .slice. tree.slice is kept although it has no Sources row.
        for (const char* name : { "rock.SLICE", "rock.slice.bak", "a.sl", "tree.slice" })
        {
            DependsOn("level.slice", name);
        }
        Open();
        EXPECT_EQ(Paths(Ask("level.slice")->GetDependencies()), std::vector<std::string>({ "tree.slice" }));
    }

    TEST_F(SliceDependencyBrowserTest, CaseVariantsShareTheNodeMadeFirstAndTheLastGraphIsReused)
    {
        Source(1, "Props/Barrel.slice");
        Source(2, "props/crate.slice");
        DependsOn("props/crate.slice", "Props/Barrel.slice");
        Open();
        const NodePtr crate = Ask("props/crate.slice");
        ASSERT_EQ(crate->GetDependencies().size(), 1u);
        const NodePtr barrel = *crate->GetDependencies().begin();
        // The node was made with the spelling Props/Barrel.slice, yet its checksum equals that of
        // the lower-case path, so the checksum ignores case too.
        EXPECT_EQ(barrel->GetRelativePathCrc(), SliceRelationshipNode::PathCrc("props/barrel.slice"));
        EXPECT_EQ(Paths(barrel->GetDependents()), std::vector<std::string>({ "props/crate.slice" }));

        // With the dependency rows gone, a fresh read would give nodes without relations, which
        // makes reuse of the old graph visible.
        m_file.Execute("DELETE FROM SourceDependency;");
        m_file.Close();
        // The barrel was not the centre of that graph; being part of it is enough. The node keeps
        // its own spelling, not the request's.
        EXPECT_EQ(Ask("PROPS/BARREL.SLICE"), barrel) << "a slice of the last graph is answered without the database";
        EXPECT_EQ(std::string(barrel->GetSliceRelativePath().c_str()), "Props/Barrel.slice");
        EXPECT_EQ(Ask("props/crate.slice"), crate);

        SliceDependencyBrowserRequestBus::Broadcast(&SliceDependencyBrowserRequests::ClearRelationships);
        const NodePtr rebuilt = Ask("props/crate.slice");
        EXPECT_NE(rebuilt, crate);
        EXPECT_TRUE(rebuilt->GetDependencies().empty());
        EXPECT_EQ(crate->GetDependencies().size(), 1u) << "a node the caller holds keeps its relations";
    }

    TEST_F(SliceDependencyBrowserTest, UnknownSlicesAndAssetsGiveALoneNode)
    {
        Open();
        const NodePtr lone = Ask("nowhere.slice");
        EXPECT_TRUE(lone->GetDependencies().empty());
        EXPECT_TRUE(lone->GetDependents().empty());
        NodePtr empty;
        SliceDependencyBrowserRequestBus::BroadcastResult(
            empty, &SliceDependencyBrowserRequests::GetRelationshipsForSliceAsset, VQ::Data::AssetId(Guid("missing"), 0));
        ASSERT_NE(empty, nullptr);
        // A guid that belongs to no source has no name to look up, so the node comes back with an
        // empty path and a checksum of zero.
        EXPECT_EQ(empty->GetSliceRelativePath(), "");
        EXPECT_EQ(empty->GetRelativePathCrc(), VQ::Crc32(0u));
    }

    TEST_F(SliceDependencyBrowserTest, AnAssetIdIsAskedForThroughItsSourceName)
    {
        Source(1, "house.slice");
        Source(2, "door.slice");
        DependsOn("house.slice", "door.slice");
        Open();
        NodePtr door;
        // The guid part leads to the source name door.slice. The sub id 7 matches nothing written
        // by the test and does not hinder the lookup.
        SliceDependencyBrowserRequestBus::BroadcastResult(
            door, &SliceDependencyBrowserRequests::GetRelationshipsForSliceAsset, VQ::Data::AssetId(Guid("door.slice"), 7));
        EXPECT_EQ(std::string(door->GetSliceRelativePath().c_str()), "door.slice");
        EXPECT_EQ(Paths(door->GetDependents()), std::vector<std::string>({ "house.slice" }));
    }

    TEST_F(SliceDependencyBrowserTest, ASliceJoiningTheCatalogRebuildsTheCurrentGraph)
    {
        Source(1, "house.slice");
        Source(2, "door.slice");
        Source(3, "paint.png");
        Open();
        ModelListener listener;
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, VQ::Data::AssetId(Guid("door.slice"), 0));
        EXPECT_TRUE(listener.m_updates.empty()) << "no graph yet";

        const NodePtr house = Ask("house.slice");
        // Written after the house's graph was built, so that graph lacks the door and just a
        // rebuild can show this edge.
        DependsOn("house.slice", "door.slice");
        m_file.Close();
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, VQ::Data::AssetId(Guid("paint.png"), 0));
        EXPECT_TRUE(listener.m_updates.empty());

        // The added slice is not part of the current graph and still triggers a rebuild, which is
        // centred on the house again, not on the door.
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, VQ::Data::AssetId(Guid("door.slice"), 0));
        ASSERT_EQ(listener.m_updates.size(), 1u);
        EXPECT_NE(listener.m_updates[0], house);
        EXPECT_EQ(std::string(listener.m_updates[0]->GetSliceRelativePath().c_str()), "house.slice");
        EXPECT_EQ(Paths(listener.m_updates[0]->GetDependencies()), std::vector<std::string>({ "door.slice" }));
        EXPECT_EQ(Ask("house.slice"), listener.m_updates[0]);
    }

    TEST_F(SliceDependencyBrowserTest, AnOverlongAbsolutePathIsReportedAndFindsNoDependents)
    {
        const std::string longName(1100, 'n');
        Source(1, longName + ".slice");
        Source(2, "user.slice");
        // The record names its target by absolute path, so user.slice could be found as a
        // dependent just through the joined absolute path, and that one is too long.
        DependsOn("user.slice", "/proj/" + longName + ".slice");
        Open();
        VqTest::RecordingTrace trace;
        const NodePtr node = Ask(longName + ".slice");
        EXPECT_TRUE(node->GetDependents().empty());
        ASSERT_FALSE(trace.Asserts().empty());
        // The 6 characters of /proj/ plus 1100 plus the 6 of .slice make 1112.
        EXPECT_EQ(trace.Asserts()[0], "New string size of 1112 cannot fit in a fixed_string of size 1024");
    }

    // The two slices refer to each other, so plain shared pointers between nodes would keep both
    // alive for ever. The weak pointers watch the nodes without holding them.
    TEST_F(SliceDependencyBrowserTest, AReleasedGraphNobodyHoldsIsFreed)
    {
        Source(1, "x.slice");
        Source(2, "y.slice");
        DependsOn("x.slice", "y.slice");
        DependsOn("y.slice", "x.slice");
        Open();
        // The temporary NodePtr from Ask ends with this statement, so from here on just the
        // component keeps the graph alive.
        std::weak_ptr<SliceRelationshipNode> x = Ask("x.slice");
        std::weak_ptr<SliceRelationshipNode> y = *x.lock()->GetDependencies().begin();
        SliceDependencyBrowserRequestBus::Broadcast(&SliceDependencyBrowserRequests::ClearRelationships);
        EXPECT_TRUE(x.expired());
        EXPECT_TRUE(y.expired());

        NodePtr held = Ask("x.slice");
        std::weak_ptr<SliceRelationshipNode> heldPeer = *held->GetDependencies().begin();
        Ask("nowhere.slice");
        EXPECT_FALSE(heldPeer.expired()) << "the held node keeps its relations";
        held.reset();
        // Dropping the last outside pointer is followed by one more clear before the peer is
        // expected to be gone.
        SliceDependencyBrowserRequestBus::Broadcast(&SliceDependencyBrowserRequests::ClearRelationships);
        EXPECT_TRUE(heldPeer.expired());
    }

    //! A listener of rebuilt graphs that notes the graph it is told about, then runs its callback.
    struct CallingListener : SliceDependencyBrowserNotificationBus::Handler
    {
        CallingListener(std::function<void()> callback, std::vector<std::string>& told)
            : m_callback(std::move(callback))
            , m_told(told)
        {
            // Connects last, when the callback and the list are in place, since a notification may
            // arrive as soon as it is connected.
            BusConnect();
        }
        ~CallingListener() override { BusDisconnect(); }
        void OnSliceRelationshipModelUpdated(const NodePtr& node) override
        {
            // Noted before the callback runs, because the callback may destroy the browser or
            // change its graph.
            m_told.push_back(node ? node->GetSliceRelativePath().c_str() : "<none>");
            m_callback();
        }
        std::function<void()> m_callback;
        std::vector<std::string>& m_told;
    };

    //! The notification of a rebuilt graph runs outside code, which may ask for another graph, clear the graph or
    //! let the browser go; every listener is still told about the graph that was rebuilt.
    TEST_F(SliceDependencyBrowserTest, WhatAListenerDoesWhenAGraphIsRebuiltLeavesTheBrowserWorking)
    {
        Source(1, "house.slice");
        Source(2, "door.slice");
        DependsOn("house.slice", "door.slice");
        // Open is not used: the fixture's component stays inactive and the matrix makes its own,
        // so that two browsers do not answer the same request.
        m_file.Close();
        std::vector<std::string> told;
        const auto addDoor = []
        {
            VqFramework::AssetCatalogEventBus::Broadcast(
                &VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, VQ::Data::AssetId(Guid("door.slice"), 0));
        };

        VqTest::CallbackCalls<SliceDependencyBrowserComponent> calls;
        calls.make = []
        {
            auto component = std::make_unique<SliceDependencyBrowserComponent>();
            component->Activate();
            AssetBrowser::AssetDatabaseLocationNotificationBus::Broadcast(
                &AssetBrowser::AssetDatabaseLocationNotifications::OnDatabaseInitialized);
            return component;
        };
        // The returned shared pointer owns the listener although its type is void, because the
        // cast shares the original control block; releasing it disconnects the listener.
        calls.subscribe = [&told](SliceDependencyBrowserComponent&, std::function<void()> callback)
        { return std::static_pointer_cast<void>(std::make_shared<CallingListener>(std::move(callback), told)); };
        // A slice joining the catalog rebuilds the graph shown; the house's graph is shown first.
        calls.trigger = [addDoor](SliceDependencyBrowserComponent&)
        {
            // Needed first, since a slice joining the catalog is ignored while there is no current
            // graph.
            Ask("house.slice");
            addDoor();
        };
        calls.ask = [](SliceDependencyBrowserComponent&) { Ask("door.slice"); };
        calls.clear = [](SliceDependencyBrowserComponent&)
        { SliceDependencyBrowserRequestBus::Broadcast(&SliceDependencyBrowserRequests::ClearRelationships); };
        VqTest::RunCallbackMatrix(calls);

        // Told about a graph is told about the house's, whatever the listener before it did.
        for (const std::string& graph : told)
        {
            EXPECT_EQ(graph, "house.slice");
        }
    }

    TEST_F(SliceDependencyBrowserTest, TheComponentProvidesItsServiceOnce)
    {
        VQ::ComponentDescriptor::DependencyArrayType provided, incompatible;
        SliceDependencyBrowserComponent::GetProvidedServices(provided);
        SliceDependencyBrowserComponent::GetIncompatibleServices(incompatible);
        ASSERT_EQ(provided.size(), 1u);
        EXPECT_EQ(provided[0], VQ::Crc32("slicedependencybrowserservice"));
        EXPECT_EQ(incompatible, provided);
    }
} // namespace
