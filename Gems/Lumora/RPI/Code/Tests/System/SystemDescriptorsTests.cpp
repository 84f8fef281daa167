/*
 * Guards the stored form of the RPI system settings and the smaller records inside them. One test
 * compares versions and element names with literals; the other sends a whole RPISystemDescriptor
 * through XML, once with its defaults and once with changed values. Each test reflects the types
 * into a context of its own, so neither depends on what the other registered.
 */
#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/System/SystemDescriptors.h>

#include <Tests/RPI/ReflectedClassFields.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    // Settings saved earlier are matched by these names and versions, so a renamed element or a
    // new version has to show up here as a deliberate change.
    TEST(SystemDescriptorsTest, EachRecordIsStoredUnderItsVersionAndKeys)
    {
        VQ::SerializeContext context;
        ImageSystemDescriptor::Reflect(&context);
        // There are no separate calls for the dynamic draw and ray tracing records, though both
        // are expected below: they have to be registered by one of the calls made here.
        RPISystemDescriptor::Reflect(&context);
        GpuQuerySystemDescriptor::Reflect(&context);
        FeatureProcessorDescriptor::Reflect(&context);
        AssetReference::Reflect(&context);
        // Each case gives the class id, the version and the element names. The ids are taken from
        // the types themselves, so these cases follow a changed id rather than report it.
        const RpiTest::ExpectedClass cases[] = {
            { VQ::VqTypeInfo<RPISystemDescriptor>::Uuid(), 7,
                { "CommonSrgsShaderAssetPath", "ImageSystemDescriptor", "GpuQuerySystemDescriptor", "DynamicDrawSystemDescriptor", "RayTracingSystemDescriptor",
                    "NullRenderer" } },
            { VQ::VqTypeInfo<GpuQuerySystemDescriptor>::Uuid(), 0,
                { "OcclusionQueryCount", "StatisticsQueryCount", "TimestampQueryCount", "StatisticsQueryFlags" } },
            { VQ::VqTypeInfo<DynamicDrawSystemDescriptor>::Uuid(), 0, { "DynamicBufferPoolSize" } },
            { VQ::VqTypeInfo<RayTracingSystemDescriptor>::Uuid(), 0,
                { "EnableBlasCompaction", "MaxBlasCreatedPerFrame", "RayTracingCompactionQueryPoolSize" } },
            { VQ::VqTypeInfo<FeatureProcessorDescriptor>::Uuid(), 0, { "MaxRenderGraphLatency" } },
            { VQ::VqTypeInfo<AssetReference>::Uuid(), 0, { "FilePath", "AssetId" } },
        };
        for (const RpiTest::ExpectedClass& c : cases)
        {
            RpiTest::ExpectReflectedAs(context, c);
        }
        // The id of the outer record is therefore pinned to a literal on its own.
        EXPECT_EQ(VQ::VqTypeInfo<RPISystemDescriptor>::Uuid(), VQ::Uuid::CreateString("{96DAC3DA-40D4-4C03-8D6A-3181E843262A}"));
    }

    // The default values are part of the contract: a settings file that leaves a field out gets
    // them, so they are written out as numbers instead of being compared with a new descriptor.
    TEST(SystemDescriptorsTest, ANewDescriptorRoundTripsWithItsDefaultsAndAChangedOneWithItsValues)
    {
        VQ::SerializeContext context;
        ImageSystemDescriptor::Reflect(&context);
        RPISystemDescriptor::Reflect(&context);
        GpuQuerySystemDescriptor::Reflect(&context);

        // Saves the source, loads it into another descriptor and returns that one. The context is
        // captured by reference and must already hold the reflected types.
        const auto roundTrip = [&context](const RPISystemDescriptor& source)
        {
            // Holds the XML for both streams and has to live until the load is done.
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &source, VQ::VqTypeInfo<RPISystemDescriptor>::Uuid(), &context));
            RPISystemDescriptor loaded;
            // The path and the query flags are spoiled on purpose, so that their defaults can only
            // come back through the stream. The other fields of the target start from their usual
            // defaults.
            loaded.m_commonSrgsShaderAssetPath = "overwritten";
            loaded.m_gpuQuerySystemDescriptor.m_statisticsQueryFlags = 0;
            // Created after the save, when the buffer no longer grows and its address is settled.
            VQ::IO::MemoryStream in(bytes.data(), bytes.size());
            EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<RPISystemDescriptor>::Uuid(), &loaded));
            return loaded;
        };

        const RPISystemDescriptor defaults = roundTrip(RPISystemDescriptor());
        EXPECT_EQ(defaults.m_commonSrgsShaderAssetPath, "shaders/sceneandviewsrgs.vqshader");
        EXPECT_FALSE(defaults.m_isNullRenderer);
        EXPECT_EQ(defaults.m_gpuQuerySystemDescriptor.m_occlusionQueryCount, 128u);
        EXPECT_EQ(defaults.m_gpuQuerySystemDescriptor.m_statisticsQueryCount, 256u);
        EXPECT_EQ(defaults.m_gpuQuerySystemDescriptor.m_timestampQueryCount, 256u);
        EXPECT_EQ(defaults.m_gpuQuerySystemDescriptor.m_statisticsQueryFlags, 1255u);
        EXPECT_EQ(defaults.m_dynamicDrawSystemDescriptor.m_dynamicBufferPoolSize, 16777216u);
        EXPECT_EQ(defaults.m_imageSystemDescriptor.m_systemAttachmentImagePoolSize, 536870912u);
        EXPECT_EQ(defaults.m_imageSystemDescriptor.m_systemStreamingImagePoolSize, 0u);
        EXPECT_TRUE(defaults.m_rayTracingSystemDescriptor.m_enableBlasCompaction);
        // The default is negative, so the field must stay signed on its way through the stream.
        EXPECT_EQ(defaults.m_rayTracingSystemDescriptor.m_maxBlasCreatedPerFrame, -1);
        EXPECT_EQ(defaults.m_rayTracingSystemDescriptor.m_rayTracingCompactionQueryPoolSize, 256u);

        RPISystemDescriptor changed;
        changed.m_commonSrgsShaderAssetPath = "shaders/custom.vqshader";
        changed.m_isNullRenderer = true;
        // Bit 40 makes this 1099511627779, which needs 64 bits. Cut to 32 bits it would come back
        // as 3.
        changed.m_gpuQuerySystemDescriptor.m_statisticsQueryFlags = (1ull << 40) | 3;
        changed.m_dynamicDrawSystemDescriptor.m_dynamicBufferPoolSize = 1024;
        // A negative bias checks that the sign is kept as well.
        changed.m_imageSystemDescriptor.m_systemStreamingImagePoolMipBias = -2;
        changed.m_rayTracingSystemDescriptor.m_maxBlasCreatedPerFrame = 12;
        // Here the target's own path is "overwritten" and its flags are 0, so neither can be
        // mistaken for the changed values.
        const RPISystemDescriptor loaded = roundTrip(changed);
        EXPECT_EQ(loaded.m_commonSrgsShaderAssetPath, "shaders/custom.vqshader");
        EXPECT_TRUE(loaded.m_isNullRenderer);
        EXPECT_EQ(loaded.m_gpuQuerySystemDescriptor.m_statisticsQueryFlags, (1ull << 40) | 3);
        EXPECT_EQ(loaded.m_dynamicDrawSystemDescriptor.m_dynamicBufferPoolSize, 1024u);
        EXPECT_EQ(loaded.m_imageSystemDescriptor.m_systemStreamingImagePoolMipBias, -2);
        EXPECT_EQ(loaded.m_rayTracingSystemDescriptor.m_maxBlasCreatedPerFrame, 12);
    }
} // namespace
