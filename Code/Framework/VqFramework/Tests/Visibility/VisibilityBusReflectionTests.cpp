#include <VqFramework/Visibility/OcclusionBus.h>
#include <VqFramework/Visibility/VisibleGeometryBus.h>

#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

namespace
{
    TEST(VisibilityBusReflection, BusesAndGeometryAreOfferedToScriptsAndSerialized)
    {
        VQ::SerializeContext serialize;
        VqFramework::VisibleGeometry::Reflect(&serialize);
        VqFramework::OcclusionRequests::Reflect(&serialize);
        const auto* geometry = serialize.FindClassData(VQ::VqTypeInfo<VqFramework::VisibleGeometry>::Uuid());
        ASSERT_NE(geometry, nullptr);
        std::vector<std::string> fields;
        for (const auto& element : geometry->m_elements)
        {
            fields.push_back(element.m_name);
        }
        EXPECT_EQ(fields, (std::vector<std::string>{ "transform", "vertices", "indices", "transparent" }));

        VQ::BehaviorContext behavior;
        VqFramework::OcclusionRequests::Reflect(&behavior);
        VqFramework::VisibleGeometry::Reflect(&behavior);
        VqFramework::VisibleGeometryRequests::Reflect(&behavior);
        for (const char* bus : { "OcclusionRequestBus", "VisibleGeometryRequestBus" })
        {
            EXPECT_EQ(behavior.m_eBusesByName.count(bus), 1u) << bus;
        }
        EXPECT_EQ(behavior.m_eBusesByName["OcclusionRequestBus"]->m_events.count("CreateOcclusionView"), 1u);
        EXPECT_EQ(behavior.m_eBusesByName["VisibleGeometryRequestBus"]->m_events.count("BuildVisibleGeometry"), 1u);
        EXPECT_EQ(behavior.m_globalProperties.count("OcclusionState_Visible"), 1u);
        const auto found = behavior.m_classesByName.find("VisibleGeometry");
        ASSERT_NE(found, behavior.m_classesByName.end());
        EXPECT_EQ(found->second->m_properties.count("transparent"), 1u);
    }
} // namespace
