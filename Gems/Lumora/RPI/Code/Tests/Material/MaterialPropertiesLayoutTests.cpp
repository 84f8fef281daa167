/*
 * Checks a layout that maps property names to indexes and indexes to property descriptors. Layouts
 * are built through MaterialPropertiesLayoutTester, which also gives access to the stored name
 * map, so that a test can reorder or damage the map before saving. The layout then goes through an
 * XML object stream and is queried again by name. The tests rest on one rule: a name leads to the
 * descriptor with that name or to a null index, whatever the order or content of the map that was
 * read.
 */
#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>

#include <Tests/RPI/MaterialPropertiesLayoutTester.h>
#include <Tests/RPI/ProductAssetFixture.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace RpiTest
{
    using DataType = MaterialPropertyDataType;

    class MaterialPropertiesLayoutTest : public ProductAssetTest
    {
    protected:
        void SetUp() override
        {
            // The base fixture is set up first, because the reflection below needs the serialize
            // context to exist.
            ProductAssetTest::SetUp();
            MaterialPropertiesLayout::Reflect(Context());
            // Drops whatever the set-up reported, so that a test's check of the trace sees its own
            // reports only.
            m_trace.Clear();
        }

        // The order of the descriptors fixes their indexes: baseColor.factor is 0, baseColor.color
        // 1 and opacity.mode 2. The tests use these numbers directly, so a new property belongs at
        // the end.
        VQStd::intrusive_ptr<MaterialPropertiesLayout> MakeThree()
        {
            return MaterialPropertiesLayoutTester::Make({ MakeDescriptor("baseColor.factor", DataType::Float),
                MakeDescriptor("baseColor.color", DataType::Color), MakeDescriptor("opacity.mode", DataType::Enum, { "Opaque", "Cutout" }) });
        }
    };

    TEST_F(MaterialPropertiesLayoutTest, EmptyLayoutFindsNothing)
    {
        const MaterialPropertiesLayout layout;
        EXPECT_EQ(layout.GetPropertyCount(), 0u);
        EXPECT_TRUE(layout.FindPropertyIndex(VQ::Name("a")).IsNull());
        // A default index is the null index, while index 0 is a valid number that lies past the
        // end of an empty layout. Both must give null instead of reading a descriptor.
        EXPECT_EQ(layout.GetPropertyDescriptor(MaterialPropertyIndex()), nullptr);
        EXPECT_EQ(layout.GetPropertyDescriptor(MaterialPropertyIndex(0)), nullptr);
    }

    TEST_F(MaterialPropertiesLayoutTest, NamesFindTheirDescriptors)
    {
        const auto layout = MakeThree();
        ASSERT_EQ(layout->GetPropertyCount(), 3u);
        for (const char* name : { "baseColor.factor", "baseColor.color", "opacity.mode" })
        {
            // A name made anew from the same text is the same name.
            const MaterialPropertyIndex index = layout->FindPropertyIndex(VQ::Name(std::string(name)));
            // This has to be fatal, since the next line dereferences the descriptor found through
            // the index.
            ASSERT_TRUE(index.IsValid()) << name;
            EXPECT_EQ(layout->GetPropertyDescriptor(index)->GetName(), VQ::Name(name));
        }
        EXPECT_EQ(layout->FindPropertyIndex(VQ::Name("baseColor.color")).GetIndex(), 1u);
        // "baseColor" is only the group part of two names; a lookup matches whole names.
        EXPECT_TRUE(layout->FindPropertyIndex(VQ::Name("baseColor")).IsNull());
        // With three properties the valid indexes are 0 to 2, so 3 is the first one past the end.
        EXPECT_EQ(layout->GetPropertyDescriptor(MaterialPropertyIndex(3)), nullptr);
        // An enumerator's value is its position in the list, so value 1 of { "Opaque", "Cutout" }
        // is "Cutout".
        EXPECT_EQ(layout->GetPropertyDescriptor(MaterialPropertyIndex(2))->GetEnumName(1), VQ::Name("Cutout"));
    }

    TEST_F(MaterialPropertiesLayoutTest, StoredLayoutIsSortedAgainWhenRead)
    {
        auto layout = MakeThree();
        MaterialPropertyDescriptor withOutput = MakeDescriptor("emissive.intensity", DataType::Float);
        MaterialPropertyOutputId output;
        output.m_type = MaterialPropertyOutputType::ShaderOption;
        // Type, pipeline name and the two handles get values that differ from one another, so that
        // a field lost or swapped in the stream shows up in the checks below.
        output.m_materialPipelineName = VQ::Name("forward");
        output.m_containerIndex = VQ::RHI::Handle<>(2);
        output.m_itemIndex = VQ::RHI::Handle<>(5);
        withOutput.m_outputConnections.push_back(output);
        // The layout is built anew with the property that has an output as the fourth one, which
        // puts it at index 3.
        layout = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("baseColor.factor", DataType::Float),
            MakeDescriptor("baseColor.color", DataType::Color), MakeDescriptor("opacity.mode", DataType::Enum, { "Opaque", "Cutout" }),
            withOutput });
        // Stored in the reverse of hash order, as a process with other hashes would have written it.
        auto& pairs = MaterialPropertiesLayoutTester::Indexes(*layout).m_reflectionMap;
        // The map is changed inside the finished layout; the descriptors keep their places, so
        // each pair still gives the right index and only the order of the pairs is off.
        std::reverse(pairs.begin(), pairs.end());

        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, layout.get(),
            VQ::VqTypeInfo<MaterialPropertiesLayout>::Uuid(), Context()));
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        VQStd::intrusive_ptr<MaterialPropertiesLayout> loaded(VQ::Utils::LoadObjectFromStream<MaterialPropertiesLayout>(stream, Context()));
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->GetPropertyCount(), 4u);
        for (const char* name : { "baseColor.factor", "baseColor.color", "opacity.mode", "emissive.intensity" })
        {
            const MaterialPropertyIndex index = loaded->FindPropertyIndex(VQ::Name(name));
            ASSERT_TRUE(index.IsValid()) << name;
            EXPECT_EQ(loaded->GetPropertyDescriptor(index)->GetName(), VQ::Name(name));
        }
        const MaterialPropertyDescriptor* mode = loaded->GetPropertyDescriptor(loaded->FindPropertyIndex(VQ::Name("opacity.mode")));
        EXPECT_EQ(mode->GetDataType(), DataType::Enum);
        EXPECT_EQ(mode->GetEnumValue(VQ::Name("Cutout")), 1u);
        // Index 3 is used without a lookup, which also checks that the descriptors keep their
        // order in the stream.
        const auto& outputs = loaded->GetPropertyDescriptor(MaterialPropertyIndex(3))->GetOutputConnections();
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].m_type, MaterialPropertyOutputType::ShaderOption);
        EXPECT_EQ(outputs[0].m_materialPipelineName, VQ::Name("forward"));
        EXPECT_EQ(outputs[0].m_containerIndex.GetIndex(), 2u);
        EXPECT_EQ(outputs[0].m_itemIndex.GetIndex(), 5u);
        // The input name was not set above, so it must come back empty and not filled from another
        // field.
        EXPECT_TRUE(outputs[0].m_shaderInputName.IsEmpty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace RpiTest

namespace RpiTest
{
    // A stored layout whose name map disagrees with its properties (an index past them, or the index of another
    // property) is malformed: a name must find the property of that name or nothing, never an index without a
    // property (flag sets and value lists are indexed by it) nor the slot of another one.
    TEST_F(MaterialPropertiesLayoutTest, AStoredNameMapThatDisagreesWithThePropertiesFindsNothingWrong)
    {
        // Three properties, so the valid indexes are 0 to 2.
        const auto layout = MakeThree();
        auto& pairs = MaterialPropertiesLayoutTester::Indexes(*layout).m_reflectionMap;
        for (auto& pair : pairs)
        {
            if (pair.m_name == VQ::Name("baseColor.factor"))
            {
                // 600 lies past the three properties, so a range check is enough to refuse it.
                pair.m_index = MaterialPropertyIndex(600);
            }
            else if (pair.m_name == VQ::Name("baseColor.color"))
            {
                // 2 is in range but is the slot of opacity.mode. Only comparing the name with that
                // of the descriptor at the index shows the mismatch.
                pair.m_index = MaterialPropertyIndex(2);
            }
        }
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, layout.get(),
            VQ::VqTypeInfo<MaterialPropertiesLayout>::Uuid(), Context()));
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        VQStd::intrusive_ptr<MaterialPropertiesLayout> loaded(VQ::Utils::LoadObjectFromStream<MaterialPropertiesLayout>(stream, Context()));
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->FindPropertyIndex(VQ::Name("baseColor.factor")).IsNull());
        EXPECT_TRUE(loaded->FindPropertyIndex(VQ::Name("baseColor.color")).IsNull());
        // The entry left alone still works: wrong entries do not cost the layout the rest of its
        // map.
        EXPECT_EQ(loaded->FindPropertyIndex(VQ::Name("opacity.mode")).GetIndex(), 2u);
    }
} // namespace RpiTest
