/*
 * Round-trips asset browser entries through the text and URLs they are dragged with, and feeds
 * hand-written payloads to the reader. The fixture builds a small tree holding a folder, a source
 * and its product; the tests write entries with ToMimeData or WriteEntryToString and read them
 * back with FromString, FromMimeData or ForEachEntryInMimeData. The text carries identities rather
 * than pointers, so reading looks each line up in the live tree, and expected results are compared
 * as pointers into that same tree. Some tests therefore change the tree, or count the slots of the
 * cache, around a read.
 */
#include "EntryTreeTestWorld.h"

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Entries = VQStd::vector<const AssetBrowserEntry*>;

    // Fixed rather than random, so that the expected text of a payload can be spelled out
    // literally.
    const VQ::Uuid kGuid = VQ::Uuid::CreateString("{A1B2C3D4-0000-1111-2222-333344445555}");

    class EntryMimeDataTest : public VqTest::EditorTest
    {
    protected:
        EntryMimeDataTest()
        {
            // Each step refers to an earlier one: file 10 lies in scan folder 1, the source gives
            // file 10 its id, and the product names its source by that id.
            m_world.ScanFolder(1, "/p/assets");
            // The name holds a bar, the character that also ends the kind at the start of a line,
            // so reading must not split at a later bar.
            m_world.File(10, 1, "dir/a|b.png");
            m_world.Source(10, 5, kGuid);
            m_world.Product(kGuid, 0x1f, "pc/dir/a.png.img");
            m_source = SourceAssetBrowserEntry::GetSourceByUuid(kGuid);
            m_product = ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(kGuid, 0x1f));
            m_folder = m_source->GetParent();
        }
        VqTest::EntryTreeWorld m_world;
        const AssetBrowserEntry* m_source = nullptr;
        const AssetBrowserEntry* m_product = nullptr;
        const AssetBrowserEntry* m_folder = nullptr;
    };

    TEST_F(EntryMimeDataTest, EntriesRoundTripByIdentityOneLineEachWithAUrlPerEntry)
    {
        QMimeData mime;
        // Five inputs give three lines but four URLs: the repeated folder is written once as text
        // and twice as a URL, and the null entry adds neither.
        Utils::ToMimeData(&mime, { m_folder, m_source, m_product, m_folder, nullptr });
        const QString text = QString::fromUtf8(mime.data(AssetBrowserEntry::GetMimeType()));
        const QString folderId = QString::fromUtf8(VQ::RttiCast<const FolderAssetBrowserEntry>(m_folder)->GetFolderUuid().ToFixedString().c_str());
        // A line is the kind, a bar, the identity, two slashes and the name. A product's identity
        // is its source's id, a colon and the sub id in hexadecimal, here 1f.
        EXPECT_EQ(text.toStdString(), ("Folder|" + folderId + "//dir\n"
                        "Source|{A1B2C3D4-0000-1111-2222-333344445555}//a|b.png\n"
                        "Product|{A1B2C3D4-0000-1111-2222-333344445555}:1f//a.png.img\n").toStdString());
        EXPECT_EQ(mime.text(), text);
        ASSERT_EQ(mime.urls().size(), 4) << "a URL for every entry given, twice for the repeated folder";
        EXPECT_EQ(mime.urls()[0], mime.urls()[3]);
        EXPECT_EQ(mime.urls()[1].toLocalFile().toStdString(), "/p/assets/dir/a|b.png");

        Entries decoded;
        ASSERT_TRUE(AssetBrowserEntry::FromMimeData(&mime, decoded));
        // Entries come back in the order of their lines, and comparing pointers shows that they
        // are the live entries, not copies.
        EXPECT_EQ(decoded, (Entries{ m_folder, m_source, m_product }));

        std::vector<const ProductAssetBrowserEntry*> products;
        // Each decoded entry is expanded to the products at or below it, without removing repeats
        // across entries, so the one product is handed out three times.
        AssetBrowserEntry::ForEachEntryInMimeData<ProductAssetBrowserEntry>(&mime, [&](const ProductAssetBrowserEntry* p) { products.push_back(p); });
        EXPECT_EQ(products.size(), 3u) << "the product below the folder, below the source, and itself";
    }

    TEST_F(EntryMimeDataTest, BadPayloadsAreSkippedLineByLine)
    {
        VqTest::RecordingTrace trace;
        // The written line has no line feed of its own; the cases add it where the line is meant
        // to be read.
        const std::string source = Utils::WriteEntryToString(m_source).c_str();
        const std::string product = "Product|" + std::string(kGuid.ToFixedString().c_str());
        struct Case { std::string text; size_t found; size_t errors; };
        // The numbers are the entries found and the errors traced. In the Banana case substr(7)
        // cuts off "Source|", leaving a valid identity under an unknown kind. The sub id 10000001f
        // would become 1f if cut to its low 32 bits, and so name the real product.
        const Case cases[] = {
            { source, 0, 0 },                                  // no final line feed: not read
            { source + "\n" + source + "\n", 1, 0 },           // the same entry once
            { "Source|{00000000-0000-0000-0000-000000000009}//x\n", 0, 0 }, // no such source
            { "Banana|" + std::string(source.substr(7)) + "\n" + source + "\n", 1, 1 },
            { "no bar at all\n\n\n", 0, 0 },
            { product + ":1f//x\n", 1, 0 },                   // the product 0x1f, as written
            { product + ":10000001f//x\n", 0, 0 },            // a sub id past 32 bits names no product, not 0x1f
            { product + ":1f\r\n", 0, 0 },                     // nor does one followed by other characters
            { product + ": 1f//x\n", 0, 0 },
            { product + "//x\n", 0, 0 },
            { "Product|garbage\nFolder|\n|\n", 0, 1 },
        };
        for (const Case& c : cases)
        {
            trace.Clear();
            Entries decoded;
            // The result is true exactly when at least one entry was found, even if other lines
            // were refused.
            EXPECT_EQ(Utils::FromString(c.text, decoded), c.found > 0) << c.text;
            EXPECT_EQ(decoded.size(), c.found) << c.text;
            EXPECT_EQ(trace.Errors().size(), c.errors) << c.text;
        }
        // The trace is cleared at the start of each case, so this is the error of the last one.
        // Only its line with an empty kind is reported; the known kinds with unusable ids pass
        // silently.
        EXPECT_EQ(trace.Errors().empty() ? "" : trace.Errors()[0], "Asset Browser: Warning, invalid data for asset browser decode, ignored: |");
    }

    TEST_F(EntryMimeDataTest, ALineBreakInANameNamesNoFurtherEntry)
    {
        // File names may hold line breaks: the payload is read line by line, so a name carrying one must not
        // turn its tail into a line of its own that names another entry.
        const std::string injected = "Product|" + std::string(kGuid.ToFixedString().c_str()) + ":1f";
        const char* const lineBreaks[] = { "\n", "\r\n", "\n\n" };
        for (int i = 0; i < 3; ++i)
        {
            const VQ::Uuid guid = VQ::Uuid::CreateRandom();
            // For i = 0 the name is "a0", a line feed, the product's identity, another line feed
            // and ".png". The ids start at 20 to stay clear of the fixture's file 10.
            m_world.File(20 + i, 1, ("a" + std::to_string(i) + lineBreaks[i] + injected + "\n.png").c_str());
            ASSERT_TRUE(m_world.Source(20 + i, 20 + i, guid));
            const AssetBrowserEntry* source = SourceAssetBrowserEntry::GetSourceByUuid(guid);
            ASSERT_NE(source, nullptr);

            QMimeData mime;
            Utils::ToMimeData(&mime, { source });
            const std::string text = mime.data(AssetBrowserEntry::GetMimeType()).toStdString();
            // The one line feed left is the one that ends the entry's line.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
            Entries decoded;
            EXPECT_TRUE(AssetBrowserEntry::FromMimeData(&mime, decoded));
            EXPECT_EQ(decoded, Entries{ source }) << text;
        }
    }

    TEST_F(EntryMimeDataTest, UnknownIdentitiesFromOutsideDoNotGrowTheCache)
    {
        // Looking up a missing key by indexing a map would insert an empty slot, so the sizes are
        // taken before the read and compared after it.
        const size_t sources = m_world.Cache().m_sourceUuidMap.size();
        const size_t folders = m_world.Cache().m_folderUuidMap.size();
        std::string payload;
        // Fifty rounds of two lines give a hundred identities that the tree does not hold.
        for (int i = 0; i < 50; ++i)
        {
            const std::string id = VQ::Uuid::CreateRandom().ToFixedString().c_str();
            payload += "Source|" + id + "//x\nFolder|" + id + "//y\n";
        }
        Entries decoded;
        EXPECT_FALSE(Utils::FromString(payload, decoded));
        EXPECT_EQ(m_world.Cache().m_sourceUuidMap.size(), sources);
        EXPECT_EQ(m_world.Cache().m_folderUuidMap.size(), folders);
    }

    TEST_F(EntryMimeDataTest, OnlyTheEntryFormatIsReadAndTheRootWritesNoLine)
    {
        QMimeData plain;
        // The line is complete and would decode through FromString; it is refused here because it
        // arrives as plain text, not under the entry format.
        plain.setText(QString::fromUtf8((Utils::WriteEntryToString(m_source) + "\n").c_str()));
        Entries decoded;
        EXPECT_FALSE(Utils::FromMimeData(&plain, decoded));
        EXPECT_FALSE(Utils::FromMimeData(nullptr, decoded));

        VqTest::RecordingTrace trace;
        EXPECT_TRUE(Utils::WriteEntryToString(m_world.m_root.get()).empty());
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "Asset Browser: Asset browser does not support this operation on folders." });
        QMimeData mime;
        Utils::ToMimeData(&mime, { m_world.m_root.get() });
        // The root has no line to write, yet it still gets its URL.
        EXPECT_TRUE(mime.data(AssetBrowserEntry::GetMimeType()).isEmpty());
        EXPECT_EQ(mime.urls().size(), 1);
    }

    TEST_F(EntryMimeDataTest, ACallbackMayRemoveTheEntriesStillToCome)
    {
        // A drop handler's reaction may change the tree while the dropped entries are handed out one by one.
        m_world.Product(kGuid, 0x2f, "pc/dir/a.png.other");
        QMimeData mime;
        Utils::ToMimeData(&mime, { m_folder, m_source, m_product });
        std::vector<std::string> handed;
        AssetBrowserEntry::ForEachEntryInMimeData<ProductAssetBrowserEntry>(&mime,
            [&](const ProductAssetBrowserEntry* product)
            {
                // The name is copied before the removal, which destroys the product it belongs to.
                handed.push_back(product->GetName().c_str());
                m_world.m_root->RemoveChildren();
            });
        EXPECT_EQ(handed.size(), 1u) << "products removed by the first call were handed out after it: " << ::testing::PrintToString(handed);
    }
} // namespace
