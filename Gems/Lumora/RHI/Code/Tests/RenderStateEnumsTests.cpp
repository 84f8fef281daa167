/*
 * Pins down the render state enums: the number behind each checked member, and what the two
 * reflect functions put into a serialize or behavior context. The tests reflect first and then
 * look the entries up by type id or script name, because the contexts hold these enums only after
 * the matching call. Several checks run between the two calls to show which function registers
 * which enum. Script constants are read by calling their getters through Read.
 */
#include <Lumora/RHI.Reflect/RenderStateEnums.h>

#include "ReflectedRecordTest.h"

#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorMethod.h>

namespace
{
    using namespace VQ::RHI;

    class RenderStateEnumsTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        //! The value a behavior getter returns, read as the enums' 32 bits.
        static uint32_t Read(VQ::BehaviorMethod* getter, const VQ::Uuid& enumId)
        {
            // A null getter or a failed call leaves this marker in place, so the caller's
            // comparison with a small enum value fails as well.
            uint32_t value = 0xDEAD;
            VQ::BehaviorArgument result;
            result.m_value = &value;
            result.m_typeId = enumId;
            EXPECT_TRUE(getter && getter->Call(VQStd::span<VQ::BehaviorArgument>(), &result));
            return value;
        }

        VQ::BehaviorContext m_behavior;
    };

    TEST_F(RenderStateEnumsTest, ValuesAreFixed)
    {
        // Invalid takes the number after the last real member: CullMode_Back reads as 2 further
        // down, so Invalid is 3.
        EXPECT_EQ(static_cast<uint32_t>(CullModeNamespace::CullMode::Invalid), 3u);
        EXPECT_EQ(static_cast<uint32_t>(BlendFactor::AlphaSource1Inverse), 16u);
        EXPECT_EQ(static_cast<uint32_t>(ComparisonFunc::Always), 7u);
        EXPECT_EQ(static_cast<uint32_t>(AddressMode::MirrorOnce), 4u);
        EXPECT_EQ(std::size(BorderColorMembers), 3u);
        EXPECT_EQ(StencilOpMembers[8].m_name, "Invalid");
    }

    TEST_F(RenderStateEnumsTest, SerializeContextGetsTheNamedValues)
    {
        // A null context has to be accepted without effect.
        ReflectRenderStateEnums(nullptr);
        ReflectRenderStateEnums(&m_serialize);
        const auto stencil = EnumValues(VQ::VqTypeInfo<StencilOp>::Uuid());
        ASSERT_EQ(stencil.size(), 9u);
        EXPECT_EQ(stencil.back(), (std::pair<std::string, VQ::u64>{ "Invalid", 8 }));
        // The id is spelled out so that a changed type id fails here. The 18 entries end with
        // Invalid at 17, right after AlphaSource1Inverse at 16.
        const auto blend = EnumValues(VQ::Uuid::CreateString("{BD14C7A1-3DC9-4670-8A13-2017B8CEECB6}"));
        ASSERT_EQ(blend.size(), 18u);
        EXPECT_EQ(blend.back(), (std::pair<std::string, VQ::u64>{ "Invalid", 17 }));
        EXPECT_EQ(m_serialize.FindClassData(VQ::VqTypeInfo<ComparisonFunc>::Uuid()), nullptr) << "only the sampler enums register it";

        ReflectSamplerStateEnums(&m_serialize);
        const VQ::Serialize::ClassData* comparison = m_serialize.FindClassData(VQ::Uuid::CreateString("{BF11B672-B9C4-4CFF-8228-EA09C4A36C36}"));
        ASSERT_NE(comparison, nullptr);
        EXPECT_STREQ(comparison->m_name, "ComparisonFunc");
        EXPECT_EQ(EnumValues(VQ::VqTypeInfo<AddressMode>::Uuid()).size(), 5u);
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(RenderStateEnumsTest, ScriptsSeeGlobalAndClassConstants)
    {
        ReflectSamplerStateEnums(&m_behavior);
        VQ::BehaviorProperty* mirrorOnce = m_behavior.FindPropertyByReflectedName("AddressMode_MirrorOnce");
        ASSERT_NE(mirrorOnce, nullptr);
        // A null setter makes the constant read-only for scripts.
        EXPECT_EQ(mirrorOnce->m_setter, nullptr);
        EXPECT_EQ(Read(mirrorOnce->m_getter, VQ::VqTypeInfo<AddressMode>::Uuid()), 4u);
        EXPECT_EQ(Read(m_behavior.FindGetterByReflectedName("BorderColor_OpaqueWhite"), VQ::VqTypeInfo<BorderColor>::Uuid()), 2u);

        VQ::BehaviorClass* comparison = m_behavior.FindClassByReflectedName("ComparisonFunc");
        ASSERT_NE(comparison, nullptr);
        // Inside the class the member name stands alone, while the global constants join enum and
        // member, as in BorderColor_OpaqueWhite.
        VQ::BehaviorProperty* invalid = comparison->FindPropertyByReflectedName("Invalid");
        ASSERT_NE(invalid, nullptr);
        EXPECT_EQ(Read(invalid->m_getter, VQ::VqTypeInfo<ComparisonFunc>::Uuid()), 8u);
        bool constant = false;
        for (const auto& [id, attribute] : invalid->m_attributes)
        {
            constant = constant || id == VQ::Script::Attributes::ClassConstantValue;
        }
        EXPECT_TRUE(constant);
        // This has to run before the next call, which adds the CullMode constants to the same
        // context.
        EXPECT_EQ(m_behavior.FindPropertyByReflectedName("CullMode_None"), nullptr);
        ReflectRenderStateEnums(&m_behavior);
        EXPECT_EQ(Read(m_behavior.FindGetterByReflectedName("CullMode_Back"), VQ::VqTypeInfo<CullMode>::Uuid()), 2u);
    }
} // namespace
