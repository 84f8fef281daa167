/*
 * Checks which service ids the material component lists, what it reflects into a serialize and a
 * behavior context, and how it keeps its asset handler between Activate and Deactivate. The
 * listing and reflection tests are plain tests that call static functions. The activation tests
 * share a fixture whose context, catalog and trace they read, and they judge the component from
 * outside, through the asset manager's handler lookup and the type info bus. What varies between
 * them is the order in which the component and the asset manager come and go.
 */
#include <VqFramework/Physics/Material/MaterialAsset.h>
#include <VqFramework/Physics/Material/MaterialSlots.h>
#include <VqFramework/Physics/Material/MaterialSystemComponent.h>

#include "Asset/AssetTypesFixture.h"

#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
    using Physics::MaterialAsset;
    using Physics::MaterialSystemComponent;

    // The using declarations make both calls public here, so a test can drive the component
    // directly, without an entity around it.
    struct ActivatableComponent : MaterialSystemComponent
    {
        using MaterialSystemComponent::Activate;
        using MaterialSystemComponent::Deactivate;
    };

    // Calls a static getter that fills an array by reference and returns the ids as plain numbers.
    // A whole list can then be compared in one expectation, order and duplicates included.
    std::vector<VQ::u32> Services(void (*get)(VQ::ComponentDescriptor::DependencyArrayType&))
    {
        VQ::ComponentDescriptor::DependencyArrayType services;
        get(services);
        std::vector<VQ::u32> values;
        for (const VQ::Crc32& service : services)
        {
            values.push_back(static_cast<VQ::u32>(service));
        }
        return values;
    }

    // The same id is expected as provided and as incompatible: the component declares itself
    // incompatible with any provider of its own service.
    TEST(MaterialSystemComponent, ProvidesOneMaterialServiceAfterTheAssetManagerAndCatalog)
    {
        EXPECT_EQ(Services(&MaterialSystemComponent::GetProvidedServices), std::vector<VQ::u32>{ 0x7e6494f8 });
        EXPECT_EQ(Services(&MaterialSystemComponent::GetIncompatibleServices), std::vector<VQ::u32>{ 0x7e6494f8 });
        // The outer parentheses keep the comma between the two ids from splitting the macro's
        // arguments. The order of the ids counts, because vectors are compared element by element.
        EXPECT_EQ(Services(&MaterialSystemComponent::GetDependentServices), (std::vector<VQ::u32>{ 0x3abf5601, 0xc68ffc57 }));
        EXPECT_STREQ(MaterialSystemComponent::RTTI_TypeName(), "Physics::MaterialSystemComponent");
    }

    TEST(MaterialSystemComponent, ReflectsTheMaterialTypes)
    {
        VQ::SerializeContext serialize(true, true);
        // The asset and component bases are reflected first, ahead of the types that the
        // component's own Reflect adds.
        VQ::Data::AssetData::Reflect(&serialize);
        VQ::Component::ReflectComponent(&serialize);
        MaterialSystemComponent::Reflect(&serialize);
        struct Expected
        {
            VQ::Uuid m_type;
            const char* m_name;
            unsigned int m_version;
        };
        // The material types are not reflected by name above, so finding them shows that the
        // component's Reflect brings them along. Versions are pinned: raising one in the code
        // means changing its number here too.
        const Expected classes[] = {
            { Physics::MaterialPropertyValue::TYPEINFO_Uuid(), "Physics::MaterialPropertyValue", 1 },
            { MaterialAsset::RTTI_Type(), "Physics::MaterialAsset", 6 },
            { Physics::MaterialSlots::MaterialSlot::TYPEINFO_Uuid(), "Physics::MaterialSlots::MaterialSlot", 1 },
            { Physics::MaterialSlots::RTTI_Type(), "Physics::MaterialSlots", 1 },
            { MaterialSystemComponent::RTTI_Type(), "Physics::MaterialSystemComponent", 1 },
        };
        for (const Expected& e : classes)
        {
            const VQ::SerializeContext::ClassData* data = serialize.FindClassData(e.m_type);
            // A missing type ends the test here, before its data is read, and the name says which
            // row it was.
            ASSERT_NE(data, nullptr) << e.m_name;
            EXPECT_STREQ(data->m_name, e.m_name);
            EXPECT_EQ(data->m_version, e.m_version) << e.m_name;
        }
        // No null check is needed here, since the loop above has already ended the test if this
        // type was not found.
        const VQ::SerializeContext::ClassData* asset = serialize.FindClassData(MaterialAsset::RTTI_Type());
        std::vector<std::string> fields;
        for (const auto& element : asset->m_elements)
        {
            fields.push_back(element.m_name);
        }
        // The base class counts as an element and comes first, so the three fields of the asset
        // itself start at the second place.
        EXPECT_EQ(fields, (std::vector<std::string>{ "BaseClass1", "MaterialType", "Version", "MaterialProperties" }));
        ASSERT_NE(asset->m_editData, nullptr);
        EXPECT_STREQ(asset->m_editData->m_name, "Physics MaterialAsset");
        // The reference type that other classes use to hold a material asset has to be registered
        // as well as the asset itself.
        EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<VQ::Data::Asset<MaterialAsset>>::Uuid()), nullptr);

        const VQ::SerializeContext::ClassData* slots = serialize.FindClassData(Physics::MaterialSlots::RTTI_Type());
        ASSERT_NE(slots->m_editData, nullptr);
        // The size is asserted first because the next line steps to the second element and reads
        // it.
        ASSERT_EQ(slots->m_editData->m_elements.size(), 2u);
        EXPECT_STREQ(std::next(slots->m_editData->m_elements.begin())->m_name, "Physics Materials");
    }

    TEST(MaterialSystemComponent, ScriptsKnowTheAssetReferenceUntilReflectionIsRemoved)
    {
        VQ::BehaviorContext behavior;
        VQ::Data::AssetData::Reflect(&behavior);
        VQ::Data::AssetId::Reflect(&behavior);
        MaterialSystemComponent::Reflect(&behavior);
        EXPECT_NE(behavior.FindMethodByReflectedName("ReflectAssetPhysicsMaterialAsset"), nullptr);
        const VQ::BehaviorClass* reference = behavior.FindClassByTypeId(VQ::VqTypeInfo<VQ::Data::Asset<MaterialAsset>>::Uuid());
        ASSERT_NE(reference, nullptr);
        for (const char* method : { "IsReady", "IsError", "IsLoading", "GetStatus", "GetId", "GetType", "GetHint", "GetData" })
        {
            EXPECT_NE(reference->FindMethodByReflectedName(method), nullptr) << method;
        }

        // While removal is enabled, the same Reflect call takes out what it put in before. The
        // mode is switched off again right after, so that it covers this one call.
        behavior.EnableRemoveReflection();
        MaterialSystemComponent::Reflect(&behavior);
        behavior.DisableRemoveReflection();
        EXPECT_EQ(behavior.FindMethodByReflectedName("ReflectAssetPhysicsMaterialAsset"), nullptr);
    }

    class MaterialSystemComponentActivationTest : public VqFrameworkTest::AssetTypesTest
    {
    protected:
        void SetUp() override
        {
            // The base fixture is set up first, so that it is ready before the component reflects
            // into its context.
            VqFrameworkTest::AssetTypesTest::SetUp();
            MaterialSystemComponent::Reflect(&m_context);
        }
        // Tells whether a handler is registered, as 1 or 0. It is no real count: a second handler
        // for the type would still give 1.
        int HandlersOfMaterials() const
        {
            return VQ::Data::AssetManager::Instance().GetHandler(MaterialAsset::RTTI_Type()) != nullptr ? 1 : 0;
        }
    };

    TEST_F(MaterialSystemComponentActivationTest, OwnsOneRegisteredHandlerWhileActive)
    {
        ActivatableComponent component;
        EXPECT_EQ(HandlersOfMaterials(), 0);
        component.Activate();
        VQ::Data::AssetHandler* handler = VQ::Data::AssetManager::Instance().GetHandler(MaterialAsset::RTTI_Type());
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->GetHandledTypeCount(), 1);
        EXPECT_EQ(m_catalog->Extensions(), std::vector<std::string>{ "physicsmaterial" });
        EXPECT_EQ(m_catalog->EnabledTypes(), std::vector<VQ::Data::AssetType>{ MaterialAsset::RTTI_Type() });
        // Starts as null so that an unanswered event fails the comparison below instead of reading
        // an unset pointer.
        const char* displayName = nullptr;
        VQ::AssetTypeInfoBus::EventResult(displayName, MaterialAsset::RTTI_Type(), &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
        EXPECT_STREQ(displayName, "Physics Material");

        // Deactivation has to undo both halves of the activation, the registration with the
        // manager and the connection to the type info bus.
        component.Deactivate();
        EXPECT_EQ(HandlersOfMaterials(), 0);
        EXPECT_FALSE(VQ::AssetTypeInfoBus::HasHandlers(MaterialAsset::RTTI_Type()));
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(MaterialSystemComponentActivationTest, DeactivationAfterTheAssetManagerIsGoneStillDeletesTheHandler)
    {
        ActivatableComponent component;
        component.Activate();
        // These steps need the manager alive, since the handler is found through its instance;
        // they must come before Destroy.
        VQ::Data::AssetManager::Instance().UnregisterCatalog(m_catalog);
        // The manager deletes nothing it does not own; the handler goes with the component's deactivation.
        VQ::Data::AssetManager::Instance().UnregisterHandler(VQ::Data::AssetManager::Instance().GetHandler(MaterialAsset::RTTI_Type()));
        VQ::Data::AssetManager::Destroy();
        component.Deactivate();
        // With no manager left to ask, the silent type info bus is the sign that the handler is
        // gone.
        EXPECT_FALSE(VQ::AssetTypeInfoBus::HasHandlers(MaterialAsset::RTTI_Type()));
    }

    // The asset manager deletes the handlers still registered when it goes; the component's deactivation then
    // deleted its handler a second time. It serves the type again with the next manager.
    TEST_F(MaterialSystemComponentActivationTest, AnAssetManagerDestroyedWithTheHandlerRegisteredLeavesTheComponentUsable)
    {
        ActivatableComponent component;
        component.Activate();
        // The component is still active at this point, so the Deactivate that follows meets a
        // manager with which it never registered its handler.
        ReplaceAssetManager();
        component.Deactivate();
        component.Activate();
        EXPECT_EQ(HandlersOfMaterials(), 1);
        component.Deactivate();
        EXPECT_EQ(HandlersOfMaterials(), 0);
        EXPECT_FALSE(VQ::AssetTypeInfoBus::HasHandlers(MaterialAsset::RTTI_Type()));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(MaterialSystemComponentActivationTest, ActivateAndDeactivateInEveryOrderLeaveOneHandlerOrNone)
    {
        VqTest::LifecycleCalls<ActivatableComponent> calls;
        calls.make = [] { return std::make_unique<ActivatableComponent>(); };
        // Activate returns nothing to judge by, so success is read from the manager: a handler is
        // registered for the type or it is not.
        calls.start = [](ActivatableComponent& component)
        {
            component.Activate();
            return VQ::Data::AssetManager::Instance().GetHandler(MaterialAsset::RTTI_Type()) != nullptr;
        };
        calls.stop = [](ActivatableComponent& component) { component.Deactivate(); };
        // Puts both facts into one string, such as "a handler, type info answered" after an
        // activation and "no handler, type info silent" after a deactivation. A teardown that did
        // half its work would show as a mix of the two. The component argument goes unused because
        // both facts live in the manager and on the bus.
        calls.state = [](ActivatableComponent&)
        {
            VQ::Data::AssetHandler* handler = VQ::Data::AssetManager::Instance().GetHandler(MaterialAsset::RTTI_Type());
            return std::string(handler ? "a handler" : "no handler") + ", type info " +
                (VQ::AssetTypeInfoBus::HasHandlers(MaterialAsset::RTTI_Type()) ? "answered" : "silent");
        };
        // A second activation keeps the first handler and has nothing to report.
        VqTest::RunLifecycleMatrix(calls);
        // The streamed part runs only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }
} // namespace
