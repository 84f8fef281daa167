/*
 * The unit conversion is exercised along three paths: the plain conversion call, the runtime
 * processing that writes a shader parameter, and the editor processing that sets the range of the
 * intensity property. The fixture builds a parameter layout and a property layout by hand and
 * points the functor at both by index and by name. A test then changes the functor or the property
 * values, processes them through a context, and reads the result from the parameter's bytes or
 * from the metadata map. A recording trace supplies the asserts and errors that the tests compare
 * word for word.
 */
#include <Material/ConvertEmissiveUnitFunctor.h>

#include <Lumora/RPI.Public/Material/MaterialPropertyCollection.h>
#include <Lumora/RPI.Public/Material/MaterialShaderParameter.h>
#include <Lumora/RPI.Public/Material/MaterialFunctorAPI.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>
#include <RPI/MaterialPropertiesLayoutTester.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    using namespace VQ::RPI;
    using VQ::Render::ConvertEmissiveUnitFunctor;

    // These stand for the values of the "unit" property. The functor recognizes a unit by
    // comparing it with the two indices SetUp copies from here, so the 5 and the 9 used further
    // down match neither.
    constexpr uint32_t Ev100 = 0;
    constexpr uint32_t Nit = 1;

    //! A material of two properties, "intensity" (float) and "unit" (unsigned), and a parameter "m_emissive".
    class ConvertEmissiveUnitFunctorTest : public ::testing::Test
    {
    protected:
        // The layouts come before the functor's settings because the settings refer to them: the
        // indices 0 and 1 are places in the property layout, and "m_emissive" must be a name in
        // the finalized parameter layout.
        void SetUp() override
        {
            m_parameterLayout.AddMaterialParameter<int>("m_materialType", true);
            m_parameterLayout.AddMaterialParameter<int>("m_materialInstance", true);
            m_parameterLayout.AddMaterialParameter<float>("m_emissive");
            m_parameterLayout.FinalizeLayout();
            m_propertiesLayout = MaterialPropertiesLayoutTester::Make(
                { MakeDescriptor("intensity", MaterialPropertyDataType::Float), MakeDescriptor("unit", MaterialPropertyDataType::UInt) });

            // The indices follow the order of the descriptors handed to the property layout:
            // intensity first, unit second. Properties() lists its values in the same order, so
            // reordering one place means reordering all three.
            m_functor.m_intensityPropertyIndex = MaterialPropertyIndex(0);
            m_functor.m_lightUnitPropertyIndex = MaterialPropertyIndex(1);
            m_functor.m_shaderParameter = MaterialShaderParameterNameIndex(VQ::Name("m_emissive"));
            m_functor.m_ev100Index = Ev100;
            m_functor.m_nitIndex = Nit;
            // The four limits differ from one another, so the editor test can tell a swapped
            // minimum and maximum, or the range of the wrong unit.
            m_functor.m_ev100Min = -10.0f;
            m_functor.m_ev100Max = 20.0f;
            m_functor.m_nitMin = 0.001f;
            m_functor.m_nitMax = 100000.0f;
            // The bits are the two property indices again. The contexts receive the address of
            // this set, so it has to outlive them; as a fixture member it does.
            m_dependencies.set(0);
            m_dependencies.set(1);
        }

        // The result is returned by value, which is why a failed Init is reported with EXPECT: the
        // ASSERT macros of GoogleTest return without a value and do not compile in such a
        // function.
        MaterialPropertyCollection Properties(float intensity, uint32_t unit)
        {
            MaterialPropertyCollection properties;
            EXPECT_TRUE(properties.Init(MaterialPropertyCollection::LayoutPtr(m_propertiesLayout.get()), { MaterialPropertyValue(intensity), MaterialPropertyValue(unit) }));
            return properties;
        }

        //! The value the runtime processing leaves in "m_emissive" on device 0.
        float Run(float intensity, uint32_t unit)
        {
            const MaterialPropertyCollection properties = Properties(intensity, unit);
            // A new parameter for each run keeps a value written by an earlier run from passing as
            // the result of this one.
            MaterialShaderParameter parameter(0, 0, &m_parameterLayout, nullptr);
            MaterialFunctorAPI::RuntimeContext context(
                properties, &m_dependencies, MaterialPropertyPsoHandling::Allowed, &parameter, nullptr, nullptr);
            m_functor.Process(context);
            const MaterialShaderParameterDescriptor* member = m_parameterLayout.GetDescriptor(m_parameterLayout.GetParameterIndex("m_emissive"));
            float value = -1.0f;
            // The offset comes from the layout's descriptor, so the read does not depend on where
            // the float lies after the two integers. Copying four bytes avoids reading a float
            // through a byte pointer, which alignment and aliasing rules forbid.
            std::memcpy(&value, static_cast<const uint8_t*>(parameter.GetStructuredBufferData().at(0)) + member->m_structuredBufferBinding.m_offset, 4);
            return value;
        }

        // Members are destroyed in reverse order of declaration, so the test RHI, declared first,
        // exists before the layouts and outlives them.
        VqTest::Rhi::TestRhiEnvironment m_rhi;
        VqTest::RecordingTrace m_trace;
        MaterialShaderParameterLayout m_parameterLayout;
        VQStd::intrusive_ptr<MaterialPropertiesLayout> m_propertiesLayout;
        MaterialPropertyFlags m_dependencies;
        ConvertEmissiveUnitFunctor m_functor;
    };

    // The expected numbers follow nits = 2^EV / 8: EV 0 gives 0.125, EV 3 gives 8 / 8 = 1, and EV
    // 10 gives 1024 / 8 = 128. The nit case of -3 shows that a value below the minimum of 0.001 is
    // not clamped.
    TEST_F(ConvertEmissiveUnitFunctorTest, EV100BecomesNitsAndNitsPassUnchanged)
    {
        const struct
        {
            float intensity;
            uint32_t unit;
            float nits;
        } cases[] = { { 0.0f, Ev100, 0.125f }, { 3.0f, Ev100, 1.0f }, { 10.0f, Ev100, 128.0f }, { 42.5f, Nit, 42.5f }, { -3.0f, Nit, -3.0f } };
        for (const auto& c : cases)
        {
            EXPECT_FLOAT_EQ(m_functor.GetProcessedValue(c.intensity, c.unit), c.nits) << c.intensity;
            EXPECT_TRUE(m_functor.UpdateShaderParameterConnections(m_parameterLayout));
            EXPECT_FLOAT_EQ(Run(c.intensity, c.unit), c.nits) << c.intensity;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());

        // When both units share a value, the EV100 test wins.
        m_functor.m_nitIndex = Ev100;
        // Both indices are 0 here. Treated as EV100 the 3 becomes 1; treated as nits it would stay
        // 3.
        EXPECT_FLOAT_EQ(m_functor.GetProcessedValue(3.0f, Ev100), 1.0f);
    }

    TEST_F(ConvertEmissiveUnitFunctorTest, AnUnknownUnitIsAssertedOncePerProcessingAndPassesUnconverted)
    {
        // Comparing the whole list of asserts also checks their number: a second assert in the
        // same processing would fail the test.
        EXPECT_FLOAT_EQ(Run(7.0f, 5), 7.0f);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "ConvertEmissiveUnitFunctor doesn't recognize light unit." });
    }

    TEST_F(ConvertEmissiveUnitFunctorTest, AShaderWithoutTheParameterIsReportedAtConnectionAndWrittenNothing)
    {
        m_functor.m_shaderParameter = MaterialShaderParameterNameIndex(VQ::Name("m_missing"));
        EXPECT_FALSE(m_functor.UpdateShaderParameterConnections(m_parameterLayout));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ConvertEmissiveUnitFunctorSourceData: Could not find shader parameter 'm_missing'" });
        // An EV100 of 3 would be written as 1. Reading 0 shows that the processing left the bytes
        // of "m_emissive" alone when its own parameter could not be found.
        EXPECT_FLOAT_EQ(Run(3.0f, Ev100), 0.0f);
    }

    TEST_F(ConvertEmissiveUnitFunctorTest, TheEditorRangeFollowsTheUnit)
    {
        const struct
        {
            uint32_t unit;
            float min, max;
        } cases[] = { { Ev100, -10.0f, 20.0f }, { Nit, 0.001f, 100000.0f } };
        for (const auto& c : cases)
        {
            const MaterialPropertyCollection properties = Properties(1.0f, c.unit);
            MaterialFunctorAPI::EditorContext::PropertyMetadataMap metadata;
            // The entry is put in before processing because the context works on this map, and the
            // range is read back from the same entry afterwards.
            metadata[VQ::Name("intensity")] = {};
            MaterialFunctorAPI::EditorContext::GroupMetadataMap groups;
            MaterialFunctorAPI::EditorContext::NameSet updated;
            MaterialFunctorAPI::EditorContext::NameSet updatedGroups;
            MaterialFunctorAPI::EditorContext context(properties, metadata, groups, updated, updatedGroups, &m_dependencies);
            m_functor.Process(context);
            const MaterialPropertyRange& range = metadata[VQ::Name("intensity")].m_propertyRange;
            // The type is asserted first, so a range that was not set ends the test here and is
            // not read as a float below.
            ASSERT_TRUE(range.m_min.Is<float>()) << c.unit;
            EXPECT_FLOAT_EQ(range.m_min.GetValue<float>(), c.min);
            EXPECT_FLOAT_EQ(range.m_max.GetValue<float>(), c.max);
            EXPECT_EQ(updated.count(VQ::Name("intensity")), 1u);
        }

        // With a unit that matches neither index the range has to stay unset, and the assert is
        // the same one the runtime processing raises.
        const MaterialPropertyCollection unknown = Properties(1.0f, 9);
        MaterialFunctorAPI::EditorContext::PropertyMetadataMap metadata;
        metadata[VQ::Name("intensity")] = {};
        MaterialFunctorAPI::EditorContext::GroupMetadataMap groups;
        MaterialFunctorAPI::EditorContext::NameSet updated;
        MaterialFunctorAPI::EditorContext::NameSet updatedGroups;
        MaterialFunctorAPI::EditorContext context(unknown, metadata, groups, updated, updatedGroups, &m_dependencies);
        m_functor.Process(context);
        EXPECT_FALSE(metadata[VQ::Name("intensity")].m_propertyRange.m_min.IsValid());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "ConvertEmissiveUnitFunctor doesn't recognize light unit." });
    }

    TEST_F(ConvertEmissiveUnitFunctorTest, ItIsReflectedAsAFunctorOfVersionSevenWithItsFieldsInOrder)
    {
        VQ::SerializeContext context;
        // The base class is reflected before the class derived from it, whose element list then
        // starts with the entry for that base.
        MaterialFunctor::Reflect(&context);
        ConvertEmissiveUnitFunctor::Reflect(&context);
        const VQ::SerializeContext::ClassData* data = context.FindClassData(ConvertEmissiveUnitFunctor::RTTI_Type());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_version, 7u);
        std::vector<std::string> fields;
        for (const auto& element : data->m_elements)
        {
            fields.push_back(element.m_name);
        }
        // The comparison covers names and order alike, so renaming, adding or moving a reflected
        // field needs a matching change here.
        EXPECT_EQ(fields, (std::vector<std::string>{ "BaseClass1", "intensityPropertyIndex", "lightUnitPropertyIndex", "shaderParameter",
                              "ev100Index", "nitIndex", "ev100Min", "ev100Max", "nitMin", "nitMax" }));
    }
} // namespace
