/*
 * Checks how sampler states are created, compared, hashed and described to the serialize, edit and
 * behavior contexts. The first two tests work on plain values and need no registration. The last
 * one registers the sampler enums and the record itself, then follows a sampler through streams
 * and JSON before it looks at the editor and script descriptions, each in a context of its own.
 */
#include <Lumora/RHI.Reflect/SamplerState.h>

#include "ReflectedRecordTest.h"

#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>

#include <limits>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    class SamplerStateTest : public RhiTest::ReflectedRecordTest
    {
    };

    // Passing the default values to Create must give the default state. The first filter argument
    // sets both min and mag, the second sets mip, and the one address mode is spread over the
    // axes. Fields without an argument keep their defaults, such as the 0 to 15 mip range;
    // CreateAnisotropic likewise leaves the mag filter at Point.
    TEST_F(SamplerStateTest, CreatorsSetTheirFieldsOnly)
    {
        const SamplerState defaults;
        const SamplerState point = SamplerState::Create(FilterMode::Point, FilterMode::Point, AddressMode::Wrap, BorderColor::TransparentBlack);
        const SamplerState copy = point;
        EXPECT_EQ(defaults, point);
        EXPECT_EQ(copy, defaults);
        EXPECT_EQ(defaults.GetHash(4), point.GetHash(4));

        const SamplerState linear = SamplerState::Create(FilterMode::Linear, FilterMode::Point, AddressMode::Clamp, BorderColor::OpaqueWhite);
        EXPECT_EQ(linear.m_filterMin, FilterMode::Linear);
        EXPECT_EQ(linear.m_filterMag, FilterMode::Linear);
        EXPECT_EQ(linear.m_filterMip, FilterMode::Point);
        EXPECT_EQ(linear.m_addressU, AddressMode::Clamp);
        EXPECT_EQ(linear.m_addressW, AddressMode::Clamp);
        EXPECT_EQ(linear.m_borderColor, BorderColor::OpaqueWhite);
        EXPECT_EQ(linear.m_mipLodMin, 0.0f);
        EXPECT_EQ(linear.m_mipLodMax, 15.0f);
        EXPECT_EQ(linear.m_comparisonFunc, ComparisonFunc::Always);

        const SamplerState anisotropic = SamplerState::CreateAnisotropic(16, AddressMode::Wrap);
        EXPECT_EQ(anisotropic.m_anisotropyEnable, 1u);
        EXPECT_EQ(anisotropic.m_anisotropyMax, 16u);
        EXPECT_EQ(anisotropic.m_filterMag, FilterMode::Point);
        EXPECT_EQ(anisotropic.m_borderColor, BorderColor::TransparentBlack);
    }

    // Equality has to compare floats by value, not by bytes: -0.0 equals 0.0 although its sign bit
    // differs, and a state holding NaN is unequal even to itself. The border color counts in both
    // equality and hash.
    TEST_F(SamplerStateTest, FloatsCompareAsFloatsAndBordersCount)
    {
        SamplerState a;
        SamplerState b;
        b.m_mipLodBias = -0.0f;
        EXPECT_EQ(a, b);
        SamplerState nan;
        nan.m_mipLodBias = std::numeric_limits<float>::quiet_NaN();
        EXPECT_NE(nan, nan);
        SamplerState border;
        border.m_borderColor = BorderColor::OpaqueBlack;
        EXPECT_NE(a, border);
        EXPECT_NE(a.GetHash(0), border.GetHash(0));
    }

    TEST_F(SamplerStateTest, ReflectionContracts)
    {
        // Reflect has to accept a null context and return; a crash here would end the test run.
        SamplerState::Reflect(nullptr);
        ReflectSamplerStateEnums(&m_serialize);
        SamplerState::Reflect(&m_serialize);
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{03CF3A01-8C2B-4A65-8781-6C25CFF0475F}")),
            (ClassLayout{ "SamplerState", 3, { "m_anisotropyMax", "m_anisotropyEnable", "m_filterMin", "m_filterMag", "m_filterMip",
                "m_reductionType", "m_comparisonFunc", "m_addressU", "m_addressV", "m_addressW", "m_mipLodMin", "m_mipLodMax", "m_mipLodBias",
                "m_borderColor" } }));
        // The serialize context of the fixture yields no edit data for the class, so the editor
        // checks below need the separate context withEdit.
        EXPECT_EQ(m_serialize.FindClassData(VQ::VqTypeInfo<SamplerState>::Uuid())->m_editData, nullptr);

        SamplerState sampler = SamplerState::Create(FilterMode::Linear, FilterMode::Linear, AddressMode::Border, BorderColor::OpaqueWhite);
        sampler.m_comparisonFunc = ComparisonFunc::GreaterEqual;
        sampler.m_reductionType = ReductionType::Comparison;
        sampler.m_mipLodBias = -1.5f;
        for (const SamplerState& loaded : RoundTrips(sampler))
        {
            EXPECT_EQ(loaded, sampler);
        }
        SamplerState fromJson;
        // Enums are read by name, and the eleven fields not mentioned keep their defaults.
        EXPECT_TRUE(LoadJson(R"({"m_filterMin": "Linear", "m_addressV": "MirrorOnce", "m_mipLodMax": 4.0})", fromJson));
        SamplerState expected;
        expected.m_filterMin = FilterMode::Linear;
        expected.m_addressV = AddressMode::MirrorOnce;
        expected.m_mipLodMax = 4.0f;
        EXPECT_EQ(fromJson, expected);

        // This context shares nothing with m_serialize, so the enums are registered again before
        // the record.
        VQ::SerializeContext withEdit{ true, true };
        ReflectSamplerStateEnums(&withEdit);
        SamplerState::Reflect(&withEdit);
        const VQ::Edit::ClassData* edit = withEdit.FindClassData(VQ::VqTypeInfo<SamplerState>::Uuid())->m_editData;
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->m_elements.size(), 15u) << "the class element and fourteen fields";
        // The first element describes the class itself, so the first field, the anisotropy limit,
        // is one step further.
        const VQ::Edit::ElementData& anisotropy = *std::next(edit->m_elements.begin());
        EXPECT_STREQ(anisotropy.m_name, "Anisotropy Max");
        EXPECT_STREQ(anisotropy.m_description, "Clamping value used if anisotropic filtering is enabled");
        ASSERT_EQ(anisotropy.m_attributes.size(), 2u);
        EXPECT_EQ(static_cast<VQ::u32>(anisotropy.m_attributes[0].first), 0xA17B1DD0u);
        EXPECT_EQ(VQ::RttiCast<VQ::AttributeData<int>>(anisotropy.m_attributes[1].second)->Get(nullptr), 16);

        VQ::BehaviorContext behavior;
        SamplerState::Reflect(&behavior);
        // Scripts see the fields without the m_ prefix, so the stored name m_borderColor must not
        // be found. The count of 14 matches the number of stored fields.
        VQ::BehaviorClass* script = behavior.FindClassByReflectedName("SamplerState");
        ASSERT_NE(script, nullptr);
        EXPECT_NE(script->FindPropertyByReflectedName("mipLodBias"), nullptr);
        EXPECT_NE(script->FindPropertyByReflectedName("borderColor"), nullptr);
        EXPECT_EQ(script->FindPropertyByReflectedName("m_borderColor"), nullptr);
        EXPECT_EQ(script->m_properties.size(), 14u);
    }
} // namespace
