#pragma once
// A name dictionary and a recording trace for the option tests, and the
// options they build layouts from.

#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>

#include <VqCore/Name/NameDictionary.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace RpiTest
{
    using namespace VQ::RPI;

    //! Options and finalized layouts, for every fixture that builds shader products.
    struct ShaderOptionBuilders
    {
        static ShaderOptionDescriptor Bool(const char* name, uint32_t offset, uint32_t order, int specializationId = -1)
        {
            return ShaderOptionDescriptor(VQ::Name(name), ShaderOptionType::Boolean, offset, order, CreateBoolShaderOptionValues(), {}, 1,
                specializationId);
        }
        static ShaderOptionDescriptor Range(const char* name, uint32_t offset, uint32_t order, uint32_t min, uint32_t max)
        {
            return ShaderOptionDescriptor(VQ::Name(name), ShaderOptionType::IntegerRange, offset, order, CreateIntRangeShaderOptionValues(min, max));
        }
        static ShaderOptionDescriptor Enum(const char* name, uint32_t offset, uint32_t order, std::initializer_list<std::string_view> values)
        {
            return ShaderOptionDescriptor(VQ::Name(name), ShaderOptionType::Enumeration, offset, order, CreateEnumShaderOptionValues(values));
        }

        //! A finalized layout of the given options; fails the test when one is refused.
        static ShaderOptionGroup::LayoutPtr Layout(std::initializer_list<ShaderOptionDescriptor> options)
        {
            auto layout = ShaderOptionGroupLayout::Create();
            for (const ShaderOptionDescriptor& option : options)
            {
                EXPECT_TRUE(layout->AddShaderOption(option)) << option.GetName().GetCStr();
            }
            layout->Finalize();
            return ShaderOptionGroup::LayoutPtr(layout.get());
        }
    };

    class ShaderOptionTest
        : public ::testing::Test
        , public ShaderOptionBuilders
    {
    protected:
        ShaderOptionTest()
        {
            if (!VQ::NameDictionary::IsReady())
            {
                VQ::NameDictionary::Create();
                m_ownsNames = true;
            }
        }
        ~ShaderOptionTest() override
        {
            if (m_ownsNames)
            {
                VQ::NameDictionary::Destroy();
            }
        }

        VqTest::RecordingTrace m_trace;
        bool m_ownsNames = false;
    };
} // namespace RpiTest
