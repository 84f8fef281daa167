#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    TEST(AssetReflection, ScriptsSeeIdsInfosAndDataUnderTheAssetCategory)
    {
        VQ::BehaviorContext behavior;
        VQ::AssetManagerComponent::Reflect(&behavior);
        struct Case
        {
            const char* m_class;
            std::vector<std::string> m_methods;
            std::vector<std::string> m_properties;
        };
        const Case cases[] = {
            { "AssetId", { "CreateString", "IsValid", "ToString", "__repr__", "IsEqual" }, {} },
            { "AssetInfo", {}, { "assetId", "assetType", "sizeBytes", "relativePath" } },
            { "AssetData", { "IsReady", "IsError", "IsLoading", "GetId", "GetUseCount" }, {} },
        };
        for (const Case& c : cases)
        {
            VQ::BehaviorClass* behaviorClass = behavior.FindClassByReflectedName(c.m_class);
            ASSERT_NE(behaviorClass, nullptr) << c.m_class;
            for (const std::string& method : c.m_methods)
            {
                EXPECT_EQ(behaviorClass->m_methods.count(method.c_str()), 1u) << c.m_class << "." << method;
            }
            for (const std::string& property : c.m_properties)
            {
                EXPECT_EQ(behaviorClass->m_properties.count(property.c_str()), 1u) << c.m_class << "." << property;
            }
            EXPECT_EQ(behaviorClass->m_attributes.size(), 3u) << c.m_class;
        }
    }

    TEST(AssetReflection, SerializeContextKnowsLoadBehavioursAndTheComponent)
    {
        VQ::SerializeContext serialize;
        VQ::EditContext* edit = serialize.CreateEditContext();
        VQ::AssetManagerComponent::Reflect(&serialize);
        ASSERT_NE(edit, nullptr);
        const auto* editData = serialize.FindClassData(VQ::AssetManagerComponent::RTTI_Type());
        ASSERT_NE(editData, nullptr);
        ASSERT_NE(editData->m_editData, nullptr);
        EXPECT_STREQ(editData->m_editData->m_name, "Asset Database");
        EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<VQ::Data::AssetId>::Uuid()), nullptr);
        EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<VQ::Data::AssetLoadBehavior>::Uuid()), nullptr);
        EXPECT_NE(serialize.FindClassData(VQ::AssetManagerComponent::RTTI_Type()), nullptr);
        const auto* reference = serialize.FindClassData(VQ::VqTypeInfo<VQ::Data::Asset<VQ::Data::AssetData>>::Uuid());
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->m_version, 3u);
        EXPECT_EQ(VQ::VqTypeInfo<VQ::Data::AssetLoadBehavior>::Uuid(), VQ::Uuid::CreateString("{DAF9ECED-FEF3-4D7A-A220-8CFD6A5E6DA1}"));
    }
} // namespace
