/*
 * Guards the stored form of the render pipeline and scene descriptors. The fixture reflects the
 * types into its own serialize context; one test compares ids, versions and keys with literals,
 * and the others write an object as XML and load it over a second one. What is compared afterwards
 * must have come through the stream, because the target starts out with different values.
 */
#include <Lumora/RPI.Reflect/System/RenderPipelineDescriptor.h>
#include <Lumora/RPI.Reflect/System/SceneDescriptor.h>

#include <Tests/RPI/ReflectedClassFields.h>

#include <Lumora/RHI/ReflectSystemComponent.h>

#include <Tests/Common/NameDictionaryScope.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VQ::RPI;

    // The members are built before the constructor body runs, so the name dictionary and the
    // context both exist when the types are reflected. Declared first, m_names is also destroyed
    // last, after the context.
    class PipelineDescriptorsTest : public ::testing::Test
    {
    protected:
        PipelineDescriptorsTest()
        {
            VQ::Name::Reflect(&m_context);
            VQ::RHI::ReflectSystemComponent::Reflect(&m_context);
            PipelineRenderSettings::Reflect(&m_context);
            RenderPipelineDescriptor::Reflect(&m_context);
            SceneDescriptor::Reflect(&m_context);
        }

        //! The object written as XML and read back over a target that differs in every field.
        template<class T>
        T RoundTrip(const T& source, T target)
        {
            // The buffer has to outlive both streams, which work on it without owning it.
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &source, VQ::VqTypeInfo<T>::Uuid(), &m_context));
            // Made only after the save, since the buffer may move while it grows and the address
            // taken here must be the final one.
            VQ::IO::MemoryStream in(bytes.data(), bytes.size());
            EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &m_context, VQ::VqTypeInfo<T>::Uuid(), &target));
            // The target came in by value, so the caller's object stays as it was and can serve
            // again as a source or for comparison.
            return target;
        }

        VqTest::NameDictionaryScope m_names;
        VQ::SerializeContext m_context;
    };

    TEST_F(PipelineDescriptorsTest, BothDescriptorsAreStoredUnderTheirIdsVersionsAndKeys)
    {
        // Each case gives the class id, the version and the element names. The scene descriptor
        // has a single key; its name is not among them, which the last test confirms with values.
        const RpiTest::ExpectedClass cases[] = {
            { VQ::Uuid::CreateString("{B1A5CF41-AC8D-440E-A1E9-3544D7F3445B}"), 2,
                { "Name", "MainViewTag", "RootPassTemplate", "MaterialPipelineTag", "ExecuteOnce", "RenderSettings", "DefaultAAMethod",
                    "AllowModification", "AllowSubpassMerging" } },
            { VQ::Uuid::CreateString("{B561F34F-A60A-4A02-82FD-E8A4A032BFDB}"), 1, { "FeatureProcessors" } },
        };
        for (const RpiTest::ExpectedClass& c : cases)
        {
            RpiTest::ExpectReflectedAs(m_context, c);
        }
    }

    // Both directions are needed: loading defaults over changed values shows that defaults are
    // restored as well, and loading changed values over defaults shows that they are stored at
    // all.
    TEST_F(PipelineDescriptorsTest, APipelineDescriptorRoundTripsWithItsDefaultsAndWithChangedValues)
    {
        RenderPipelineDescriptor changed;
        changed.m_rootPassTemplate = "MainPipelineTemplate";
        changed.m_mainViewTag = "Eye";
        changed.m_name = "Main";
        changed.m_materialPipelineTag = "LowEnd";
        changed.m_renderSettings.m_size = VQ::RHI::Size(640, 480, 1);
        changed.m_renderSettings.m_multisampleState.m_samples = 4;
        changed.m_executeOnce = true;
        changed.m_allowModification = true;
        changed.m_allowSubpassMerging = true;
        changed.m_defaultAAMethod = "SMAA";

        // The target already holds "Eye", 4 samples and true flags. A field left out of the stream
        // would keep those values and fail the checks below.
        const RenderPipelineDescriptor defaults = RoundTrip(RenderPipelineDescriptor(), changed);
        EXPECT_EQ(defaults.m_mainViewTag, "MainCamera");
        EXPECT_EQ(defaults.m_materialPipelineTag, "MainPipeline");
        EXPECT_EQ(defaults.m_defaultAAMethod, "MSAA");
        EXPECT_TRUE(defaults.m_name.empty());
        EXPECT_TRUE(defaults.m_rootPassTemplate.empty());
        // One check for three flags: it fails as soon as one of them is still true.
        EXPECT_FALSE(defaults.m_executeOnce || defaults.m_allowModification || defaults.m_allowSubpassMerging);
        EXPECT_EQ(defaults.m_renderSettings.m_size, VQ::RHI::Size(1, 1, 1));
        EXPECT_EQ(defaults.m_renderSettings.m_multisampleState.m_samples, 1u);

        // Now the target is a new descriptor, so "Main", 640 x 480 and the rest can only come from
        // the stream.
        const RenderPipelineDescriptor loaded = RoundTrip(changed, RenderPipelineDescriptor());
        EXPECT_EQ(loaded.m_rootPassTemplate, "MainPipelineTemplate");
        EXPECT_EQ(loaded.m_mainViewTag, "Eye");
        EXPECT_EQ(loaded.m_name, "Main");
        EXPECT_EQ(loaded.m_materialPipelineTag, "LowEnd");
        EXPECT_EQ(loaded.m_renderSettings.m_size, VQ::RHI::Size(640, 480, 1));
        EXPECT_EQ(loaded.m_renderSettings.m_multisampleState.m_samples, 4u);
        EXPECT_TRUE(loaded.m_executeOnce && loaded.m_allowModification && loaded.m_allowSubpassMerging);
        EXPECT_EQ(loaded.m_defaultAAMethod, "SMAA");
    }

    // The name is set on the source and absent from the target, so it would appear in the loaded
    // object only if it had been written.
    TEST_F(PipelineDescriptorsTest, ASceneDescriptorsNameIsNeverStored)
    {
        SceneDescriptor named;
        named.m_nameId = VQ::Name("Main");
        named.m_featureProcessorNames = { "MeshProcessor", "SkyProcessor" };
        const SceneDescriptor loaded = RoundTrip(named, SceneDescriptor());
        EXPECT_TRUE(loaded.m_nameId.IsEmpty());
        // The list is compared as a whole, so the order of the feature processors has to survive
        // too.
        EXPECT_EQ(loaded.m_featureProcessorNames, named.m_featureProcessorNames);
    }
} // namespace
