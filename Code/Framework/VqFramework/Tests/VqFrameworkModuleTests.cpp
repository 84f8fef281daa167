/*
 * Checks a VqFrameworkModule built on the stack, without an application around it. The first test
 * turns the module's component descriptors into type ids and compares them, then the module's
 * required system components, with fixed lists in a fixed order. The second test pins what two
 * free functions return when nothing has been set up for them.
 */
#include <VqFramework/VqFrameworkBudget.h>
#include <VqFramework/VqFrameworkModule.h>
#include <VqFramework/Archive/IArchive.h>
#include <VqFramework/Script/ScriptRemoteDebugging.h>

#include <VqFramework/Asset/AssetCatalogComponent.h>
#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/CustomAssetTypeComponent.h>
#include <VqFramework/Components/NonUniformScaleComponent.h>
#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Components/VqFrameworkConfigurationSystemComponent.h>
#include <VqFramework/Device/DeviceAttributesSystemComponent.h>
#include <VqFramework/PaintBrush/PaintBrushSystemComponent.h>
#include <VqFramework/Quality/QualitySystemComponent.h>
#include <VqFramework/Visibility/OctreeSystemComponent.h>
#include <VqFramework/Entity/GameEntityContextComponent.h>
#include <VqFramework/FileTag/FileTagComponent.h>
#include <VqFramework/Physics/Material/MaterialSystemComponent.h>
#include <VqFramework/Render/GameIntersectorComponent.h>
#include <VqFramework/Input/Contexts/InputContextComponent.h>
#include <VqFramework/Input/System/InputSystemComponent.h>
#include <VqFramework/Scene/SceneSystemComponent.h>
#include <VqFramework/Script/ScriptComponent.h>
#include <VqFramework/Spawnable/SpawnableSystemComponent.h>
#include <VqFramework/StreamingInstall/StreamingInstall.h>

#include <VqCore/Component/ComponentDescriptor.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Vectors are equal only with the same length and the same element at each index, so a
    // component that is added, dropped or moved in the module fails here until the list below is
    // changed to match.
    TEST(VqFrameworkModule, RegistersTheFrameworkComponentsInTheFrameworksOrder)
    {
        VqFramework::VqFrameworkModule module;
        std::vector<VQ::Uuid> types;
        for (const VQ::ComponentDescriptor* descriptor : module.GetComponentDescriptors())
        {
            // An assertion that ends the test, because the next line dereferences the pointer.
            ASSERT_NE(descriptor, nullptr);
            types.push_back(descriptor->GetUuid());
        }
        // Ids are compared instead of descriptor pointers, since an id can be named here from the
        // type alone.
        EXPECT_EQ(types,
            (std::vector<VQ::Uuid>{ VqFramework::AssetCatalogComponent::RTTI_Type(), VqFramework::CustomAssetTypeComponent::RTTI_Type(),
                VqFramework::FileTag::ExcludeFileComponent::RTTI_Type(), VqFramework::TransformComponent::RTTI_Type(),
                VqFramework::NonUniformScaleComponent::RTTI_Type(), VqFramework::GameEntityContextComponent::RTTI_Type(),
                VqFramework::RenderGeometry::GameIntersectorComponent::RTTI_Type(), VqFramework::ScriptDebugAgent::RTTI_Type(),
                VqFramework::AssetSystem::AssetSystemComponent::RTTI_Type(), VqFramework::InputSystemComponent::RTTI_Type(),
                VqFramework::InputContextComponent::RTTI_Type(), VqFramework::PaintBrushSystemComponent::RTTI_Type(),
                VqFramework::ScriptComponent::RTTI_Type(), VqFramework::SceneSystemComponent::RTTI_Type(),
                VqFramework::StreamingInstall::StreamingInstallSystemComponent::RTTI_Type(), VqFramework::SpawnableSystemComponent::RTTI_Type(),
                VqFramework::OctreeSystemComponent::RTTI_Type(), VqFramework::QualitySystemComponent::RTTI_Type(),
                VqFramework::VqFrameworkConfigurationSystemComponent::RTTI_Type(), VqFramework::DeviceAttributesSystemComponent::RTTI_Type(),
                Physics::MaterialSystemComponent::RTTI_Type() }));
        // Three of the 21 types above, in the same relative order. They are the ones that
        // Application::GetRequiredSystemComponents does not name, so dropping one here would leave
        // it out of both lists.
        EXPECT_EQ(module.GetRequiredSystemComponents(),
            (VQStd::vector<VQ::Uuid>{ VqFramework::OctreeSystemComponent::RTTI_Type(), VqFramework::QualitySystemComponent::RTTI_Type(),
                VqFramework::DeviceAttributesSystemComponent::RTTI_Type() }))
            << "the module's system components of this program, in start-up order";
    }

    TEST(VqFrameworkModule, PlatformHooksAnswerTheirDefaults)
    {
        // Profiling is off in this program, so the framework's scopes get no budget.
        EXPECT_EQ(GetVqBudgetVqFramework(), nullptr);
        // The cast makes the comparison with a plain 0 compile even if the priority is a scoped
        // enumeration, which does not convert to int by itself.
        EXPECT_EQ(static_cast<int>(VQ::IO::GetDefaultFileSearchPriority()), 0);
    }
} // namespace
