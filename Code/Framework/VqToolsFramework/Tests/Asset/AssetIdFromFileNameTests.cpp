/*
 * Tests how a file name is turned into an asset id, and how a job's identity is hashed. Three
 * fakes connect to the request buses that a lookup goes through: the product catalog, the source
 * files and the asset processor. A test fills in what the fakes answer, calls
 * FindAssetIdFromFileName, then checks both the returned id and the requests the fakes recorded. A
 * product the catalog knows is returned without a compile, an unknown name is compiled and looked
 * up again, and a source file leads to a choice among its products. The last test stands apart and
 * checks plain JobInfo values.
 */
#include <VqToolsFramework/Asset/AssetIdFromFileName.h>
#include <VqToolsFramework/Asset/AssetJobInfo.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqFramework/Asset/AssetSystemBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Math/Crc.h>

#include <Common/DecimalCommaLocale.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetSystem;
    using VQ::Data::AssetId;
    using VQ::Data::AssetInfo;
    using Status = VqFramework::AssetSystem::AssetStatus;

    // Two made-up asset types. The tests need only that they differ from each other and from the
    // null Uuid, which a lookup takes to mean that a product of whatever type will do.
    const VQ::Uuid Texture = VQ::Uuid::CreateName("texture");
    const VQ::Uuid Model = VQ::Uuid::CreateName("model");

    // Answers from m_byPath by exact, case-sensitive match, so a lookup finds an entry only if it
    // has already brought the name to the spelling used as the key.
    class Catalog : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        Catalog() { BusConnect(); }
        ~Catalog() override { BusDisconnect(); }
        AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType&, bool autoRegister) override
        {
            // A lookup must only read the catalog; registering an unknown path would hand out an
            // id for a file that has no product.
            EXPECT_FALSE(autoRegister);
            // Recorded before the search, so misses are kept too and an empty m_asked proves that
            // the catalog was not consulted by path.
            m_asked.emplace_back(path);
            const auto found = m_byPath.find(path);
            return found == m_byPath.end() ? AssetId() : found->second.m_assetId;
        }
        // Searches by value because the map is keyed by path. An unknown id gives a default
        // AssetInfo, whose id is invalid, rather than an error.
        AssetInfo GetAssetInfoById(const AssetId& id) override
        {
            for (const auto& [path, info] : m_byPath)
            {
                if (info.m_assetId == id)
                {
                    return info;
                }
            }
            return {};
        }
        std::map<std::string, AssetInfo> m_byPath;
        std::vector<std::string> m_asked;
    };

    class Sources : public AssetSystemRequestBus::Handler
    {
    public:
        Sources() { BusConnect(); }
        ~Sources() override { BusDisconnect(); }
        // Reports success even for a path it does not know and then leaves info untouched, so the
        // caller has to look at the id in info and not at the returned bool alone.
        bool GetSourceInfoBySourcePath(const char* path, AssetInfo& info, VQStd::string&) override
        {
            m_askedSource = path;
            if (m_sourcePath == path)
            {
                info.m_assetId = m_source;
                info.m_relativePath = m_sourceRelativePath;
            }
            return true;
        }
        bool GetSourceInfoBySourceUUID(const VQ::Uuid&, AssetInfo&, VQStd::string&) override { return false; }
        // Compares the guid alone, since a source and its products share it and differ in their
        // sub id. For another guid it still returns true and leaves the list as it was passed in.
        bool GetAssetsProducedBySourceUUID(const VQ::Uuid& guid, VQStd::vector<AssetInfo>& products) override
        {
            if (guid == m_source.m_guid)
            {
                products = m_products;
            }
            return true;
        }
        std::string m_sourcePath;
        std::string m_sourceRelativePath; //!< the source's path in its scan folder, as the asset system reports it
        // Holds the last path asked, in the letter case it arrived in; a later lookup overwrites
        // it.
        std::string m_askedSource;
        AssetId m_source;
        VQStd::vector<AssetInfo> m_products;
    };

    //! The asset processor connection: counts compile requests and may add to the catalog meanwhile.
    class Processor : public VqFramework::AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        Processor() { BusConnect(); }
        ~Processor() override { BusDisconnect(); }
        // Records the path, then runs the hook, then reports success whether or not a product has
        // appeared. A lookup therefore can't take the status as proof and has to ask the catalog
        // again.
        Status CompileAssetSync(const VQStd::string& path) override
        {
            m_compiledPaths.emplace_back(path.c_str());
            // The hook is optional; calling an empty std::function would throw.
            if (m_onCompile)
            {
                m_onCompile();
            }
            return Status::AssetStatus_Compiled;
        }
        // Kept apart from the path requests, so a test can tell a compile asked by source id from
        // one asked by name. It does not run m_onCompile.
        Status CompileAssetSyncById(const AssetId& id) override
        {
            m_compiledIds.push_back(id);
            return Status::AssetStatus_Compiled;
        }
        bool EstablishDazazIredizireConnection(const VqFramework::AssetSystem::ConnectionSettings&) override { return false; }
        bool WaitUntilDazazIredizireConnected(float) override { return false; }
        bool WaitUntilDazazIredizireReady(float) override { return false; }
        // The fake claims to be ready and connected, so code that asks first finds a processor to
        // work with.
        bool DazazIredizireIsReady() override { return true; }
        bool ConnectedWithDazazIredizire() override { return true; }
        bool NegotiationWithDazazIredizireFailed() override { return false; }
        void StartDisconnectingDazazIredizire() override {}
        bool DisconnectedWithDazazIredizire() override { return false; }
        bool WaitUntilDazazIredizireDisconnected(float) override { return false; }
        // The requests from here on give fixed answers and record nothing. A lookup that switched
        // to a _FlushIO variant would leave m_compiledPaths and m_compiledIds empty and fail the
        // tests that expect an entry there.
        Status CompileAssetSync_FlushIO(const VQStd::string&) override { return {}; }
        Status CompileAssetSyncById_FlushIO(const AssetId&) override { return {}; }
        Status GetAssetStatusById(const AssetId&) override { return {}; }
        Status GetAssetStatusById_FlushIO(const AssetId&) override { return {}; }
        Status GetAssetStatus(const VQStd::string&) override { return {}; }
        Status GetAssetStatus_FlushIO(const VQStd::string&) override { return {}; }
        Status GetAssetStatusSearchType(const VQStd::string&, int) override { return {}; }
        Status GetAssetStatusSearchType_FlushIO(const VQStd::string&, int) override { return {}; }
        bool EscalateAssetByUuid(const VQ::Uuid&) override { return false; }
        bool EscalateAssetBySearchTerm(VQStd::string_view) override { return false; }
        void ShowDazazIredizire() override {}
        void UpdateSourceControlStatus(bool) override {}
        void ShowInDazazIredizire(const VQStd::string&) override {}
        void GetUnresolvedProductReferences(AssetId, VQ::u32&, VQ::u32&) override {}
        float GetDazazIredizirePingTimeMilliseconds() override { return 0; }
        bool SaveCatalog() override { return false; }

        std::vector<std::string> m_compiledPaths;
        std::vector<AssetId> m_compiledIds;
        std::function<void()> m_onCompile;
    };

    // Builds a catalog entry for a product of the given source. Only the guid of source is used:
    // with m_source and subId 2 the product's id is the source's guid with sub id 2.
    AssetInfo Product(const char* path, const VQ::Uuid& type, VQ::u32 subId, const AssetId& source)
    {
        AssetInfo info;
        info.m_assetId = AssetId(source.m_guid, subId);
        info.m_assetType = type;
        info.m_relativePath = path;
        return info;
    }

    // GoogleTest builds a new fixture for each test, so the fakes start empty and connected, and
    // disconnect when the test ends.
    class AssetIdFromFileNameTest : public ::testing::Test
    {
    protected:
        Catalog m_catalog;
        Sources m_sources;
        Processor m_processor;
        // The source itself has sub id 0 while the products in these tests use 1 and up, so a
        // lookup that returned the source instead of a product would be noticed.
        AssetId m_source{ VQ::Uuid::CreateName("source"), 0 };
    };

    TEST_F(AssetIdFromFileNameTest, AKnownProductIsFoundWithoutCompilingWhateverTheSpelling)
    {
        m_catalog.m_byPath["textures/wall.tex"] = Product("textures/wall.tex", Texture, 1, m_source);
        // Lower-casing, dropping "." and letting ".." cancel "stone" turns this into
        // "textures/wall.tex", the key above.
        EXPECT_EQ(FindAssetIdFromFileName("Textures/./stone/../Wall.TEX", Texture), AssetId(m_source.m_guid, 1));
        // The doubled slash counts as one, and the null type accepts the Texture entry.
        EXPECT_EQ(FindAssetIdFromFileName("textures//wall.tex", VQ::Uuid()), AssetId(m_source.m_guid, 1));
        EXPECT_TRUE(m_processor.m_compiledPaths.empty());
        EXPECT_TRUE(m_processor.m_compiledIds.empty());
        EXPECT_FALSE(FindAssetIdFromFileName("", Texture).IsValid());
    }

    // The catalog's paths are lower-cased by A to Z alone; under a process locale whose tolower keeps 'I' (a host that
    // adopted a Turkish user's locale) a name must still reach them.
    TEST_F(AssetIdFromFileNameTest, AKnownProductIsFoundWhateverTheProcessLocale)
    {
        const VqTest::ScopedTurkishLocale turkish;
        // Stops the test with a reason on a host without the locale; otherwise it would pass under
        // the default locale and prove nothing.
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        m_catalog.m_byPath["images/icon.tex"] = Product("images/icon.tex", Texture, 1, m_source);
        EXPECT_EQ(FindAssetIdFromFileName("Images/ICON.tex", Texture), AssetId(m_source.m_guid, 1));
        // Shows the name as it reached the catalog. Had the 'I' been kept, it would read
        // "Images/Icon.tex".
        EXPECT_EQ(m_catalog.m_asked.front(), "images/icon.tex");
        EXPECT_TRUE(m_processor.m_compiledPaths.empty());
    }

    TEST_F(AssetIdFromFileNameTest, AnUnknownNameIsCompiledAndLookedUpAgain)
    {
        // The product turns up only while the compile runs: the first catalog request misses and
        // the one after the compile finds sub id 2.
        m_processor.m_onCompile = [this]() { m_catalog.m_byPath["late.tex"] = Product("late.tex", Texture, 2, m_source); };
        EXPECT_EQ(FindAssetIdFromFileName("Late.tex", Texture), AssetId(m_source.m_guid, 2));
        EXPECT_EQ(m_sources.m_askedSource, "Late.tex") << "the source is asked in the input's letter case";
        // The compile, unlike the source request, gets the lower-cased name. Comparing the whole
        // vector also checks that there was just one request.
        EXPECT_EQ(m_processor.m_compiledPaths, std::vector<std::string>{ "late.tex" });

        // Without the hook the processor still reports Compiled, but the catalog gains nothing, so
        // the result must stay invalid.
        m_processor.m_onCompile = nullptr;
        EXPECT_FALSE(FindAssetIdFromFileName("never.tex", Texture).IsValid());
    }

    TEST_F(AssetIdFromFileNameTest, ASourcePicksTheProductSharingTheLongestStart)
    {
        // The catalog knows the name, but as another type: the source decides.
        m_catalog.m_byPath["art/hero.fbx"] = Product("art/hero.fbx", Texture, 9, m_source);
        // m_sourceRelativePath stays empty here, so the products are measured against the name
        // that was passed in.
        m_sources.m_sourcePath = "art/hero.fbx";
        m_sources.m_source = m_source;
        // Scores count the leading characters shared with "art/hero.fbx". The texture would share
        // 8 and beat the 5 of the second entry if its type were ignored. The last entry reaches 12
        // only when letter case is ignored, and a tie must not replace the earlier product.
        m_sources.m_products = {
            Product("art/hero_diffuse.tex", Texture, 1, m_source), // another type: left out
            Product("art/hXXXXXX.model", Model, 2, m_source),      // shares 5
            Product("art/hero.fbx_lod.model", Model, 3, m_source), // shares 12
            Product("Art/Hero.FBX_lod.model", Model, 4, m_source), // shares 12 too: the first stays
        };
        EXPECT_EQ(FindAssetIdFromFileName("art/hero.fbx", Model), AssetId(m_source.m_guid, 3));
        // What gets compiled is the source's own id, once, and not the id of a product.
        EXPECT_EQ(m_processor.m_compiledIds, std::vector<AssetId>{ m_source });

        // The type fits, but 'z' and 'a' differ at the first character, so the score is 0 and
        // being the sole candidate is not enough.
        m_sources.m_products = { Product("zzz.model", Model, 5, m_source) };
        EXPECT_FALSE(FindAssetIdFromFileName("art/hero.fbx", Model).IsValid()) << "a product that shares nothing is never chosen";
    }

    // Products are named relative to their scan folder; a source named by its full path shares no start with them.
    TEST_F(AssetIdFromFileNameTest, ASourceNamedByItsFullPathPicksItsProductAsByItsRelativePath)
    {
        // Measured by this path, which starts with '/', both products would score 0. By the
        // relative path both share the 12 characters of "art/hero.fbx", and the first one wins.
        m_sources.m_sourcePath = "/work/project/Assets/Art/Hero.fbx";
        m_sources.m_sourceRelativePath = "Art/Hero.fbx";
        m_sources.m_source = m_source;
        m_sources.m_products = {
            Product("art/hero.fbx_lod.model", Model, 3, m_source),
            Product("art/hero.fbx_anim.model", Model, 4, m_source),
        };
        EXPECT_EQ(FindAssetIdFromFileName("/work/project/Assets/Art/Hero.fbx", Model), AssetId(m_source.m_guid, 3));
    }

    // A name is text from scripts and users: one that holds a NUL character names no file, not the file its first part names.
    TEST_F(AssetIdFromFileNameTest, ANameHoldingANulCharacterFindsNothingAndCompilesNothing)
    {
        // Catalog and source both know the part before the NUL, so a lookup that cut the name
        // there would succeed by either route.
        m_catalog.m_byPath["textures/wall.tex"] = Product("textures/wall.tex", Texture, 1, m_source);
        m_sources.m_sourcePath = "textures/wall.tex";
        m_sources.m_source = m_source;
        m_sources.m_products = { Product("textures/wall.tex", Texture, 1, m_source) };
        // The length is given because a plain literal would end at the NUL: 17 characters for the
        // path, 1 for the NUL and 6 for ".other" make 24.
        const std::string name("textures/wall.tex\0.other", 24);
        EXPECT_FALSE(FindAssetIdFromFileName(VQStd::string_view(name.data(), name.size()), Texture).IsValid());
        EXPECT_TRUE(m_catalog.m_asked.empty());
        EXPECT_TRUE(m_processor.m_compiledPaths.empty());
        EXPECT_TRUE(m_processor.m_compiledIds.empty());
    }

    // A name whose normal form is empty names no file, as an empty name names none: nothing is asked, nothing compiled.
    TEST_F(AssetIdFromFileNameTest, ANameThatNormalisesToNothingFindsNothingAndCompilesNothing)
    {
        // An entry under the empty path makes the mistake visible: a lookup that passed "" on to
        // the catalog would get a valid id back.
        m_catalog.m_byPath[""] = Product("", Texture, 1, m_source);
        for (const char* name : { ".", "./", "./.", "a/..", "textures/../." })
        {
            EXPECT_FALSE(FindAssetIdFromFileName(name, Texture).IsValid()) << name;
            // The null type is tried as well, since with it no type check could reject the entry
            // by chance.
            EXPECT_FALSE(FindAssetIdFromFileName(name, VQ::Uuid()).IsValid()) << name;
        }
        EXPECT_TRUE(m_catalog.m_asked.empty()) << m_catalog.m_asked.size() << " catalog requests, the first for \""
                                               << (m_catalog.m_asked.empty() ? "" : m_catalog.m_asked.front()) << "\"";
        EXPECT_TRUE(m_processor.m_compiledPaths.empty()) << m_processor.m_compiledPaths.size() << " compile requests";
        EXPECT_TRUE(m_processor.m_compiledIds.empty());
    }

    // A compile runs outside code, which may look a name up itself meanwhile; names come from scripts and users.
    TEST_F(AssetIdFromFileNameTest, ALookupFromInsideACompileAndHostileNamesFindOnlyWhatTheyName)
    {
        // The key is 10005 characters long, so a lookup that cut names to a shorter buffer would
        // miss it.
        const std::string deep = std::string(5000, 'a') + "/" + std::string(5000, 'b') + ".tex";
        m_catalog.m_byPath[deep] = Product(deep.c_str(), Texture, 3, m_source);
        m_catalog.m_byPath["inner.tex"] = Product("inner.tex", Texture, 4, m_source);
        VQ::Data::AssetId innerFound;
        m_processor.m_onCompile = [this, &innerFound]
        {
            m_processor.m_onCompile = nullptr;
            innerFound = FindAssetIdFromFileName("Inner.tex", Texture);
            m_catalog.m_byPath["outer.tex"] = Product("outer.tex", Texture, 5, m_source);
        };
        // "outer.tex" enters the catalog only during its own compile, after the nested lookup has
        // finished, so the outer lookup must still hold its own name and type by then.
        EXPECT_EQ(FindAssetIdFromFileName("outer.tex", Texture), AssetId(m_source.m_guid, 5));
        EXPECT_EQ(innerFound, AssetId(m_source.m_guid, 4));

        EXPECT_EQ(FindAssetIdFromFileName(std::string(5000, 'A') + "/./" + std::string(5000, 'B') + ".TEX", Texture), AssetId(m_source.m_guid, 3));
        // "inner.tex" is in the catalog, so dropping a leading ".." or ignoring a trailing one
        // would wrongly find it. The percent signs would show a name being used as a format
        // string.
        for (const char* hostile : { "..", "../inner.tex", "/..", "inner.tex/..", "%s%n%x", "inner.tex\\.." })
        {
            EXPECT_FALSE(FindAssetIdFromFileName(hostile, Texture).IsValid()) << hostile;
        }
    }

    TEST(JobInfoTest, StatusNamesAndTheHashOfTheJobsIdentity)
    {
        EXPECT_STREQ(JobStatusString(JobStatus::Failed_InvalidSourceNameExceedsMaxLimit), "Failed_InvalidSourceNameExceedsMaxLimit");
        EXPECT_STREQ(JobStatusString(JobStatus::Any), "Any");
        // A value without an enumerator gives an empty string and not a null pointer; EXPECT_STREQ
        // tells the two apart.
        EXPECT_STREQ(JobStatusString(static_cast<JobStatus>(6)), "");
        EXPECT_STREQ(JobStatusString(static_cast<JobStatus>(-2)), "");

        JobInfo empty;
        EXPECT_EQ(empty.m_status, JobStatus::Queued);
        const char* nullId = "{00000000-0000-0000-0000-000000000000}";
        // The empty text fields add nothing to the hashed text, which leaves just the null id in
        // braces.
        EXPECT_EQ(empty.GetHash(), static_cast<VQ::u32>(VQ::Crc32(nullId, std::strlen(nullId), true)));

        JobInfo job;
        job.m_watchFolder = "C:/Proj";
        job.m_sourceFile = "A.png";
        job.m_platform = "pc";
        job.m_jobKey = "Key";
        // Differs from job only in run key, status and error count, which describe one run and
        // must not change the hash.
        JobInfo sameButRun = job;
        sameButRun.m_jobRunKey = job.m_jobRunKey + 1;
        sameButRun.m_status = JobStatus::Failed;
        sameButRun.m_errorCount = 3;
        EXPECT_EQ(job.GetHash(), sameButRun.GetHash());
        // The hashed text is watch folder, source file, platform, job key and id, joined without
        // separators and lower-cased: "C:/Proj", "A.png", "pc" and "Key" become
        // "c:/proja.pngpckey".
        const std::string identity = std::string("c:/proja.pngpckey") + nullId;
        EXPECT_EQ(job.GetHash(), static_cast<VQ::u32>(VQ::Crc32(identity.data(), identity.size())));
        // sameButRun still says "pc", so the platform alone now separates the two hashes.
        job.m_platform = "mac";
        EXPECT_NE(job.GetHash(), sameButRun.GetHash());
    }
} // namespace
