/*
 * Checks what AssetManagerComponent::Reflect registers for scripts and for serialization, then who
 * owns the asset manager as a component is activated, deactivated and destroyed. The reflection
 * tests fill local contexts and never activate a component. The ownership tests work on the one
 * manager reached through static calls, so its state outlives a component and could carry over
 * into a later test. They read that state as text and use a recording trace to compare reported
 * asserts and errors.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <memory>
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
        // A row lists names that must be present, so further methods or properties still pass. An
        // empty list skips its loop: AssetInfo is checked for four properties and no methods.
        const Case cases[] = {
            { "AssetId", { "CreateString", "IsValid", "ToString", "__repr__", "IsEqual" }, {} },
            { "AssetInfo", {}, { "assetId", "assetType", "sizeBytes", "relativePath" } },
            { "AssetData", { "IsReady", "IsError", "IsLoading", "GetId", "GetUseCount" }, {} },
        };
        for (const Case& c : cases)
        {
            VQ::BehaviorClass* behaviorClass = behavior.FindClassByReflectedName(c.m_class);
            // Stops the whole test, since the pointer is dereferenced below; later rows then go
            // unchecked.
            ASSERT_NE(behaviorClass, nullptr) << c.m_class;
            for (const std::string& method : c.m_methods)
            {
                EXPECT_EQ(behaviorClass->m_methods.count(method.c_str()), 1u) << c.m_class << "." << method;
            }
            for (const std::string& property : c.m_properties)
            {
                EXPECT_EQ(behaviorClass->m_properties.count(property.c_str()), 1u) << c.m_class << "." << property;
            }
            // Unlike the name checks this count is exact, so a fourth attribute on one of these
            // classes fails here.
            EXPECT_EQ(behaviorClass->m_attributes.size(), 3u) << c.m_class;
        }
    }

    TEST(AssetReflection, SerializeContextKnowsLoadBehavioursAndTheComponent)
    {
        VQ::SerializeContext serialize;
        // Created before Reflect runs, so that there is an edit context to receive the edit data
        // asserted below.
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
        // Compares with a literal, so a changed type id fails even when registration and lookup
        // still agree with each other.
        EXPECT_EQ(VQ::VqTypeInfo<VQ::Data::AssetLoadBehavior>::Uuid(), VQ::Uuid::CreateString("{DAF9ECED-FEF3-4D7A-A220-8CFD6A5E6DA1}"));
    }

    // Joins two separate facts: whether any manager exists, and whether this component is on the
    // tick bus. "a manager, tick not joined" therefore describes a component beside a manager it
    // does not drive.
    std::string AssetManagerComponentState(VQ::AssetManagerComponent& component)
    {
        return std::string(VQ::Data::AssetManager::IsReady() ? "a manager" : "no manager") + ", tick " +
            (component.VQ::SystemTickBus::Handler::BusIsConnected() ? "joined" : "not joined");
    }

    // The component owns the manager it created: a second Activate keeps it, a Deactivate without an Activate
    // destroys nothing, and a component destroyed while active takes its manager with it. None of these is an
    // error of the caller worth a report: the entity already reports a call in the wrong state.
    TEST(AssetManagerComponent, ActivateAndDeactivateInEveryOrderLeaveOneOwnedManagerOrNone)
    {
        VqTest::RecordingTrace trace;
        VqTest::LifecycleCalls<VQ::AssetManagerComponent> calls;
        calls.make = [] { return std::make_unique<VQ::AssetManagerComponent>(); };
        // Success is read from the manager's existence after the call, so a repeated Activate that
        // keeps the manager also returns true.
        calls.start = [](VQ::AssetManagerComponent& component)
        {
            component.Activate();
            return VQ::Data::AssetManager::IsReady();
        };
        calls.stop = [](VQ::AssetManagerComponent& component) { component.Deactivate(); };
        calls.state = AssetManagerComponentState;
        VqTest::RunLifecycleMatrix(calls);

        EXPECT_FALSE(VQ::Data::AssetManager::IsReady()) << "a component destroyed while active left its manager behind";
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{});
        // The expectation above does not end the test, so a leftover manager is removed here
        // before it can reach the next test.
        if (VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::Destroy();
        }
    }

    // A manager another owner created is not the component's: the component refuses to take it over, and its
    // Deactivate and destructor leave it to that owner.
    TEST(AssetManagerComponent, AManagerCreatedByAnotherOwnerIsRefusedAndLeftToThatOwner)
    {
        VqTest::RecordingTrace trace;
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        {
            VQ::AssetManagerComponent component;
            component.Activate();
            EXPECT_EQ(AssetManagerComponentState(component), "a manager, tick not joined");
            component.Deactivate();
            EXPECT_EQ(AssetManagerComponentState(component), "a manager, tick not joined");
            // Activated again so that the destructor runs straight after a refusal, with no
            // Deactivate in between.
            component.Activate();
        }
        EXPECT_TRUE(VQ::Data::AssetManager::IsReady()) << "the component destroyed a manager it did not create";
        // One error for each of the two Activate calls; Deactivate and the destructor add none.
        // Stopping here also keeps front() off an empty list.
        ASSERT_EQ(trace.Errors().size(), 2u);
        EXPECT_EQ(trace.Errors().front(), "AssetManagerComponent: The asset manager was created by another owner; this component does not take it over.");
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        if (VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::Destroy();
        }
        // The trace is still recording, so this second comparison also covers the Destroy call
        // above.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{}) << "the owner's own Destroy found no manager";
    }
} // namespace
