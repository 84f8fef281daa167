/*
 * Saves one Labelled object as binary, XML and JSON and loads each result into a fresh object,
 * which must match the source field by field. The context reflected at the start serves both
 * directions, and a trace spanning the whole test must end without errors.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VQ::DataStream;

    struct Labelled
    {
        VQ_TYPE_INFO(Labelled, "{7C1D9E20-4B6A-4F3C-9D2E-1A5B6C7D8E90}")
        VQStd::string m_label;
        VQ::Uuid m_id;
        VQStd::string m_empty;
        VQStd::bitset<64> m_flags;
    };

    TEST(StringUuidAndBitSetFields, RoundTripInEveryStreamForm)
    {
        // Created first so that errors from reflection count as well as those from saving and
        // loading.
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        context.Class<Labelled>()->Field("label", &Labelled::m_label)->Field("id", &Labelled::m_id)->Field("empty", &Labelled::m_empty)->Field("flags", &Labelled::m_flags);

        Labelled source;
        // The markup characters and quotes have meaning in XML or JSON, so they come back intact
        // only if the text forms escape them.
        source.m_label = "a text longer than the short-string storage, with <xml> & \"quotes\"";
        source.m_id = VQ::Uuid::CreateString("{0CBE6A7C-9D19-4D41-B29C-A52476BB337A}");
        // Sets bits 63, 2 and 0, so a value cut to 32 bits would lose the top one and fail the
        // comparison.
        source.m_flags = VQStd::bitset<64>(0x8000000000000005ull);
        for (auto type : { DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson })
        {
            SCOPED_TRACE(static_cast<int>(type));
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &source, VQ::VqTypeInfo<Labelled>::Uuid(), &context));
            if (type == DataStream::StreamXml)
            {
                const std::string text(bytes.begin(), bytes.end());
                EXPECT_NE(text.find("{0CBE6A7C-9D19-4D41-B29C-A52476BB337A}"), std::string::npos);
            }
            Labelled loaded;
            // A new object's m_empty is already empty. Filling it first proves that loading
            // overwrites the field with the stored empty string.
            loaded.m_empty = "not empty";
            VQ::IO::ByteContainerStream in(&bytes);
            ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<Labelled>::Uuid(), &loaded));
            EXPECT_EQ(loaded.m_label, source.m_label);
            EXPECT_EQ(loaded.m_id, source.m_id);
            EXPECT_TRUE(loaded.m_empty.empty());
            EXPECT_EQ(loaded.m_flags, source.m_flags);
        }
        EXPECT_TRUE(trace.Errors().empty());
    }
} // namespace
