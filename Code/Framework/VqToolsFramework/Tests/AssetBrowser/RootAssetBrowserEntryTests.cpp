// The settings registry before Qt: its members use a word that Qt defines as a macro.
#include <Support/ScopedSettingsRegistry.h>

#include "EntryTreeTestWorld.h"

#include <Common/RecordingTrace.h>
#include <Common/SmallStack.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <QCollator>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <set>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;

    // Gives one asset type a display name and a group for the product tests. It connects at the
    // address of the type it is given, so only questions about that type reach it; GetAssetType
    // answers a null type, which the tests do not read.
    class NamedType : public VQ::AssetTypeInfoBus::Handler
    {
    public:
        explicit NamedType(const VQ::Uuid& type) { BusConnect(type); }
        ~NamedType() override { BusDisconnect(); }
        VQ::Data::AssetType GetAssetType() const override { return {}; }
        const char* GetAssetTypeDisplayName() const override { return "Streaming Image"; }
        const char* GetGroup() const override { return "Texture"; }
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>&) override {}
    };

    // The world is a member, so each test starts with a new root and cache, and both are gone
    // before the base fixture ends.
    class RootAssetBrowserEntryTest : public VqTest::EditorTest
    {
    protected:
        const AssetBrowserEntry* FileEntry(VQ::s64 id)
        {
            // Looks the id up with find, so asking for an unknown file gives null and adds no slot
            // to the map that a later check would count.
            auto found = m_world.Cache().m_fileIdMap.find(id);
            return found == m_world.Cache().m_fileIdMap.end() ? nullptr : found->second;
        }
        VqTest::EntryTreeWorld m_world;
    };

    TEST_F(RootAssetBrowserEntryTest, FilesJoinTheirScanFolderOnceEvenIfItsDirectoryWasMissing)
    {
        m_world.ScanFolder(1, "/nowhere/assets"); // no directory there: only the path is remembered
        EXPECT_EQ(m_world.m_root->GetChildCount(), 0);
        m_world.File(10, 1, "x.txt");
        // The same record twice must leave one entry, which the child count of 1 below confirms.
        m_world.File(10, 1, "x.txt");
        m_world.File(11, 99, "lost.txt"); // unknown scan folder: dropped
        ASSERT_TRUE(FileEntry(10));
        EXPECT_EQ(FileEntry(10)->GetParent()->GetChildCount(), 1);
        EXPECT_FALSE(FileEntry(11));
        // The path index is keyed by the full path, scan folder and file name together.
        EXPECT_EQ(m_world.Cache().m_pathToFileIdMap.count("/nowhere/assets/x.txt"), 1u);
    }

    TEST_F(RootAssetBrowserEntryTest, SourcesWaitForTheirFileAndProductsForTheirSource)
    {
        VqTest::RecordingTrace trace;
        const VQ::Uuid guid = VQ::Uuid::CreateRandom();
        m_world.ScanFolder(1, "/p/assets");
        // The guid's file is not there yet, so the answer is false, with one warning, and the
        // caller keeps the record for another try.
        EXPECT_FALSE(m_world.Source(10, 5, guid));
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "Asset Browser: Add source failed: file 10 not found, retrying later" });
        // A product needs its source's guid in the tree; the refused source above left none.
        EXPECT_FALSE(m_world.Product(guid, 0, "pc/x.png.img"));

        m_world.File(10, 1, "textures/wood.png");
        EXPECT_TRUE(m_world.Source(10, 5, guid));
        EXPECT_EQ(SourceAssetBrowserEntry::GetSourceByUuid(guid), FileEntry(10));

        const VQ::Uuid type = VQ::Uuid::CreateRandom();
        // Connected before the product is added, so the type's name and group can be found
        // whenever the product asks for them.
        NamedType named(type);
        EXPECT_TRUE(m_world.Product(guid, 2, "pc/textures/wood.png.streamingimage", type));
        // The asset id is the source guid with the sub id, here sub id 2 both times, so the second
        // record updates the product and does not add one.
        EXPECT_TRUE(m_world.Product(guid, 2, "pc/textures/wood.png.streamingimage", type));
        EXPECT_EQ(FileEntry(10)->GetChildCount(), 1) << "the same asset id is one product";
        const ProductAssetBrowserEntry* product = ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(guid, 2));
        ASSERT_TRUE(product);
        // The first part of a product name, here "pc", is not part of its relative path.
        EXPECT_EQ(std::string(product->GetRelativePath().c_str()), "textures/wood.png.streamingimage");
        EXPECT_EQ(product->GetDisplayPath(), "textures");
        // The product's own extension is dropped and the type's display name is put in its place,
        // in brackets.
        EXPECT_EQ(product->GetDisplayName(), "wood.png (Streaming Image)");
        EXPECT_EQ(product->GetGroupName(), "Texture");
        EXPECT_EQ(product->GetGroupNameCrc(), VQ::Crc32(std::string_view("texture")));
        // A guid in text form with braces: 32 hex digits, 4 dashes and 2 braces make 38.
        EXPECT_EQ(product->GetAssetTypeString().size(), 38u);
        EXPECT_EQ(product->GetEntryTypeAsString(), "Product");
        // With a single product, the source's primary type is that product's type.
        EXPECT_EQ(VQ::RttiCast<const SourceAssetBrowserEntry>(FileEntry(10))->GetPrimaryAssetType(), type);
    }

    TEST_F(RootAssetBrowserEntryTest, RemovingAFileRemovesItsProductsFirstAndForgetsItsPath)
    {
        const VQ::Uuid guid = VQ::Uuid::CreateRandom();
        m_world.ScanFolder(1, "/p/assets");
        m_world.File(10, 1, "a.png");
        ASSERT_TRUE(m_world.Source(10, 5, guid));
        ASSERT_TRUE(m_world.Product(guid, 1, "pc/a.png.img"));
        const AssetBrowserEntry* folder = FileEntry(10)->GetParent();

        // Built after the set-up, so the log holds the removal alone.
        VqTest::ModelRecorder recorder;
        EXPECT_TRUE(m_world.m_root->RemoveFile(10));
        // The child goes before its parent, and each entry gives its whole group of three lines
        // before the next begins. Both rows are 0 because each entry is its parent's only child.
        EXPECT_EQ(recorder.m_log, (std::vector<std::string>{ "BeginRemove a.png.img 0", "EndRemove", "Removed a.png.img 0",
                                                              "BeginRemove a.png 0", "EndRemove", "Removed a.png 0" }));
        EXPECT_EQ(folder->GetChildCount(), 0);
        EXPECT_EQ(SourceAssetBrowserEntry::GetSourceByUuid(guid), nullptr);
        EXPECT_EQ(ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(guid, 1)), nullptr);
        // The path slot has to go too, or a later file at this path would meet the id of a removed
        // one.
        EXPECT_TRUE(m_world.Cache().m_pathToFileIdMap.empty());
        EXPECT_TRUE(m_world.m_root->RemoveFile(10)) << "an unknown file answers true";
    }

    TEST_F(RootAssetBrowserEntryTest, RemovingASourceKeepsTheFile)
    {
        const VQ::Uuid guid = VQ::Uuid::CreateRandom();
        m_world.ScanFolder(1, "/p/assets");
        m_world.File(10, 1, "a.png");
        ASSERT_TRUE(m_world.Source(10, 5, guid));
        ASSERT_TRUE(m_world.Product(guid, 1, "pc/a.png.img"));
        m_world.m_root->RemoveSource(guid);
        // The entry outlives its source record and keeps its type; without a record it has no
        // products, source id -1 and a null guid.
        const auto* source = VQ::RttiCast<const SourceAssetBrowserEntry>(FileEntry(10));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->GetChildCount(), 0);
        EXPECT_EQ(source->GetSourceID(), -1);
        EXPECT_TRUE(source->GetSourceUuid().IsNull());
    }

    TEST_F(RootAssetBrowserEntryTest, AScanFolderOnAnExistingFolderReusesIt)
    {
        m_world.ScanFolder(1, "/p/assets");
        m_world.File(10, 1, "sub", true);
        m_world.ScanFolder(2, "/p/assets/sub");
        m_world.File(11, 2, "inner.txt");
        const AssetBrowserEntry* sub = FileEntry(10);
        ASSERT_TRUE(sub);
        // The file was added through scan folder 2, yet its parent is the entry made by folder
        // record 10, so there is one entry for the directory and not two.
        EXPECT_EQ(FileEntry(11)->GetParent(), sub);
        EXPECT_FALSE(VQ::RttiCast<const FolderAssetBrowserEntry>(sub)->IsScanFolder()) << "the flag stays as it was";
    }

    // The nearest ancestor as the entry tree defines it, by looking at every child in row order.
    const AssetBrowserEntry* NearestAncestorByEveryChild(VQ::IO::PathView path, const AssetBrowserEntry* entry,
                                                         std::set<const AssetBrowserEntry*>& visited)
    {
        // An entry seen before answers null, which ends the walk if entries ever repeat and also
        // means that a set can serve one search only.
        if (!visited.insert(entry).second)
        {
            return nullptr;
        }
        const AssetBrowserEntry* best = nullptr;
        for (int row = 0; row < entry->GetChildCount(); ++row)
        {
            const AssetBrowserEntry* child = entry->GetChild(row);
            // Only children whose path begins the wanted one are entered, so a child whose path
            // was changed is judged by its new path, not by its place in the tree.
            if (!path.StartsWithPathParts(child->GetFullPath()))
            {
                continue;
            }
            const AssetBrowserEntry* candidate = NearestAncestorByEveryChild(path, child, visited);
            // The deepest match below the child wins, and the child itself stands in when nothing
            // below it matches. For "/p/assets/wide/f40" no folder in wide fits, so the answer is
            // wide.
            candidate = candidate ? candidate : child;
            // A later candidate replaces the best one only when it lies on the same path, further
            // down; one on another branch is passed over.
            if (best && !candidate->GetFullPath().StartsWithPathParts(best->GetFullPath()))
            {
                continue;
            }
            // Nothing can be nearer than the path itself, so the first exact match ends the search
            // over the remaining rows.
            if (candidate->GetFullPath() == path)
            {
                return candidate;
            }
            best = candidate;
        }
        return best;
    }

    // Compares the tree's search with the plain walk above over many paths and starts, then checks
    // CreateFolder, which must reuse a folder of that name. Changes made after the entries were
    // attached are part of the test, since any stored lookup has to follow them.
    TEST_F(RootAssetBrowserEntryTest, NearestAncestorsAndFoldersAreFoundAsAWalkOfEveryChildFindsThem)
    {
        m_world.ScanFolder(1, "/p/assets");
        for (int folder = 0; folder < 40; ++folder)
        {
            // Forty folders, each holding one file, give wide enough children for a lookup by name
            // to matter, with f0 in row 0 up to f39 in row 39.
            m_world.File(100 + folder, 1, ("wide/f" + std::to_string(folder) + "/x.txt").c_str());
        }
        m_world.File(10, 1, "a/b/c.txt");
        m_world.File(11, 1, "a/b2/d.txt");
        m_world.File(12, 1, "a/e", true);
        m_world.File(13, 1, "a/b2/gone.txt");
        const VQ::Uuid guid = VQ::Uuid::CreateRandom();
        ASSERT_TRUE(m_world.Source(10, 5, guid));
        ASSERT_TRUE(m_world.Product(guid, 0, "pc/a/b/c.txt"));
        // A folder whose path changes after it was attached, and a file removed: both must be found (or not) by their new state.
        auto* b2 = const_cast<AssetBrowserEntry*>(FileEntry(11)->GetParent());
        b2->SetFullPath(VQ::IO::Path("/elsewhere/b2", '/'));
        EXPECT_TRUE(m_world.m_root->RemoveFile(13));
        AssetBrowserEntry* scanFolder = m_world.Cache().m_scanFolderIdMap.at(1);
        VQStd::unordered_set<AssetBrowserEntry*> visitedFromA;
        // The search starts at b2's parent because the parent's own path is still under /p/assets;
        // a search from the root does not pass through it to reach /elsewhere.
        EXPECT_EQ(m_world.m_root->GetNearestAncestor(VQ::IO::Path("/elsewhere/b2/z", '/'), b2->GetParent(), visitedFromA), b2)
            << "found under its new path";

        // The list mixes exact paths, trailing and doubled slashes, dot parts, a removed file, a
        // folder with a changed path, the last folder f39 beside the absent f40, an alias, the
        // bare root, an empty path and a relative one.
        for (const char* path : { "/p/assets/a/b", "/p/assets/a/b/", "/p/assets/a/./b/c.txt", "/p/assets/a/b/../e", "/p//assets/a",
                                  "/p/assets/a/b2/gone.txt", "/elsewhere/b2/z", "/elsewhere", "/p/assets/wide/f7/x.txt",
                                  "/p/assets/wide/f39", "/p/assets/wide/f40", "@products@/a/b", "/", "", "p/assets/a" })
        {
            // The start matters: "/elsewhere/b2/z" finds b2 from its parent, but gives null from
            // the root and the scan folder, whose matching children do not lead there.
            for (AssetBrowserEntry* start : { static_cast<AssetBrowserEntry*>(m_world.m_root.get()), scanFolder, b2->GetParent() })
            {
                const VQ::IO::Path wanted(path, '/');
                // Both sets are made anew for each search, since the walk answers null for a start
                // that is already in its set.
                VQStd::unordered_set<AssetBrowserEntry*> visited;
                std::set<const AssetBrowserEntry*> walked;
                EXPECT_EQ(m_world.m_root->GetNearestAncestor(wanted, start, visited), NearestAncestorByEveryChild(wanted, start, walked))
                    << path << " from " << start->GetName().c_str();
            }
        }

        // Folders are found by name among many, once removed are made anew, and files are not folders.
        AssetBrowserEntry* wide = m_world.m_root->CreateFolder("wide", scanFolder, false);
        // Forty children show that the existing folder was returned and no empty one was made.
        ASSERT_EQ(wide->GetChildCount(), 40);
        EXPECT_EQ(m_world.m_root->CreateFolder("f23", wide, false), wide->GetChild(23));
        wide->RemoveChild(wide->GetChild(23));
        // The rows after a removed child move up by one, so a lookup by name may not rely on a row
        // it noted earlier.
        EXPECT_EQ(wide->GetChild(23)->GetName(), "f24");
        FolderAssetBrowserEntry* again = m_world.m_root->CreateFolder("f23", wide, false);
        // After the removal 39 children are left in rows 0 to 38, so the new f23 goes to the end,
        // at row 39.
        EXPECT_EQ(again->row(), 39);
        EXPECT_EQ(m_world.m_root->CreateFolder("f23", wide, false), again);
        AssetBrowserEntry* b = const_cast<AssetBrowserEntry*>(FileEntry(10)->GetParent());
        // A source named c.txt is already in this folder; a match by name alone would return a
        // file where a folder is wanted.
        EXPECT_EQ(m_world.m_root->CreateFolder("c.txt", b, false)->GetEntryType(), AssetBrowserEntry::AssetEntryType::Folder);
        EXPECT_EQ(b->GetChildCount(), 2) << "a folder beside the source of that name";
    }

    TEST_F(RootAssetBrowserEntryTest, AFolderRecordForASourceIsRefusedWithoutCorruptingTheFolder)
    {
        VqTest::RecordingTrace trace;
        m_world.ScanFolder(1, "/p/assets");
        m_world.File(10, 1, "sub", true);
        // True tells the caller to forget the record: entry 10 is a folder, and waiting would not
        // turn it into a source.
        EXPECT_TRUE(m_world.Source(10, 5, VQ::Uuid::CreateRandom())) << "dropped, not retried forever";
        EXPECT_EQ(trace.Warnings().size(), 1u);
        // The refused source must leave no slot either, or source id 5 would lead to a folder.
        EXPECT_TRUE(m_world.Cache().m_sourceIdMap.empty());
    }

    TEST_F(RootAssetBrowserEntryTest, ASourceRecordThatChangesLeavesNoSlotOfTheOldOne)
    {
        // The database may give a file a new source record, or give a source's guid to another file
        // before the old file goes: every guid and id must keep naming a live entry, and the right one.
        const VQ::Uuid first = VQ::Uuid::CreateRandom();
        const VQ::Uuid second = VQ::Uuid::CreateRandom();
        m_world.ScanFolder(1, "/p/assets");
        m_world.File(10, 1, "a.png");
        m_world.File(11, 1, "b.png");
        ASSERT_TRUE(m_world.Source(10, 5, first));
        ASSERT_TRUE(m_world.Product(first, 1, "pc/a.png.img"));

        // File 10 changes from source 5 to source 6 with a new guid, so the old guid, the old id
        // and the product made under the old guid must all go.
        ASSERT_TRUE(m_world.Source(10, 6, second));
        EXPECT_EQ(SourceAssetBrowserEntry::GetSourceByUuid(first), nullptr);
        EXPECT_EQ(ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(first, 1)), nullptr);
        EXPECT_EQ(m_world.Cache().m_sourceIdMap.count(5), 0u);
        EXPECT_EQ(SourceAssetBrowserEntry::GetSourceByUuid(second), FileEntry(10));

        // The guid moves to b.png, then a.png goes: b.png keeps it.
        ASSERT_TRUE(m_world.Source(11, 6, second));
        // When a.png goes, guid and id 6 already belong to b.png, so the removal may clear only
        // slots that still point to the entry being removed.
        EXPECT_TRUE(m_world.m_root->RemoveFile(10));
        EXPECT_EQ(SourceAssetBrowserEntry::GetSourceByUuid(second), FileEntry(11));
        ASSERT_EQ(m_world.Cache().m_sourceIdMap.count(6), 1u);
        // The count is asserted first because the index operator would itself add an empty slot
        // for a missing id.
        EXPECT_EQ(m_world.Cache().m_sourceIdMap[6], FileEntry(11));
        EXPECT_EQ(m_world.Cache().m_sourceUuidMap.size(), 1u);
        EXPECT_EQ(m_world.Cache().m_sourceIdMap.size(), 1u);
    }

    // Reads the metadata of model files from the cache folder while they are added. Each value is
    // checked by itself: a bad dimension leaves a NaN size, a bad vertex count leaves 0, and the
    // one does not spoil the other.
    TEST_F(RootAssetBrowserEntryTest, MetadataGivesDimensionsAndVerticesAndBadFilesKeepDefaults)
    {
        VqTest::TempFolder cache;
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // The cache folder has to be set before the files are added, since the metadata is looked
        // up there.
        registry->Set("/ZENO/Runtime/FilePaths/CacheRootFolder", VQStd::string_view(cache.Path().string().c_str()));
        // The expected width and vertex count; NAN means that the default size must stay.
        struct Case { const char* json; float x; VQ::u32 vertices; };
        // The rows go from good metadata over a dimension with two numbers, a negative count,
        // metadata that is no object, and wrong types, to numbers out of range. 4294967296 is one
        // more than a 32-bit count can hold, so it gives 0 and does not wrap, while 3.4028235e38
        // still fits a float and is kept.
        const Case cases[] = {
            { R"({"metadata":{"dimension":[1,2,3],"vertices":42}})", 1.0f, 42 },
            { R"({"metadata":{"dimension":[1,2],"vertices":-1}})", NAN, 0 },
            { R"({"metadata":[1,2,3]})", NAN, 0 },
            { R"({"metadata":{"dimension":["a",2,3],"vertices":1.5}})", NAN, 0 },
            // Past the largest float a size has no float to become: cast, it would read as an infinite size.
            { R"({"metadata":{"dimension":[1e39,2,3],"vertices":7}})", NAN, 7 },
            { R"({"metadata":{"dimension":[1,2,-3.5e38]}})", NAN, 0 },
            { R"({"metadata":{"dimension":[3.4028235e38,2,3],"vertices":4294967296}})", 3.4028235e38f, 0 },
            { "not json {", NAN, 0 },
            { "", NAN, 0 },
        };
        m_world.ScanFolder(1, "/p/assets");
        VQ::s64 id = 10;
        for (const Case& c : cases)
        {
            const std::string name = "m" + std::to_string(id) + ".fbx";
            // The metadata file is named after the source file, extension included, so m10.fbx has
            // m10.fbx.abdata.json.
            cache.Write(name + ".abdata.json", c.json);
            m_world.File(id, 1, name.c_str());
            const AssetBrowserEntry* entry = FileEntry(id++);
            ASSERT_TRUE(entry);
            // NaN is not equal to itself, so an equality check could never pass for the default
            // size.
            if (std::isnan(c.x))
            {
                EXPECT_TRUE(std::isnan(entry->GetDimension().GetX())) << c.json;
            }
            else
            {
                EXPECT_EQ(entry->GetDimension().GetX(), c.x) << c.json;
            }
            EXPECT_EQ(entry->GetNumVertices(), c.vertices) << c.json;
        }

        // Far deeper than any metadata: read without recursion, and the defaults stay.
        cache.Write("deep.fbx.abdata.json", std::string(100000, '[') + std::string(100000, ']'));
        // The exit check runs in a child process, where an overflowing stack ends only the child
        // and shows up as a failed exit code.
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { m_world.File(id, 1, "deep.fbx"); }), testing::ExitedWithCode(0), "")
            << "the stack ran out reading the metadata";
        // The child process added the file to its own copy of the tree, so the same id is still
        // free here.
        m_world.File(id, 1, "deep.fbx");
        const AssetBrowserEntry* deep = FileEntry(id);
        ASSERT_TRUE(deep);
        EXPECT_TRUE(std::isnan(deep->GetDimension().GetX()));
        EXPECT_EQ(deep->GetNumVertices(), 0u);
    }

    TEST_F(RootAssetBrowserEntryTest, SizesWhoseProductPassesTheLargestFloatStillSortByVolume)
    {
        VqTest::TempFolder cache;
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set("/ZENO/Runtime/FilePaths/CacheRootFolder", VQStd::string_view(cache.Path().string().c_str()));
        // Each side is a float; the volumes are 1, 0, 1e20 and 1e25, but a float product gives NaN for "flat"
        // (1e60 times 0) and infinity for "thin".
        struct Sized { const char* name; const char* dimension; };
        // The entries are added in an order that differs from the expected one, so a sort that
        // does nothing would fail.
        const Sized sized[] = { { "unit", "[1,1,1]" }, { "flat", "[1e30,1e30,0]" }, { "thin", "[1e20,1e20,1e-20]" }, { "long", "[1e25,1,1]" } };
        m_world.ScanFolder(1, "/p/assets");
        std::vector<const AssetBrowserEntry*> entries;
        VQ::s64 id = 10;
        for (const Sized& s : sized)
        {
            const std::string name = std::string(s.name) + ".fbx";
            cache.Write(name + ".abdata.json", std::string(R"({"metadata":{"dimension":)") + s.dimension + "}}");
            m_world.File(id, 1, name.c_str());
            ASSERT_TRUE(FileEntry(id)) << s.name;
            entries.push_back(FileEntry(id++));
        }
        QCollator collator;
        // The sort needs a consistent order. A NaN volume compares false with everything, so it
        // would seem equal to both 1 and 1e25, which are not equal to each other, and the result
        // would be unreliable.
        std::stable_sort(entries.begin(), entries.end(), [&collator](const AssetBrowserEntry* a, const AssetBrowserEntry* b)
            { return a->lessThan(b, AssetBrowserEntry::AssetEntrySortMode::Dimensions, collator); });
        std::vector<std::string> order;
        for (const AssetBrowserEntry* entry : entries)
        {
            order.push_back(entry->GetName().c_str());
        }
        // By true volume: 1e25, 1e20, 1 and 0. With float products thin would be infinite and come
        // before long.
        EXPECT_EQ(order, (std::vector<std::string>{ "long.fbx", "thin.fbx", "unit.fbx", "flat.fbx" })) << "largest volume first";
    }

    TEST_F(RootAssetBrowserEntryTest, AMetadataFileThatIsAPipeIsSkippedWithoutWaiting)
    {
        // Opening a pipe for reading waits for a writer that may never come, and the editor's tree with it.
        VqTest::TempFolder cache;
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set("/ZENO/Runtime/FilePaths/CacheRootFolder", VQStd::string_view(cache.Path().string().c_str()));
        const std::string pipe = (cache.Path() / "piped.fbx.abdata.json").string();
        // The pipe has the exact name under which the metadata of piped.fbx is looked up, and
        // nobody opens it for writing.
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        m_world.ScanFolder(1, "/p/assets");
        // The file is added on another thread so that a blocked open can be noticed after five
        // seconds and does not hang the test at once.
        std::future<void> added = std::async(std::launch::async, [this] { m_world.File(10, 1, "piped.fbx"); });
        if (added.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        {
            // A writer end lets the waiting open go on, so the adding thread ends with the test.
            const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            // A non-blocking open for writing fails at once when nobody is reading the pipe, so
            // there may be no descriptor to close.
            if (writer >= 0)
            {
                // Closing the writer gives the reader the end of the file, so its read ends as
                // well.
                close(writer);
            }
            ADD_FAILURE() << "adding the file waits for a writer of its metadata";
        }
        // Waits for the adding thread before the tree is read, and passes on an exception thrown
        // there.
        added.get();
        const AssetBrowserEntry* entry = FileEntry(10);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->GetNumVertices(), 0u);
    }

    //! A folder record's removal takes the folders below it and a scan folder inside it along: their index slots
    //! go with them, so that a later record for them is neither refused nor sent to a destroyed entry.
    TEST_F(RootAssetBrowserEntryTest, RemovingAFolderForgetsTheFoldersAndScanFoldersBelowIt)
    {
        m_world.ScanFolder(1, "/p/assets");
        m_world.ScanFolder(2, "/p/assets/a/s");
        m_world.File(10, 1, "a", true);
        m_world.File(11, 1, "a/b", true);
        m_world.File(12, 1, "a/b/c.png");
        // A file inside scan folder 2 makes sure that this folder has an entry below a, next to
        // a/b.
        m_world.File(20, 2, "x.png");
        ASSERT_TRUE(FileEntry(11));
        ASSERT_EQ(m_world.Cache().m_scanFolderIdMap.count(2), 1u);

        EXPECT_TRUE(m_world.m_root->RemoveFile(10));
        EXPECT_FALSE(FileEntry(11));
        EXPECT_FALSE(FileEntry(12));
        // Empty also means that the path of x.png is gone, although that file belongs to the other
        // scan folder.
        EXPECT_TRUE(m_world.Cache().m_pathToFileIdMap.empty());
        EXPECT_EQ(m_world.Cache().m_scanFolderIdMap.count(2), 0u);
        EXPECT_TRUE(m_world.m_root->RemoveFile(11)) << "an unknown file answers true";

        // The parent a went with the removal, so this record has to bring back the folders on its
        // path as well.
        m_world.File(11, 1, "a/b", true);
        ASSERT_TRUE(FileEntry(11));
        EXPECT_EQ(FileEntry(11)->GetFullPath(), "/p/assets/a/b");
        // Scan folder 2 lost its entry but its path is still known, so a new file record makes the
        // folder again and lands in /p/assets/a/s.
        m_world.File(21, 2, "y.png");
        ASSERT_TRUE(FileEntry(21));
        EXPECT_EQ(FileEntry(21)->GetFullPath(), "/p/assets/a/s/y.png");
    }

    //! A file record's name from the asset database is a path inside its scan folder, a product's inside the
    //! products folder; one that is absolute or climbs out would give an entry for a file elsewhere, on which the
    //! browser's operations would then act.
    TEST_F(RootAssetBrowserEntryTest, RecordsWhoseNamesLeaveTheirFolderAreSkipped)
    {
        m_world.ScanFolder(1, "/p/assets");
        struct Case
        {
            VQ::s64 m_id;
            const char* m_name;
            bool m_isFolder;
        };
        // From /p/assets the first name goes into a, back out, up to /p, up to the root and ends
        // at /etc/passwd. The second is absolute and the third names /p. The last would stay
        // inside, but a part that is a single dot is refused too.
        const Case refused[] = {
            { 10, "a/../../../etc/passwd", false },
            { 11, "/etc/shadow", false },
            { 12, "..", true },
            { 13, "./x.png", false },
        };
        for (const Case& c : refused)
        {
            m_world.File(c.m_id, 1, c.m_name, c.m_isFolder);
            EXPECT_FALSE(FileEntry(c.m_id)) << c.m_name;
        }
        // A refused record may leave nothing behind, not even a path slot without an entry.
        EXPECT_TRUE(m_world.Cache().m_pathToFileIdMap.empty());
        m_world.File(14, 1, "a/b..c.png");
        ASSERT_TRUE(FileEntry(14)) << "dots inside a name are no climb";
        EXPECT_EQ(FileEntry(14)->GetFullPath(), "/p/assets/a/b..c.png");

        const VQ::Uuid guid = VQ::Uuid::CreateRandom();
        ASSERT_TRUE(m_world.Source(14, 5, guid));
        // The source is there, so a false answer would have the same bad name offered again and
        // again.
        EXPECT_TRUE(m_world.Product(guid, 1, "pc/../../etc/passwd")) << "dropped, not kept for another try";
        EXPECT_TRUE(m_world.Product(guid, 2, "/etc/passwd"));
        EXPECT_EQ(ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(guid, 1)), nullptr);
        EXPECT_EQ(ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(guid, 2)), nullptr);
        EXPECT_EQ(FileEntry(14)->GetChildCount(), 0);
    }
    TEST_F(RootAssetBrowserEntryTest, AScanFolderSpelledRoundAboutIsTheFolderItNames)
    {
        // The database's scan folder paths are taken as they are written: a climb or a dot in one names a folder
        // already in the tree, not a child called ".." or ".".
        m_world.ScanFolder(1, "/p/assets");
        m_world.File(10, 1, "a.txt");
        const char* spellings[] = { "/p/assets/../gems", "/p/./gems", "/p//gems/", "/p/gems/sub/.." };
        // Spelling number id - 2 belongs to scan folder id, so ids 2 to 5 cover the four
        // spellings, and the file ids 20, 30, 40 and 50 stay clear of file 10.
        for (VQ::s64 id = 2; id < 2 + static_cast<VQ::s64>(std::size(spellings)); ++id)
        {
            const char* spelling = spellings[id - 2];
            m_world.ScanFolder(id, spelling);
            const std::string name = "f" + std::to_string(id) + ".txt";
            m_world.File(10 * id, id, name.c_str());
            ASSERT_TRUE(FileEntry(10 * id)) << spelling;
            // Each spelling comes down to /p/gems: the first climbs out of assets, the last enters
            // sub and leaves it again.
            EXPECT_EQ(std::string(FileEntry(10 * id)->GetFullPath().c_str()), "/p/gems/" + name) << spelling;
            // File 20 came with the first spelling, so its parent is the folder that the others
            // have to share.
            EXPECT_EQ(FileEntry(10 * id)->GetParent(), FileEntry(20)->GetParent()) << spelling << ": one folder for all spellings";
        }
        std::vector<std::string> oddNames;
        m_world.m_root->VisitDown(
            [&oddNames](const AssetBrowserEntry* entry)
            {
                const std::string name = entry->GetName().c_str();
                // The root has no parent and is left out, as its name is not made from a scan
                // folder path.
                if (entry->GetParent() && (name == "." || name == ".." || name.empty()))
                {
                    oddNames.push_back(std::string(entry->GetFullPath().c_str()));
                }
                // True keeps the walk going down, so the whole tree is checked.
                return true;
            });
        EXPECT_EQ(oddNames, std::vector<std::string>{});
        // The climb through assets in the first spelling must not move what is already in that
        // folder.
        EXPECT_EQ(std::string(FileEntry(10)->GetFullPath().c_str()), "/p/assets/a.txt");
    }

} // namespace
