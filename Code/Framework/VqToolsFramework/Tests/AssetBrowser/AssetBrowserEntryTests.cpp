/*
 * Exercises the entry tree itself: paths and columns, adding and removing, sorting, visiting, and
 * the lookups by id. Changes are made through the root of the fixture's world, and a recorder logs
 * the begin and end announcements that a model would receive, so the tests can compare their exact
 * order. Several tests change the tree from inside an announcement or a visit; every begun row
 * must then be closed before the requested removal runs, and entries that are gone must not be
 * touched. Lookups by id go through the single EntryCache, which exists while the fixture's world
 * does.
 */
#include "EntryTreeTestWorld.h"

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using SortMode = AssetBrowserEntry::AssetEntrySortMode;

    // Returns a std::string so that EXPECT_EQ against a literal compares characters; two char
    // pointers would be compared by address.
    std::string Text(const VQ::IO::Path& path) { return path.c_str(); }

    class AssetBrowserEntryTest : public VqTest::EditorTest
    {
    protected:
        //! /project/assets (scan folder 1) with a/b/mesh.fbx and a/tex.png.
        void BuildProject()
        {
            // The scan folder comes first because the files name it by its id. Adding the files
            // also creates the folders a and b on the way.
            m_world.ScanFolder(1, "/project/assets");
            m_world.File(10, 1, "a/b/mesh.fbx");
            m_world.File(11, 1, "a/tex.png");
        }
        // Walks the whole tree and keeps the last match, so a name should be unique in the tree
        // under test. Returns null when nothing matches.
        const AssetBrowserEntry* Find(const char* name)
        {
            const AssetBrowserEntry* found = nullptr;
            m_world.m_root->VisitDown([&](const AssetBrowserEntry* entry) {
                if (entry->GetName() == name)
                {
                    found = entry;
                }
                // True means that the children are visited too; false would cut the search off
                // below this entry.
                return true;
            });
            return found;
        }

        VqTest::EntryTreeWorld m_world;
    };

    TEST_F(AssetBrowserEntryTest, FolderChildrenGetTheirPathsFromTheScanFolder)
    {
        BuildProject();
        const AssetBrowserEntry* mesh = Find("mesh.fbx");
        ASSERT_TRUE(mesh);
        EXPECT_EQ(Text(mesh->GetFullPath()), "/project/assets/a/b/mesh.fbx");
        EXPECT_EQ(Text(mesh->GetRelativePath()), "a/b/mesh.fbx");
        // The display path leaves out the file name, unlike the relative path.
        EXPECT_EQ(mesh->GetDisplayPath(), "a/b");
        EXPECT_EQ(mesh->GetEntryTypeAsString(), "FBX");
        EXPECT_EQ(mesh->data(static_cast<int>(AssetBrowserEntry::Column::Name)).toString(), "mesh.fbx");
        EXPECT_EQ(mesh->data(static_cast<int>(AssetBrowserEntry::Column::ScanFolderID)).toLongLong(), 1);
        // BuildProject adds files only. No source was added for this one, so it has no id to show.
        EXPECT_FALSE(mesh->data(static_cast<int>(AssetBrowserEntry::Column::Guid)).isValid());

        // The scan folder's entry is named after the last part of its path, and it alone counts as
        // a scan folder; the folder a below it does not.
        const auto* assets = VQ::RttiCast<const FolderAssetBrowserEntry>(Find("assets"));
        ASSERT_TRUE(assets);
        EXPECT_TRUE(assets->IsScanFolder());
        EXPECT_FALSE(VQ::RttiCast<const FolderAssetBrowserEntry>(Find("a"))->IsScanFolder());
        EXPECT_EQ(Utils::FolderForEntry(mesh), Find("b"));
        EXPECT_EQ(Utils::FolderForEntry(nullptr), nullptr);
    }

    TEST_F(AssetBrowserEntryTest, RemovingAChildAnnouncesItThenItsChildrenLastFirstAndRenumbersSiblings)
    {
        auto* root = m_world.m_root.get();
        // The tree is top with doomed and after, and doomed with g1 and g2.
        FolderAssetBrowserEntry* top = m_world.m_root->CreateFolder("top", root, false);
        FolderAssetBrowserEntry* doomed = m_world.m_root->CreateFolder("doomed", top, false);
        m_world.m_root->CreateFolder("g1", doomed, false);
        m_world.m_root->CreateFolder("g2", doomed, false);
        FolderAssetBrowserEntry* after = m_world.m_root->CreateFolder("after", top, false);
        // With two children the valid rows are 0 and 1; a row on either side gives null.
        EXPECT_EQ(top->GetChild(-1), nullptr);
        EXPECT_EQ(top->GetChild(2), nullptr);
        EXPECT_EQ(after->row(), 1);

        // Created after the folders, so the log holds the removal alone.
        VqTest::ModelRecorder recorder;
        top->RemoveChild(doomed);
        // The entry is announced and detached before its own children go. These leave from the
        // end, g2 at row 1 and then g1 at row 0, so no remaining child changes its row in between.
        EXPECT_EQ(recorder.m_log, (std::vector<std::string>{ "BeginRemove doomed 0", "EndRemove", "Removed doomed 0",
                                                              "BeginRemove g2 1", "EndRemove", "Removed g2 1",
                                                              "BeginRemove g1 0", "EndRemove", "Removed g1 0" }));
        // The sibling behind the removed entry moves up from row 1 to row 0.
        EXPECT_EQ(after->row(), 0);
        EXPECT_EQ(top->GetChild(0), after);

        recorder.m_log.clear();
        top->RemoveChild(top); // not its own child
        top->RemoveChild(nullptr);
        EXPECT_TRUE(recorder.m_log.empty());
    }

    TEST_F(AssetBrowserEntryTest, AnEntryAlreadyInTheTreeIsNotAddedAgain)
    {
        // An entry owned twice would be freed twice; one that holds itself or its ancestor would never be freed.
        auto* root = m_world.m_root.get();
        FolderAssetBrowserEntry* top = root->CreateFolder("top", root, false);
        FolderAssetBrowserEntry* child = root->CreateFolder("child", top, false);
        FolderAssetBrowserEntry* other = root->CreateFolder("other", root, false);
        struct Case { const char* what; AssetBrowserEntry* parent; AssetBrowserEntry* added; };
        // Each case must be refused before anything is announced: the log stays empty, and the
        // counts and parents are those from before the call.
        for (const Case& c : { Case{ "the same parent again", top, child }, Case{ "another parent", other, child },
                               Case{ "itself", child, child }, Case{ "its own ancestor", child, top }, Case{ "nothing", top, nullptr } })
        {
            VqTest::ModelRecorder recorder;
            c.parent->AddChild(c.added);
            EXPECT_TRUE(recorder.m_log.empty()) << c.what;
            EXPECT_EQ(top->GetChildCount(), 1) << c.what;
            EXPECT_EQ(top->GetChild(0), child) << c.what;
            EXPECT_EQ(child->GetParent(), top) << c.what;
            EXPECT_EQ(child->GetChildCount(), 0) << c.what;
            EXPECT_EQ(other->GetChildCount(), 0) << c.what;
            EXPECT_EQ(top->GetParent(), root) << c.what;
        }
        // The root held top and other, so one child is left; child is destroyed together with top,
        // its single owner.
        root->RemoveChild(top);
        EXPECT_EQ(root->GetChildCount(), 1);
    }

    TEST_F(AssetBrowserEntryTest, ARemovalAskedAgainWhileItIsAnnouncedHappensOnce)
    {
        auto* root = m_world.m_root.get();
        FolderAssetBrowserEntry* top = root->CreateFolder("top", root, false);
        FolderAssetBrowserEntry* doomed = root->CreateFolder("doomed", top, false);
        FolderAssetBrowserEntry* after = root->CreateFolder("after", top, false);
        VqTest::ModelRecorder recorder;
        // The handler asks for the same removal from within its own announcement. Unless the
        // second request is ignored, it would announce again and call the handler without end, or
        // take out the sibling that moved into row 0.
        recorder.m_onBeginRemove = [top](AssetBrowserEntry* entry) { top->RemoveChild(entry); };
        top->RemoveChild(doomed);
        EXPECT_EQ(recorder.m_log, (std::vector<std::string>{ "BeginRemove doomed 0", "EndRemove", "Removed doomed 0" }));
        ASSERT_EQ(top->GetChildCount(), 1);
        EXPECT_EQ(top->GetChild(0), after);
        EXPECT_EQ(after->row(), 0);
    }

    TEST_F(AssetBrowserEntryTest, AnAncestorRemovedWhileAChildsRemovalIsAnnouncedGoesOnceThatRemovalIsDone)
    {
        // A handler of the announcement removes the folder above the entry, the one above that, or everything.
        const struct
        {
            // The root holds top and kept. Removing middle leaves both, removing top leaves kept,
            // and removing everything leaves none.
            const char* m_removed;
            int m_rootChildrenLeft;
        } cases[] = { { "middle", 2 }, { "top", 1 }, { "everything", 0 } };
        for (const auto& removal : cases)
        {
            auto* root = m_world.m_root.get();
            FolderAssetBrowserEntry* top = root->CreateFolder("top", root, false);
            FolderAssetBrowserEntry* middle = root->CreateFolder("middle", top, false);
            FolderAssetBrowserEntry* doomed = root->CreateFolder("doomed", middle, false);
            root->CreateFolder("grandchild", doomed, false);
            root->CreateFolder("kept", root, false);
            const std::string removed = removal.m_removed;
            // When everything is removed, top is the entry watched, since it must go as well.
            AssetBrowserEntry* ancestor = removed == "middle" ? static_cast<AssetBrowserEntry*>(middle) : top;
            VqTest::ModelRecorder recorder;
            recorder.m_onBeginRemove = [&](AssetBrowserEntry* entry)
            {
                // The ancestor's own removal is announced too; reacting to it would ask for the
                // same removal again.
                if (entry != doomed)
                {
                    return;
                }
                if (removed == "everything")
                {
                    root->RemoveChildren();
                }
                else
                {
                    ancestor->GetParent()->RemoveChild(ancestor);
                }
            };
            // A QPointer turns null when its object is destroyed, so it shows that the ancestor
            // was really freed and not merely detached.
            const QPointer<AssetBrowserEntry> gone(ancestor);
            // The removal asked for by the handler waits for this one to finish, but it has been
            // carried out by the time the call returns.
            middle->RemoveChild(doomed);
            // The clean-up at the end of the loop announces removals to this recorder as well, and
            // the handler must not act on them.
            recorder.m_onBeginRemove = nullptr;
            EXPECT_TRUE(gone.isNull()) << removed;
            ASSERT_EQ(root->GetChildCount(), removal.m_rootChildrenLeft) << removed;
            if (removal.m_rootChildrenLeft > 0)
            {
                EXPECT_EQ(root->GetChild(root->GetChildCount() - 1)->GetName(), "kept") << removed;
                // The stored row has to match the real position: kept stays at row 1 when only
                // middle goes and moves to row 0 when top does.
                EXPECT_EQ(root->GetChild(root->GetChildCount() - 1)->row(), root->GetChildCount() - 1) << removed;
            }
            // Empties the tree, so the next case can build the same names again and count from
            // zero.
            root->RemoveChildren();
        }
    }

    TEST_F(AssetBrowserEntryTest, AddingAnnouncesBeforeTheChildJoinsAndAfter)
    {
        VqTest::ModelRecorder recorder;
        // The add lines carry the parent's name and its child count, and the last line carries the
        // child's name and row. The count going from 0 to 1 shows that the child joins between the
        // two announcements.
        m_world.m_root->CreateFolder("x", m_world.m_root.get(), false);
        // The root has no name; the child count is read before and after the append.
        EXPECT_EQ(recorder.m_log, (std::vector<std::string>{ "BeginAdd  0", "EndAdd  1", "Added x 0" }));
    }

    TEST(AssetBrowserEntry, ExtensionsNameTheirTypes)
    {
        struct Case { const char* extension; const char* type; };
        // The match is case-sensitive: ".tiff" gives "TIF", while ".TIFF" and ".usda" come back as
        // written, without the dot. An empty extension gives an empty type.
        for (const Case& c : { Case{ ".tiff", "TIF" }, Case{ ".TIFF", "TIFF" }, Case{ ".usda", "usda" }, Case{ ".lua", "Lua Script" },
                               Case{ "", "" }, Case{ ".uicanvas", "UI Canvas" } })
        {
            EXPECT_STREQ(AssetBrowserEntry::ExtensionToType(c.extension).c_str(), c.type) << c.extension;
        }
        // A value outside the enumeration must still give a printable name.
        EXPECT_EQ(AssetBrowserEntry::AssetEntryTypeToString(static_cast<AssetBrowserEntry::AssetEntryType>(7)), "Unknown");
        // Pins this name to its index, since the column names are looked up by position.
        EXPECT_STREQ(AssetBrowserEntry::m_columnNames[13], "Disk Size (KiB)");
    }

    TEST_F(AssetBrowserEntryTest, FoldersSortFirstAndDimensionsWithoutValuesSortLast)
    {
        BuildProject();
        const AssetBrowserEntry* folder = Find("a");
        const AssetBrowserEntry* mesh = Find("mesh.fbx");
        const AssetBrowserEntry* tex = Find("tex.png");
        QCollator collator;
        // Both directions are asked in every mode, because a folder must come before a file
        // whatever the mode compares.
        for (int mode = 0; mode <= 5; ++mode)
        {
            EXPECT_TRUE(folder->lessThan(mesh, static_cast<SortMode>(mode), collator)) << mode;
            EXPECT_FALSE(mesh->lessThan(folder, static_cast<SortMode>(mode), collator)) << mode;
        }
        EXPECT_TRUE(mesh->lessThan(tex, SortMode::Name, collator));
        EXPECT_FALSE(tex->lessThan(mesh, SortMode::Name, collator));
        // Both without dimensions: by display name, reversed.
        EXPECT_TRUE(tex->lessThan(mesh, SortMode::Dimensions, collator));
        // Missing dimensions are NaN, which compares false with every number, so they cannot be
        // ordered by value and need the fallback to the name.
        EXPECT_TRUE(std::isnan(mesh->GetDimension().GetX()));
    }

    TEST_F(AssetBrowserEntryTest, VisitUpStopsBelowTheRoot)
    {
        BuildProject();
        std::vector<std::string> visited;
        auto record = [&](const AssetBrowserEntry* entry) { visited.push_back(entry->GetName().c_str()); return true; };
        // The walk begins with the entry itself and ends at the root's child; the root is left
        // out.
        Find("mesh.fbx")->VisitUp(record);
        EXPECT_EQ(visited.back(), m_world.m_root->GetChild(0)->GetName().c_str());
        EXPECT_EQ(visited.front(), "mesh.fbx");
        visited.clear();
        m_world.m_root->GetChild(0)->VisitUp(record);
        EXPECT_EQ(visited.size(), 1u) << "a top-level folder visits only itself";
        visited.clear();
        // Called on the root itself, the walk therefore has nothing to visit.
        m_world.m_root->VisitUp(record);
        EXPECT_TRUE(visited.empty());

        // A false answer skips the subtree.
        int count = 0;
        // The folder a is still counted, since its answer comes from its own visit; only what lies
        // below it is skipped.
        m_world.m_root->VisitDown([&](const AssetBrowserEntry* entry) { ++count; return entry->GetName() != "a"; });
        int all = 0;
        m_world.m_root->VisitDown([&](const AssetBrowserEntry*) { ++all; return true; });
        EXPECT_EQ(all - count, 3) << "b, mesh.fbx and tex.png are skipped";
    }

    TEST_F(AssetBrowserEntryTest, ThumbnailChangesMarkEntriesDirtyAndProductsTheirSource)
    {
        BuildProject();
        const VQ::Uuid guid = VQ::Uuid::CreateRandom();
        // File 11 is tex.png; once it is a source, the product can be attached below it.
        ASSERT_TRUE(m_world.Source(11, 5, guid));
        ASSERT_TRUE(m_world.Product(guid, 1, "pc/a/tex.png.streamingimage"));
        auto* product = const_cast<ProductAssetBrowserEntry*>(ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(guid, 1)));
        ASSERT_TRUE(product);
        // Building the tree may mark entries as well, so the set is emptied to count only what the
        // signal adds.
        m_world.Cache().m_dirtyThumbnailEntries.clear();
        // Emitted by hand in place of a thumbnail being loaded. It must mark two entries, the
        // product and the source above it.
        emit product->GetThumbnailKey()->ThumbnailUpdated();
        EXPECT_EQ(m_world.Cache().m_dirtyThumbnailEntries.size(), 2u);
        EXPECT_TRUE(m_world.Cache().m_dirtyThumbnailEntries.count(product->GetParent()));
    }

    TEST_F(AssetBrowserEntryTest, FoldersAreFoundByTheirIdUntilDestroyed)
    {
        FolderAssetBrowserEntry* folder = m_world.m_root->CreateFolder("f", m_world.m_root.get(), false);
        // Copied, because the folder is destroyed before the second lookup.
        const VQ::Uuid id = folder->GetFolderUuid();
        EXPECT_FALSE(id.IsNull());
        EXPECT_EQ(FolderAssetBrowserEntry::GetFolderByUuid(id), folder);
        m_world.m_root->RemoveChild(folder);
        // The folder has to leave the lookup when it is destroyed, or this call would return a
        // pointer to freed memory.
        EXPECT_EQ(FolderAssetBrowserEntry::GetFolderByUuid(id), nullptr);
    }

    TEST_F(AssetBrowserEntryTest, ASecondCacheIsAUsageError)
    {
        EntryCache* first = EntryCache::GetInstance();
        // Catches the assert, so that its text can be compared and the test can go on.
        VqTest::RecordingTrace trace;
        EntryCache::CreateInstance();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "You may not Create instance twice." });
        // The refused call must leave the existing cache in place, since the entries of the tree
        // are registered there.
        EXPECT_EQ(EntryCache::GetInstance(), first);
    }

    TEST(EntryCache, DestroyWithoutInstanceIsReported)
    {
        VqTest::RecordingTrace trace;
        // Runs without the fixture, so no cache exists yet and this test makes its own. The single
        // assert expected below also shows that this first create and destroy pair reports
        // nothing.
        EntryCache::CreateInstance();
        EntryCache::DestroyInstance();
        EXPECT_EQ(EntryCache::GetInstance(), nullptr);
        EntryCache::DestroyInstance();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "You can only call DestroyInstance if you have called CreateInstance." });
        // Lookups have to cope with a missing cache and find nothing.
        EXPECT_EQ(SourceAssetBrowserEntry::GetSourceByUuid(VQ::Uuid::CreateRandom()), nullptr) << "no cache, no entry";
    }

    TEST_F(AssetBrowserEntryTest, AVisitorMayRemoveWhatItWalks)
    {
        // In force for the whole test, so that a walk reading an entry already freed does not pass
        // by luck.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_what;
            bool m_down;
            const char* m_removeAt; //!< the entry whose visit removes
            std::function<void(VqTest::EntryTreeWorld&)> m_remove;
            std::vector<std::string> m_visited;
        };
        // These files are tex.png, one.png and two.png, which all come after b in the folder a.
        const auto removeSiblings = [](VqTest::EntryTreeWorld& world)
        {
            for (VQ::s64 file : { 11, 12, 13 })
            {
                world.m_root->RemoveFile(file);
            }
        };
        const auto removeAll = [](VqTest::EntryTreeWorld& world) { world.m_root->RemoveChildren(); };
        // When b removes its later siblings, the walk still goes down to mesh.fbx and then finds
        // nothing more. When the whole tree goes, b is the last one visited. On the way up, a and
        // the scan folder must not be visited, although the walk was bound for them.
        const std::vector<Case> cases = {
            { "down, the later siblings", true, "b", removeSiblings, { "a", "b", "mesh.fbx" } },
            { "down, the whole tree", true, "b", removeAll, { "a", "b" } },
            { "up, the entry and its ancestors", false, "b", removeAll, { "mesh.fbx", "b" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // Clears what the previous case left, so that every case starts from the same tree.
            m_world.m_root->RemoveChildren();
            BuildProject();
            m_world.File(12, 1, "a/one.png");
            m_world.File(13, 1, "a/two.png");
            const AssetBrowserEntry* a = Find("a");
            const AssetBrowserEntry* mesh = Find("mesh.fbx");
            ASSERT_TRUE(a && mesh);
            std::vector<std::string> visited;
            const auto visitor = [&](const AssetBrowserEntry* entry)
            {
                // The name is copied first, because the removal below may destroy this very entry.
                visited.push_back(entry->GetName().c_str());
                if (entry->GetName() == c.m_removeAt)
                {
                    c.m_remove(m_world);
                }
                // The answer is always to go on, so a walk that ends early does so because of the
                // removal.
                return true;
            };
            if (c.m_down)
            {
                a->VisitDown(visitor);
            }
            else
            {
                mesh->VisitUp(visitor);
            }
            EXPECT_EQ(visited, c.m_visited) << "entries removed by the visitor were visited after it";
        }
    }

    TEST_F(AssetBrowserEntryTest, AnEntryGoingKeepsTheSlotsThatNameAnotherEntry)
    {
        // A file deleted and made again has a new record; the old record's removal may come after the new one.
        BuildProject();
        // Same path as file 11 under a new id, so the path's slot now leads to 20 while the old
        // record is still in the tree.
        m_world.File(20, 1, "a/tex.png");
        m_world.Source(20, 7, VQ::Uuid::CreateString("{6A3E1B2C-0D4F-4A5B-8C6D-7E8F90A1B2C3}"));
        EntryCache* cache = EntryCache::GetInstance();
        ASSERT_TRUE(cache);
        // Indexing inserts an empty slot when the id is missing, which the check on the next line
        // would reveal.
        const AssetBrowserEntry* remade = cache->m_fileIdMap[20];
        ASSERT_TRUE(remade);
        // The old record may clear only the slots that still name it: the path now belongs to file
        // 20 and has to stay, while the slot for id 11 goes.
        m_world.m_root->RemoveFile(11);
        const auto byPath = cache->m_pathToFileIdMap.find("/project/assets/a/tex.png");
        ASSERT_NE(byPath, cache->m_pathToFileIdMap.end()) << "the path of the file made again was forgotten with the old record";
        EXPECT_EQ(byPath->second, 20);
        EXPECT_EQ(cache->m_fileIdMap.count(11), 0u);
        ASSERT_EQ(cache->m_fileIdMap.count(20), 1u);
        EXPECT_EQ(cache->m_fileIdMap[20], remade);
        EXPECT_EQ(SourceAssetBrowserEntry::GetSourceByUuid(VQ::Uuid::CreateString("{6A3E1B2C-0D4F-4A5B-8C6D-7E8F90A1B2C3}")), remade);
    }

    TEST_F(AssetBrowserEntryTest, AParentRemovedWhileAnAdditionIsAnnouncedTakesTheNewChildAlong)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        auto* root = m_world.m_root.get();
        FolderAssetBrowserEntry* top = root->CreateFolder("top", root, false);
        VqTest::ModelRecorder recorder;
        // Removes the folder that is about to receive the child, at the moment the new row has
        // been announced.
        recorder.m_onBeginAdd = [root, top](AssetBrowserEntry*) { root->RemoveChild(top); };
        // The child is destroyed along with its parent, so null is returned instead of a pointer
        // to a freed folder.
        EXPECT_EQ(root->CreateFolder("child", top, false), nullptr) << "the folder was to join a parent that is gone";
        EXPECT_EQ(root->GetChildCount(), 0);
        // An end with a count of 0 would mean that the row was closed without the child ever
        // having joined.
        EXPECT_EQ(std::count(recorder.m_log.begin(), recorder.m_log.end(), "EndAdd top 0"), 0) << ::testing::PrintToString(recorder.m_log);
    }

    TEST_F(AssetBrowserEntryTest, ARemovalAskedWhileAnAdditionIsAnnouncedWaitsUntilTheAdditionIsClosed)
    {
        // The model has begun the new row when its listeners hear of it: whatever they remove goes once that row is
        // closed, so that no begun insertion is left open and no removal lands inside one.
        enum class Removed { TheParent, AnAncestor, Elsewhere };
        for (const Removed removed : { Removed::TheParent, Removed::AnAncestor, Removed::Elsewhere })
        {
            SCOPED_TRACE(static_cast<int>(removed));
            const VqTest::ScopedFreedMemoryPoison poison;
            auto* root = m_world.m_root.get();
            // Drops the folders of the previous case, which used the same names.
            root->RemoveChildren();
            FolderAssetBrowserEntry* outer = root->CreateFolder("outer", root, false);
            FolderAssetBrowserEntry* top = root->CreateFolder("top", outer, false);
            FolderAssetBrowserEntry* other = root->CreateFolder("other", root, false);
            // All three lie outside the new child itself: top receives it, outer holds top, and
            // other is unrelated to the addition.
            AssetBrowserEntry* doomed = removed == Removed::TheParent ? static_cast<AssetBrowserEntry*>(top)
                : removed == Removed::AnAncestor                      ? static_cast<AssetBrowserEntry*>(outer)
                                                                      : static_cast<AssetBrowserEntry*>(other);
            const QPointer<AssetBrowserEntry> watched(doomed);
            // Composed beforehand, because the entry cannot be asked once it is gone. It gives
            // "BeginRemove top 0", "BeginRemove outer 0" or "BeginRemove other 1".
            const std::string doomedRemoval = std::string("BeginRemove ") + doomed->GetName().c_str() + " " + std::to_string(doomed->row());
            VqTest::ModelRecorder recorder;
            // The recorder is connected after the folders are made, so the child's addition is the
            // one that triggers this.
            recorder.m_onBeginAdd = [doomed](AssetBrowserEntry*) { doomed->GetParent()->RemoveChild(doomed); };
            const FolderAssetBrowserEntry* child = root->CreateFolder("child", top, false);

            const std::vector<std::string> opened{ "BeginAdd top 0", "EndAdd top 1", "Added child 0" };
            // The iterators below step three places into the log, which would be invalid if it
            // were shorter.
            ASSERT_GE(recorder.m_log.size(), opened.size()) << ::testing::PrintToString(recorder.m_log);
            // The addition has to run to its end first, with the child really in place, before
            // anything else is logged.
            EXPECT_EQ(std::vector<std::string>(recorder.m_log.begin(), recorder.m_log.begin() + 3), opened)
                << ::testing::PrintToString(recorder.m_log);
            // The search starts behind the addition, so a removal announced inside it would not
            // count.
            EXPECT_NE(std::find(recorder.m_log.begin() + 3, recorder.m_log.end(), doomedRemoval), recorder.m_log.end())
                << ::testing::PrintToString(recorder.m_log);
            EXPECT_TRUE(watched.isNull()) << "the removal asked for was dropped";
            // Without top, the root keeps outer and other; without outer or other, one of the two
            // is left.
            EXPECT_EQ(root->GetChildCount(), removed == Removed::TheParent ? 2 : 1);
            // The child survives only when the removal happens elsewhere; otherwise it goes with
            // its parent or with the folder above, and null is returned.
            EXPECT_EQ(child == nullptr, removed != Removed::Elsewhere);
        }
    }
} // namespace
