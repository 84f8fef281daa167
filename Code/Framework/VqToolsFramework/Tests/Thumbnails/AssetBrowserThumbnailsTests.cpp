/*
 * Checks how thumbnails are shared or kept apart by their keys, and how the icon path of a source
 * or product is chosen. Small bus handlers stand in for the asset system, the browser's
 * interaction handlers and the asset type info. They connect on construction and disconnect on
 * destruction, so the scope of a local object decides who answers a lookup. The path tests compare
 * text and need no icon files on disk.
 */
#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/Thumbnails/FolderThumbnail.h>
#include <VqToolsFramework/AssetBrowser/Thumbnails/ProductThumbnail.h>
#include <VqToolsFramework/AssetBrowser/Thumbnails/SourceThumbnail.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::AssetBrowser;
    using Thumbnailer::SharedThumbnail;

    std::string Text(const VQStd::string& text) { return text.c_str(); }

    // The bytes count up from 01 to 10 hex, so a hash made from some of them shows which ones were
    // used and in what order.
    const VQ::Uuid kSource = VQ::Uuid::CreateString("{01020304-0506-0708-090A-0B0C0D0E0F10}");

    //! Knows one source by uuid and one icon file by relative path.
    class KnownSources : public AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        KnownSources() { BusConnect(); }
        ~KnownSources() override { BusDisconnect(); }
        bool GetSourceInfoBySourceUUID(const VQ::Uuid& uuid, VQ::Data::AssetInfo& info, VQStd::string& watchFolder) override
        {
            // Any other uuid counts as an unknown source, which the tests use to reach the default
            // icon.
            if (uuid != kSource)
            {
                return false;
            }
            info.m_relativePath = "scripts/a.lua";
            watchFolder = "/project";
            return true;
        }
        bool GetSourceInfoBySourcePath(const char* path, VQ::Data::AssetInfo& info, VQStd::string& watchFolder) override
        {
            if (std::string(path) != "Icons/Found_16.svg")
            {
                return false;
            }
            // The folder and the relative path are joined by the lookup: "/gems/icons" and
            // "Icons/Found_16.svg" give "/gems/icons/Icons/Found_16.svg".
            info.m_relativePath = "Icons/Found_16.svg";
            watchFolder = "/gems/icons";
            return true;
        }
    };

    // Offers the same icon for whatever file it is asked about. An empty string stands for a
    // handler that names no icon.
    class IconHandler : public AssetBrowserInteractionNotificationBus::Handler
    {
    public:
        explicit IconHandler(std::string icon) : m_icon(std::move(icon)) { BusConnect(); }
        ~IconHandler() override { BusDisconnect(); }
        SourceFileDetails GetSourceFileDetails(const char*) override { return SourceFileDetails(m_icon.c_str()); }
        std::string m_icon;
    };

    // Connects under one asset type's id, so only lookups for that type reach it. The browser icon
    // is the one answer that matters here; the other overrides return empty values.
    class TypeIcon : public VQ::AssetTypeInfoBus::Handler
    {
    public:
        TypeIcon(const VQ::Uuid& type, const char* icon) : m_icon(icon) { BusConnect(type); }
        ~TypeIcon() override { BusDisconnect(); }
        VQ::Data::AssetType GetAssetType() const override { return {}; }
        const char* GetAssetTypeDisplayName() const override { return ""; }
        const char* GetGroup() const override { return ""; }
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>&) override {}
        const char* GetBrowserIcon() const override { return m_icon; }
        // Holds the pointer without copying the text, so the string must outlive the handler. The
        // test passes string literals.
        const char* m_icon;
    };

    TEST(AssetBrowserThumbnails, AllFoldersShareOneThumbnail)
    {
        VqTest::EditorApplication();
        FolderThumbnailCache cache;
        SharedThumbnail first, second;
        ASSERT_TRUE(cache.GetThumbnail(std::make_shared<FolderThumbnailKey>("/a"), first));
        ASSERT_TRUE(cache.GetThumbnail(std::make_shared<FolderThumbnailKey>("/b"), second));
        // The keys name different folders, yet the second request finds the thumbnail made for the
        // first, so the cache holds a single entry.
        EXPECT_EQ(first, second);
        EXPECT_EQ(cache.GetCachedCount(), 1u);
        SharedThumbnail other;
        EXPECT_FALSE(cache.GetThumbnail(std::make_shared<SourceThumbnailKey>(kSource), other)) << "only its own key class";
        EXPECT_FALSE(other);
    }

    TEST(AssetBrowserThumbnails, ProductKeysHashByTypeAndCompareByAssetId)
    {
        VqTest::EditorApplication();
        // The catalog is not there: the type is null and so is the hash.
        ProductThumbnailKey unknown(VQ::Data::AssetId(kSource, 1));
        EXPECT_TRUE(unknown.GetAssetType().IsNull());
        EXPECT_EQ(unknown.GetHash(), 0u);

        ProductThumbnailKey sub1(VQ::Data::AssetId(kSource, 1));
        ProductThumbnailKey sub2(VQ::Data::AssetId(kSource, 2));
        // Without a catalog both keys have a null type and hash to 0, though their sub ids 1 and 2
        // differ. Equality therefore has to tell them apart, and the cache below must keep two
        // entries under one hash.
        EXPECT_EQ(sub1.GetHash(), sub2.GetHash());
        EXPECT_FALSE(sub1.Equals(&sub2));
        EXPECT_TRUE(sub1.Equals(&unknown));
        EXPECT_FALSE(sub1.Equals(std::make_shared<FolderThumbnailKey>("x").get())) << "another key class";

        ProductThumbnailCache cache;
        SharedThumbnail a, b;
        cache.GetThumbnail(std::make_shared<ProductThumbnailKey>(VQ::Data::AssetId(kSource, 1)), a);
        cache.GetThumbnail(std::make_shared<ProductThumbnailKey>(VQ::Data::AssetId(kSource, 2)), b);
        EXPECT_NE(a, b);
        EXPECT_EQ(cache.GetCachedCount(), 2u);
    }

    TEST(AssetBrowserThumbnails, SourceKeyHashIsTheUuidsFirstEightBytesLittleEndian)
    {
        // The uuid starts with the bytes 01 02 03 04 05 06 07 08. Read as a little-endian number,
        // the first byte is the lowest, which gives 0x0807060504030201.
        EXPECT_EQ(SourceThumbnailKey(kSource).GetHash(), 0x0807060504030201ull);
    }

    TEST(AssetBrowserThumbnails, SourceIconComesFromTheFirstHandlerNamingOne)
    {
        KnownSources sources;
        VqTest::RecordingTrace trace;
        struct Case { const char* first; const char* second; std::string expected; };
        // Row by row: an empty answer passes the choice on to the second handler, a resource path
        // is taken as it is even though the second handler names one too, and a relative path is
        // resolved through KnownSources.
        const Case cases[] = {
            { "", "/abs/ABC_16.svg", "/abs/ABC_16.svg" },
            { ":/res/icon.svg", "/abs/other.svg", ":/res/icon.svg" },
            { "Icons/Found_16.svg", "", "/gems/icons/Icons/Found_16.svg" },
        };
        for (const Case& c : cases)
        {
            // Connected before the second handler, since the rows rely on that order. Both go at
            // the end of the row, so the next one starts with no handlers left over.
            IconHandler first(c.first);
            IconHandler second(c.second);
            EXPECT_EQ(Text(SourceThumbnail::FindIconPath(kSource)), c.expected) << c.first << " | " << c.second;
        }
        EXPECT_TRUE(trace.Warnings().empty());
    }

    TEST(AssetBrowserThumbnails, AMissingRelativeSourceIconWarnsOnceAndFallsBackToTheDefault)
    {
        KnownSources sources;
        VqTest::RecordingTrace trace;
        IconHandler handler("Icons/Nowhere_16.svg");
        const std::string first = Text(SourceThumbnail::FindIconPath(kSource));
        // Asking again must give the same path without a second warning, which the count below
        // checks.
        const std::string second = Text(SourceThumbnail::FindIconPath(kSource));
        // Only the end of the path is compared, because the part before it is not fixed by this
        // test.
        EXPECT_TRUE(std::string_view(first).ends_with("Icons/AssetBrowser/Default_16.svg")) << first;
        EXPECT_EQ(first, second);
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0], "Asset Browser: Unable to find source icon file in any source folders or gems: Icons/Nowhere_16.svg\n");
        // An unknown source has no handlers asked and shows the default too.
        EXPECT_EQ(Text(SourceThumbnail::FindIconPath(VQ::Uuid::CreateRandom())), first);
    }

    TEST(AssetBrowserThumbnails, ProductIconComesFromItsAssetType)
    {
        KnownSources sources;
        const VQ::Uuid type = VQ::Uuid::CreateRandom();
        // No handler is connected for this type yet, so the default product icon is returned, as a
        // relative path.
        EXPECT_EQ(Text(ProductThumbnail::FindIconPath(type)), "Icons/AssetBrowser/DefaultProduct_16.svg");
        struct Case { const char* icon; std::string expected; };
        // Resource and absolute paths come back unchanged, and a relative one is resolved if the
        // asset system knows it. Unlike a source icon, a relative path that is not found, such as
        // Icons/Lost.svg, is returned as given and not replaced by the default.
        for (const Case& c : { Case{ ":/r.svg", ":/r.svg" }, Case{ "/abs/p.svg", "/abs/p.svg" },
                               Case{ "Icons/Found_16.svg", "/gems/icons/Icons/Found_16.svg" },
                               Case{ "Icons/Lost.svg", "Icons/Lost.svg" } })
        {
            TypeIcon handler(type, c.icon);
            EXPECT_EQ(Text(ProductThumbnail::FindIconPath(type)), c.expected) << c.icon;
        }
    }

    TEST(AssetBrowserThumbnails, LoadReadsThePictureOrFails)
    {
        VqTest::EditorApplication();
        // Without an engine root holding the default icon the load fails instead of showing garbage.
        ProductThumbnail missing(std::make_shared<ProductThumbnailKey>(VQ::Data::AssetId(kSource, 0)));
        // The state is read right after this call, so Load() must have finished, with its result
        // set, by the time it returns.
        missing.Load();
        EXPECT_EQ(missing.GetState(), Thumbnailer::Thumbnail::State::Failed);
        EXPECT_TRUE(missing.GetPixmap().isNull());
    }
} // namespace
