/*
 * Sends AssetBundleManifest objects through object streams and back, and checks both the text
 * written and the manifest read. The value of m_bundleVersion picks the layout: 3 is written as
 * AssetBundleManifest version 3, while 1 and 2 are written as AssetBundleManifestV2 version 2 and
 * turned back into the current type on reading. The fixture registers the types in its own
 * serialize context, Write and Read share that context, and the recording trace collects the
 * errors that a read reports.
 */
#include <VqFramework/Asset/AssetBundleManifest.h>

#include <Tests/Common/RecordingTrace.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqFramework::AssetBundleManifest;

    class AssetBundleManifestTest : public ::testing::Test
    {
    protected:
        // Both calls must come before a Write or Read, which look the types up in m_context.
        AssetBundleManifestTest()
        {
            VQ::IO::PathReflect(&m_context);
            AssetBundleManifest::ReflectSerialize(&m_context);
        }

        // Returns the raw stream bytes in a string. The string is built from a range, so zero
        // bytes in a binary stream do not cut it short.
        std::string Write(const AssetBundleManifest& manifest, VQ::DataStream::StreamType type = VQ::DataStream::StreamXml)
        {
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(stream, type, &manifest, VQ::VqTypeInfo<AssetBundleManifest>::Uuid(), &m_context));
            return std::string(bytes.begin(), bytes.end());
        }

        // Takes binary streams as well as XML, since the format is not passed in but left to the
        // loader. The caller owns the result and checks it for null before use.
        std::unique_ptr<AssetBundleManifest> Read(const std::string& xml)
        {
            VQStd::vector<VQ::u8> bytes(xml.begin(), xml.end());
            VQ::IO::ByteContainerStream stream(&bytes);
            return std::unique_ptr<AssetBundleManifest>(VQ::Utils::LoadObjectFromStream<AssetBundleManifest>(stream, &m_context));
        }

        static std::vector<std::string> Levels(const AssetBundleManifest& manifest)
        {
            std::vector<std::string> levels;
            for (const VQ::IO::Path& path : manifest.GetLevelDirectories())
            {
                levels.emplace_back(path.c_str());
            }
            return levels;
        }

        static bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context{ true, false };
    };

    TEST_F(AssetBundleManifestTest, CurrentManifestRoundTripsInTheCurrentLayout)
    {
        AssetBundleManifest manifest;
        EXPECT_EQ(manifest.m_bundleVersion, 3);
        EXPECT_STREQ(AssetBundleManifest::s_manifestFileName, "manifest.xml");
        manifest.m_catalogName = "delta.xml";
        manifest.m_dependentBundleNames = { "base.pak", "levels.pak" };
        manifest.SetLevelsDirectory({ VQ::IO::Path("levels/one"), VQ::IO::Path("levels/two") });

        const std::string xml = Write(manifest);
        // The quote after the name matters: the name must end there, so AssetBundleManifestV2
        // would not match.
        EXPECT_TRUE(Contains(xml, "name=\"AssetBundleManifest\" version=\"3\"")) << xml;
        EXPECT_FALSE(Contains(xml, "AssetBundleManifestV2")) << xml;
        for (const char* field : { "BundleVersion", "CatalogName", "DependentBundleNames", "LevelNames" })
        {
            EXPECT_TRUE(Contains(xml, std::string("field=\"") + field + "\"")) << field;
        }

        const auto read = Read(xml);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_bundleVersion, 3);
        EXPECT_EQ(read->m_catalogName, "delta.xml");
        EXPECT_EQ(read->m_dependentBundleNames, manifest.m_dependentBundleNames);
        EXPECT_EQ(Levels(*read), (std::vector<std::string>{ "levels/one", "levels/two" }));
        EXPECT_TRUE(m_trace.Errors().empty());

        // With removal switched on, the same reflect call takes the class out of the context
        // instead of adding it, so the lookup by type id then finds nothing.
        m_context.EnableRemoveReflection();
        AssetBundleManifest::ReflectSerialize(&m_context);
        m_context.DisableRemoveReflection();
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<AssetBundleManifest>::Uuid()), nullptr);
    }

    TEST_F(AssetBundleManifestTest, OldBundleVersionIsWrittenInTheOldLayoutAndConvertedBack)
    {
        AssetBundleManifest manifest;
        manifest.m_bundleVersion = 2;
        manifest.m_catalogName = "old.xml";
        manifest.SetLevelsDirectory({ VQ::IO::Path("a/b"), VQ::IO::Path("c") });

        const std::string legacy = Write(manifest);
        EXPECT_TRUE(Contains(legacy, "name=\"AssetBundleManifestV2\" version=\"2\"")) << legacy;
        EXPECT_TRUE(Contains(legacy, "value=\"a/b\"")) << legacy;

        const auto read = Read(legacy);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_bundleVersion, 2);
        EXPECT_EQ(read->m_catalogName, "old.xml");
        EXPECT_EQ(Levels(*read), (std::vector<std::string>{ "a/b", "c" }));
        EXPECT_TRUE(m_trace.Errors().empty());

        const auto fromBinary = Read(Write(manifest, VQ::DataStream::StreamBinary));
        ASSERT_NE(fromBinary, nullptr);
        EXPECT_EQ(fromBinary->m_bundleVersion, 2);
        EXPECT_EQ(Levels(*fromBinary), (std::vector<std::string>{ "a/b", "c" }));

        // The manifest read from the old file is written the old way again, and
        // the same context still writes a current manifest the current way.
        EXPECT_TRUE(Contains(Write(*read), "name=\"AssetBundleManifestV2\" version=\"2\""));
        EXPECT_TRUE(Contains(Write(AssetBundleManifest()), "name=\"AssetBundleManifest\" version=\"3\""));
    }

    TEST_F(AssetBundleManifestTest, StoredOldElementsConvertWhateverTheCaseOfTheirLevelNames)
    {
        AssetBundleManifest manifest;
        // Bundle version 1 still gets the V2 element with class version 2; the 1 travels as a
        // value inside it. The two versions are separate, and the edits below rely on that.
        manifest.m_bundleVersion = 1;
        manifest.SetLevelsDirectory({ VQ::IO::Path("x"), VQ::IO::Path("y/z") });
        const std::string legacy = Write(manifest);
        ASSERT_TRUE(Contains(legacy, "field=\"LevelNames\""));

        struct Case
        {
            const char* m_name;
            std::string m_xml;
            std::vector<std::string> m_levels;
            std::size_t m_errors;
        };
        std::string lowerCase = legacy;
        // 18 is the length of the text searched for, quotes included.
        lowerCase.replace(lowerCase.find("field=\"LevelNames\""), 18, "field=\"levelNames\"");
        std::string withoutLevels = legacy;
        // Cuts out the whole level names element: from the last '<' before the field name to the
        // end of the next "</Class>", which is 8 characters long. The entries inside must not use
        // that closing tag, or the cut would end too early.
        const std::size_t start = withoutLevels.rfind('<', withoutLevels.find("field=\"LevelNames\""));
        const std::size_t end = withoutLevels.find("</Class>", start) + 8;
        withoutLevels.erase(start, end - start);
        const std::string storedVersion = "name=\"AssetBundleManifestV2\" version=\"2\"";
        // The stored class version is lowered to 1 as well, so this case covers an older element
        // together with a missing field.
        withoutLevels.replace(withoutLevels.find(storedVersion), storedVersion.size(), "name=\"AssetBundleManifestV2\" version=\"1\"");
        // Missing level names are reported but do not fail the read: the manifest still comes
        // back, with no levels and one error.
        const Case cases[] = {
            { "as written", legacy, { "x", "y/z" }, 0 },
            { "lower-case name", lowerCase, { "x", "y/z" }, 0 },
            { "no level names", withoutLevels, {}, 1 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Errors pile up in the trace, so without the clear the count for one case would
            // include those of the cases before it.
            m_trace.Clear();
            const auto read = Read(c.m_xml);
            ASSERT_NE(read, nullptr) << c.m_xml;
            EXPECT_EQ(read->m_bundleVersion, 1);
            EXPECT_EQ(Levels(*read), c.m_levels);
            const auto errors = m_trace.Errors();
            ASSERT_EQ(errors.size(), c.m_errors);
            if (c.m_errors == 1)
            {
                EXPECT_EQ(errors[0], "AssetBundleManifest: Unable to read \"levelNames\" from AssetBundleManifest version 1 ");
            }
        }
    }
} // namespace
