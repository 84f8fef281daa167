/*
 * Guards the serialized shape of the swap chain and resource group pool descriptors, and the
 * defaults and sharing of their members. The descriptors are reflected into a serialize context,
 * and a helper turns the class data found there into a plain value that can be compared. A change
 * to a checked name, version or field makes these tests fail.
 */
#include <Lumora/RHI/ShaderResourceGroupPoolDescriptor.h>
#include <Lumora/RHI/SwapChainDescriptor.h>

#include <Common/NameDictionaryScope.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;

    // The defaulted comparison covers name, version and the fields in their order, so swapping two
    // fields counts as a different layout.
    struct Layout
    {
        std::string m_name;
        unsigned int m_version = 0;
        std::vector<std::string> m_fields;
        bool operator==(const Layout&) const = default;
    };

    // A type that was not reflected adds a failure and returns an empty layout, so the calling
    // test goes on to its other comparisons.
    Layout LayoutOf(const VQ::SerializeContext& context, const VQ::Uuid& typeId)
    {
        Layout layout;
        const VQ::Serialize::ClassData* classData = context.FindClassData(typeId);
        if (classData == nullptr)
        {
            ADD_FAILURE() << "not reflected";
            return layout;
        }
        layout.m_name = classData->m_name;
        layout.m_version = classData->m_version;
        for (const VQ::Serialize::ClassElement& element : classData->m_elements)
        {
            layout.m_fields.emplace_back(element.m_name);
        }
        return layout;
    }

    TEST(PoolDescriptorReflection, StoredLayoutsOfTheSwapChainAndGroupPoolDescriptors)
    {
        VqTest::NameDictionaryScope names;
        VQ::SerializeContext context(true, false);
        ResourcePoolDescriptor::Reflect(&context);
        SwapChainDescriptor::Reflect(&context);
        ShaderResourceGroupPoolDescriptor::Reflect(&context);

        EXPECT_EQ(LayoutOf(context, VQ::VqTypeInfo<SwapChainDimensions>::Uuid()),
            (Layout{ "SwapChainDimensions", 1, { "m_imageCount", "m_imageWidth", "m_imageHeight", "m_imageFormat" } }));
        const Layout swapChain = LayoutOf(context, VQ::VqTypeInfo<SwapChainDescriptor>::Uuid());
        EXPECT_EQ(swapChain.m_name, "SwapChainDescriptor");
        EXPECT_EQ(swapChain.m_version, 1u);
        // Only the last two fields are compared; fields that come before them may change without
        // failing here. The range needs at least two reflected fields.
        EXPECT_EQ(std::vector<std::string>(swapChain.m_fields.end() - 2, swapChain.m_fields.end()),
            (std::vector<std::string>{ "m_dimensions", "m_verticalSyncInterval" }));
        const Layout pool = LayoutOf(context, VQ::VqTypeInfo<ShaderResourceGroupPoolDescriptor>::Uuid());
        EXPECT_EQ(pool.m_name, "ShaderResourceGroupPoolDescriptor");
        EXPECT_EQ(pool.m_version, 1u);
        EXPECT_EQ(pool.m_fields.back(), "m_usage");
    }

    TEST(PoolDescriptorReflection, CopiesOfAGroupPoolDescriptorShareTheLayout)
    {
        ShaderResourceGroupPoolDescriptor descriptor;
        // The default mask has each bit set, so a descriptor applies to all devices until it is
        // narrowed.
        EXPECT_EQ(descriptor.m_deviceMask, ~MultiDevice::DeviceMask(0));
        EXPECT_FALSE(descriptor.m_layout);
        descriptor.m_layout = ShaderResourceGroupLayout::Create();
        const ShaderResourceGroupPoolDescriptor copy = descriptor;
        EXPECT_EQ(copy.m_layout, descriptor.m_layout);
        // The copy takes a second reference to the same layout object instead of duplicating it,
        // hence a count of 2.
        EXPECT_EQ(descriptor.m_layout->use_count(), 2u);

        SwapChainDescriptor swapChain;
        EXPECT_TRUE(swapChain.m_window.IsNull());
        EXPECT_EQ(swapChain.m_dimensions.m_imageFormat, Format::Unknown);
    }
} // namespace
