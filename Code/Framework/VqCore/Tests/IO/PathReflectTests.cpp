#include "Common/RecordingTrace.h"

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/Serialization/SerializeContext.h>

#include "Common/SerializerOf.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VQ::IO::ByteContainerStream;
    using VQ::IO::FixedMaxPath;
    using VQ::IO::Path;

    class PathReflectTest : public ::testing::Test
    {
    protected:
        void SetUp() override { VQ::IO::PathReflect(&m_context); }

        template<class T>
        VQ::Serialize::IDataSerializer& SerializerOf()
        {
            return VqTest::SerializerOf<T>(m_context);
        }

        template<class T>
        std::string Saved(const T& path)
        {
            ByteContainerStream::Container bytes;
            ByteContainerStream stream(&bytes);
            const std::size_t written = SerializerOf<T>().Save(&path, stream);
            EXPECT_EQ(written, bytes.size());
            return std::string(bytes.begin(), bytes.end());
        }

        template<class T>
        T Loaded(const std::string& text)
        {
            ByteContainerStream::Container bytes(text.begin(), text.end());
            ByteContainerStream stream(&bytes);
            T path("leftover");
            EXPECT_TRUE(SerializerOf<T>().Load(&path, stream, 0));
            return path;
        }

        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context;
    };

    TEST_F(PathReflectTest, PathTypesHaveTheirIdentities)
    {
        EXPECT_EQ(VQ::VqTypeInfo<Path>::Uuid(), VQ::Uuid::CreateString("{88E0A40F-3085-4CAB-8B11-EF5A2659C71A}"));
        EXPECT_EQ(VQ::VqTypeInfo<FixedMaxPath>::Uuid(), VQ::Uuid::CreateString("{FA6CA49F-376A-417C-9767-DD50744DF203}"));
        EXPECT_EQ(VQ::VqTypeInfo<VQ::IO::PathView>::Uuid(), VQ::Uuid::CreateString("{A3F81F4A-F87C-4CD6-8328-7E9C9C83D131}"));
    }

    TEST_F(PathReflectTest, SavedAsTextWithForwardSlashesAndLoadedNormalized)
    {
        EXPECT_EQ(Saved(Path("C:\\dir\\file.txt")), "C:/dir/file.txt");
        EXPECT_EQ(Saved(FixedMaxPath("C:\\dir\\file.txt")), "C:/dir/file.txt");
        EXPECT_EQ(Loaded<Path>("a/./b/../c").Native(), "a/c");
        EXPECT_EQ(Loaded<FixedMaxPath>("a/./b/../c").Native(), "a/c");
        EXPECT_TRUE(Loaded<Path>("").empty());

        auto& serializer = SerializerOf<Path>();
        const Path dotted("a/./b");
        const Path plain("a/b");
        EXPECT_TRUE(serializer.CompareValueData(&dotted, &plain));
        const Path other("a/c");
        EXPECT_FALSE(serializer.CompareValueData(&dotted, &other));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PathReflectTest, TextKeepsBackslashesUntilLoaded)
    {
        ByteContainerStream::Container bytes;
        ByteContainerStream stream(&bytes);
        EXPECT_EQ(SerializerOf<Path>().TextToData("dir\\file", 0, stream), 8u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "dir\\file");
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        ByteContainerStream::Container textBytes;
        ByteContainerStream text(&textBytes);
        EXPECT_EQ(SerializerOf<Path>().DataToText(stream, text, false), 8u);
        EXPECT_EQ(textBytes, bytes);
    }

    TEST_F(PathReflectTest, AFixedPathNeverTakesMoreThanItHolds)
    {
        const std::string longText(2000, 'x');
        const FixedMaxPath path = Loaded<FixedMaxPath>(longText);
        EXPECT_LE(path.Native().size(), 1024u);
    }
} // namespace
