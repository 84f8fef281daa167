/*
 * Checks the descriptor of a single material property and the helpers around it. The data type
 * chooses two value types, one for the asset and one for storage, and
 * ValidateMaterialPropertyDataType compares the type of a given value with the property and passes
 * a message to a callback when it does not fit. Other tests cover the names of types and the
 * lookup of enumerators by name and by value. Reports go to a recording trace and are compared as
 * whole texts, so a change of wording in the code has to be made here as well.
 */
#include <Lumora/RPI.Reflect/Material/MaterialPropertyDescriptor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <Tests/RPI/MaterialPropertiesLayoutTester.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::VqTypeInfo;
    using DataType = MaterialPropertyDataType;

    // Short form for the type id of T, which keeps the tables below readable.
    template<class T>
    VQ::Uuid Id()
    {
        return VqTypeInfo<T>::Uuid();
    }

    class MaterialPropertyDescriptorTest : public ::testing::Test
    {
    protected:
        // Built before the trace and destroyed after it, so names can be used for as long as the
        // trace lives.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(MaterialPropertyDescriptorTest, NamesOfTheEnumerations)
    {
        EXPECT_STREQ(ToString(DataType::Invalid), "Invalid");
        EXPECT_STREQ(ToString(DataType::Enum), "Enum");
        EXPECT_STREQ(ToString(DataType::SamplerState), "SamplerState");
        EXPECT_STREQ(ToString(MaterialPropertyOutputType::InternalProperty), "InternalProperty");
        // Checked before the unknown values are tried, as those add asserts to the same trace.
        EXPECT_TRUE(m_trace.Reports().empty());

        // Numbers that belong to no enumerator still give a printable text, and each of the three
        // calls adds one assert. The negative one shows that a value below the range is handled
        // like one above it.
        EXPECT_STREQ(ToString(static_cast<DataType>(12)), "<Unknown>");
        EXPECT_STREQ(ToString(static_cast<MaterialPropertyOutputType>(4)), "<Unknown>");
        EXPECT_STREQ(ToString(static_cast<MaterialPropertyOutputType>(-1)), "<Unknown>");
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Unhandled type", "Unhandled type", "Unhandled type" }));
    }

    TEST_F(MaterialPropertyDescriptorTest, DataTypesChooseTheirValueTypes)
    {
        // The two types are the same in most rows. They differ for Image, an asset reference that
        // is stored as a string, and for Enum, a number that is stored as a string.
        const struct
        {
            DataType m_dataType;
            VQ::Uuid m_asset;
            VQ::Uuid m_storage;
        } cases[] = {
            { DataType::Bool, Id<bool>(), Id<bool>() },
            { DataType::UInt, Id<uint32_t>(), Id<uint32_t>() },
            { DataType::Color, Id<VQ::Color>(), Id<VQ::Color>() },
            { DataType::Image, Id<VQ::Data::Asset<ImageAsset>>(), Id<VQStd::string>() },
            { DataType::Enum, Id<uint32_t>(), Id<VQStd::string>() },
            { DataType::SamplerState, Id<VQ::RHI::SamplerState>(), Id<VQ::RHI::SamplerState>() },
        };
        for (const auto& c : cases)
        {
            const MaterialPropertyDescriptor descriptor = MakeDescriptor("p", c.m_dataType);
            EXPECT_EQ(descriptor.GetAssetDataTypeId(), c.m_asset) << ToString(c.m_dataType);
            EXPECT_EQ(descriptor.GetStorageDataTypeId(), c.m_storage) << ToString(c.m_dataType);
        }
        EXPECT_TRUE(m_trace.Reports().empty());

        // A default descriptor has the data type Invalid, as the first of the two messages shows.
        // Both getters then return a null id and report the same error, one each.
        EXPECT_TRUE(MaterialPropertyDescriptor().GetAssetDataTypeId().IsNull());
        EXPECT_TRUE(MakeDescriptor("p", DataType::Invalid).GetStorageDataTypeId().IsNull());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialPropertyDescriptor: Unhandle material property type Invalid.",
                                        "MaterialPropertyDescriptor: Unhandle material property type Invalid." }));
    }

    TEST_F(MaterialPropertyDescriptorTest, ValueTypesAreCheckedAgainstTheProperty)
    {
        // An Enum takes uint32_t only; int32_t is refused although it has the same size. "but was
        // Invalid" means that no data type stands for the value's type: that holds for double and
        // for an image instance, while an image property takes the asset reference.
        const struct
        {
            DataType m_dataType;
            VQ::Uuid m_valueType;
            const char* m_error; //!< null when the value fits
        } cases[] = {
            { DataType::Enum, Id<uint32_t>(), nullptr },
            { DataType::Enum, Id<int32_t>(), "Material property 'layer.mode' is a Enum type, can only accept UInt value, input value is Int" },
            { DataType::Image, Id<VQ::Data::Asset<ImageAsset>>(), nullptr },
            { DataType::Image, Id<VQ::Data::Instance<Image>>(), "Material property 'layer.mode': Type mismatch. Expected Image but was Invalid" },
            { DataType::Float, Id<float>(), nullptr },
            { DataType::Float, Id<double>(), "Material property 'layer.mode': Type mismatch. Expected Float but was Invalid" },
            { DataType::Vector3, Id<VQ::Color>(), "Material property 'layer.mode': Type mismatch. Expected Vector3 but was Color" },
            { DataType::SamplerState, Id<VQ::RHI::SamplerState>(), nullptr },
            // A property of no data type (a descriptor left unset, or one read from a damaged product) stores no
            // value: a value of a type no data type stands for is no match for it.
            { DataType::Invalid, Id<VQStd::string>(), "Material property 'layer.mode' has no valid data type and accepts no value" },
            { DataType::Invalid, Id<double>(), "Material property 'layer.mode' has no valid data type and accepts no value" },
            { DataType::Invalid, Id<float>(), "Material property 'layer.mode' has no valid data type and accepts no value" },
        };
        for (const auto& c : cases)
        {
            const MaterialPropertyDescriptor descriptor = MakeDescriptor("layer.mode", c.m_dataType);
            // Made anew for each row, so that the comparison below sees the messages of one call
            // only.
            std::vector<std::string> errors;
            const bool valid = ValidateMaterialPropertyDataType(
                c.m_valueType, &descriptor, [&errors](const char* message) { errors.emplace_back(message); });
            EXPECT_EQ(valid, c.m_error == nullptr) << ToString(c.m_dataType);
            // Compares the full list, so a value that fits must give no message and a refused one
            // exactly one.
            EXPECT_EQ(errors, c.m_error ? std::vector<std::string>{ c.m_error } : std::vector<std::string>{});
        }
    }

    TEST_F(MaterialPropertyDescriptorTest, ValueTypeNames)
    {
        // Here an image instance is called "Image", yet the asset reference below has no name and
        // falls through to the text with its type id. The validation rows above have it the other
        // way round, so the two functions do not share one mapping.
        EXPECT_EQ(GetMaterialPropertyDataTypeString(Id<VQ::Data::Instance<Image>>()), "Image");
        EXPECT_EQ(GetMaterialPropertyDataTypeString(Id<int32_t>()), "Int");
        EXPECT_EQ(GetMaterialPropertyDataTypeString(Id<VQ::RHI::SamplerState>()), "SamplerState");
        const VQ::Uuid asset = Id<VQ::Data::Asset<ImageAsset>>();
        EXPECT_EQ(GetMaterialPropertyDataTypeString(asset), "<Unkonwn type " + asset.ToString<VQStd::string>() + ">");
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix; the id that follows is left open.
        EXPECT_EQ(GetMaterialPropertyDataTypeString(Id<VQStd::string>()).rfind("<Unkonwn type {", 0), 0u);
    }

    TEST_F(MaterialPropertyDescriptorTest, EnumeratorsByNameAndValue)
    {
        // "Off" is listed twice, at 0 and at 2. A lookup by name returns the first position, so 0.
        const MaterialPropertyDescriptor descriptor = MakeDescriptor("mode", DataType::Enum, { "Off", "On", "Off" });
        EXPECT_EQ(descriptor.GetEnumValue(VQ::Name("Off")), 0u);
        EXPECT_EQ(descriptor.GetEnumValue(VQ::Name("On")), 1u);
        // An unknown name gives the largest 32-bit number, which is no position in the list, and
        // reports nothing.
        EXPECT_EQ(descriptor.GetEnumValue(VQ::Name("Auto")), 4294967295u);
        EXPECT_EQ(descriptor.GetEnumName(1), VQ::Name("On"));
        // Three names have the values 0 to 2, so 3 is just past the end and gives an empty name.
        EXPECT_TRUE(descriptor.GetEnumName(3).IsEmpty());
        EXPECT_TRUE(MaterialPropertyDescriptor().GetEnumName(0).IsEmpty());
        EXPECT_TRUE(m_trace.Reports().empty());
    }
} // namespace
