/*
 * Checks typed reads of material property values by name, both as the type that is stored and as
 * another one. The fixture fills a collection through a three-property layout, and the tests read
 * it through ReadMaterialPropertyValues. A matching read gives the value and reports nothing,
 * while a mismatch gives the asked type's default and one assert, which m_trace collects.
 */
#include <Tests/RPI/ProductAssetFixture.h>

#include <Lumora/RPI.Public/Material/MaterialFunctorAPI.h>

#include <Tests/RPI/MaterialPropertiesLayoutTester.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using namespace VQ::RPI::MaterialFunctorAPI;
    using Messages = std::vector<std::string>;

    class MaterialPropertyReadTest : public RpiTest::ProductAssetTest
    {
    protected:
        void SetUp() override
        {
            ProductAssetTest::SetUp();
            m_layout = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("roughness", MaterialPropertyDataType::Float),
                MakeDescriptor("count", MaterialPropertyDataType::UInt), MakeDescriptor("tint", MaterialPropertyDataType::Color) });
            // The values pair with the descriptors by position: 0.25 is roughness, 7 is count and
            // red is tint. A new property needs an entry at the same place in both lists.
            EXPECT_TRUE(m_properties.Init(
                m_layout.get(), { MaterialPropertyValue(0.25f), MaterialPropertyValue(7u), MaterialPropertyValue(VQ::Color(1, 0, 0, 1)) }));
            // Drops what the setup reported, so that the tests can count reports from zero.
            m_trace.Clear();
        }

        VQStd::intrusive_ptr<MaterialPropertiesLayout> m_layout;
        MaterialPropertyCollection m_properties;
        const MaterialPropertyFlags m_all = MaterialPropertyFlags().set();
    };

    TEST_F(MaterialPropertyReadTest, TypedReadsByNameAnswerTheStoredAlternative)
    {
        const ReadMaterialPropertyValues reader(m_properties, &m_all);
        EXPECT_EQ(reader.GetMaterialPropertyValue<float>(VQ::Name("roughness")), 0.25f);
        EXPECT_EQ(reader.GetMaterialPropertyValue<uint32_t>(VQ::Name("count")), 7u);
        EXPECT_EQ(reader.GetMaterialPropertyValue<VQ::Color>(VQ::Name("tint")), VQ::Color(1, 0, 0, 1));
        EXPECT_EQ(m_trace.Reports().size(), 0u);
    }

    TEST_F(MaterialPropertyReadTest, AReadAsAnotherTypeNamesTheAlternativeAskedFor)
    {
        const ReadMaterialPropertyValues reader(m_properties, &m_all);
        const struct
        {
            std::function<bool()> m_read; //!< true when the stand-in default came back
            // The index names the type asked for, not the one stored: asking for uint32_t gives 3
            // although the property holds a float.
            const char* m_assert;
        } cases[] = {
            { [&] { return reader.GetMaterialPropertyValue<uint32_t>(VQ::Name("roughness")) == 0u; }, "index 3" },
            { [&] { return reader.GetMaterialPropertyValue<bool>(VQ::Name("count")) == false; }, "index 1" },
            { [&] { return reader.GetMaterialPropertyValue<VQ::Vector4>(VQ::Name("tint")) == VQ::Vector4(0, 0, 0, 0); }, "index 7" },
            { [&] { return !reader.GetMaterialPropertyValue<VQ::Data::Instance<Image>>(VQ::Name("tint")); }, "index 10" },
        };
        for (const auto& c : cases)
        {
            m_trace.Clear();
            EXPECT_TRUE(c.m_read()) << c.m_assert;
            EXPECT_EQ(m_trace.Asserts(), Messages{ std::string("bad_variant_access: Variant does not contain alternative at ") + c.m_assert });
        }
    }
} // namespace
