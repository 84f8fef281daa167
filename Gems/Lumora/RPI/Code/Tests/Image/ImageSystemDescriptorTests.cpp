/*
 * Stores three image pool settings as XML, cuts one of them out of the text and loads the
 * remainder into a new descriptor, so that the stored values and the fallback for an absent one
 * can be checked in a single pass.
 */
#include <Lumora/RPI.Reflect/Image/ImageSystemDescriptor.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{
    using VQ::RPI::ImageSystemDescriptor;

    TEST(ImageSystemDescriptor, StoredSettingsReadBackAndAMissingAttachmentPoolSizeKeepsItsDefault)
    {
        VQ::SerializeContext context;
        ImageSystemDescriptor::Reflect(&context);

        ImageSystemDescriptor stored;
        stored.m_systemStreamingImagePoolSize = 64;
        stored.m_systemStreamingImagePoolMipBias = -2;
        stored.m_systemAttachmentImagePoolSize = 1024;
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &stored, VQ::VqTypeInfo<ImageSystemDescriptor>::Uuid(), &context));

        std::string text(bytes.begin(), bytes.end());
        ASSERT_NE(text.find("SystemAttachmentImagePoolSize"), std::string::npos);
        // Takes out the whole line around the name, its line break included. This relies on the
        // writer giving the element a line of its own, so the XML around it stays readable.
        text = std::regex_replace(text, std::regex("[^\\n]*SystemAttachmentImagePoolSize[^\\n]*\\n"), "");
        ImageSystemDescriptor loaded;
        VQ::IO::MemoryStream in(text.data(), text.size());
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<ImageSystemDescriptor>::Uuid(), &loaded));
        EXPECT_EQ(loaded.m_systemStreamingImagePoolSize, 64u);
        EXPECT_EQ(loaded.m_systemStreamingImagePoolMipBias, -2);
        // The stored 1024 went with its line, so the load has nothing to write here and the value
        // a new descriptor starts with remains: 512 * 1024 * 1024 = 536870912.
        EXPECT_EQ(loaded.m_systemAttachmentImagePoolSize, 536870912u);
    }
} // namespace
