#include "Behavior/BehaviorCallTestUtils.h"
#include "Common/RecordingTrace.h"

#include <VqCore/Math/PolygonPrism.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    struct Counts
    {
        int m_height = 0;
        int m_scale = 0;
        int m_element = 0;
        int m_container = 0;
    };

    void Connect(VQ::PolygonPrism& prism, Counts& counts)
    {
        prism.SetCallbacks([&counts] { ++counts.m_element; }, [&counts] { ++counts.m_container; }, [&counts] { ++counts.m_height; },
            [&counts] { ++counts.m_scale; });
    }
} // namespace

TEST(PolygonPrism, HeightChangesWithinTheScaledEpsilonAreIgnored)
{
    struct Case
    {
        float m_start;
        float m_next;
        bool m_changes;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, false },
        { 1.0f, 1.0000001f, false },
        { 1.0f, 1.0000003f, true },
        { 1000.0f, std::nextafter(1000.0f, 2000.0f), false },
        { 1000.0f, std::nextafter(std::nextafter(1000.0f, 2000.0f), 2000.0f), true },
    };
    for (const Case& c : cases)
    {
        VQ::PolygonPrism prism;
        Counts counts;
        prism.SetHeight(c.m_start);
        Connect(prism, counts);
        prism.SetHeight(c.m_next);
        EXPECT_EQ(counts.m_height, c.m_changes ? 1 : 0) << c.m_start << " -> " << c.m_next;
        EXPECT_EQ(prism.GetHeight(), c.m_changes ? c.m_next : c.m_start);
    }
}

TEST(PolygonPrism, DefaultsAndCallbacks)
{
    VQ::PolygonPrism prism;
    EXPECT_EQ(prism.GetHeight(), 1.0f);
    EXPECT_EQ(prism.GetNonUniformScale(), VQ::Vector3(1.0f));
    EXPECT_TRUE(prism.m_vertexContainer.Empty());
    prism.SetHeight(1.0f); // no callback installed, nothing to call
    Counts counts;
    Connect(prism, counts);
    prism.SetNonUniformScale(VQ::Vector3(1.0f));
    EXPECT_EQ(counts.m_scale, 1);
    prism.OnChangeHeight();
    EXPECT_EQ(counts.m_height, 1);

    prism.m_vertexContainer.AddVertex(VQ::Vector2(0.0f, 0.0f));
    prism.m_vertexContainer.AddVertex(VQ::Vector2(1.0f, 0.0f));
    prism.m_vertexContainer.InsertVertex(1, VQ::Vector2(0.5f, 0.5f));
    prism.m_vertexContainer.RemoveVertex(0);
    EXPECT_EQ(counts.m_container, 4);
    EXPECT_EQ(counts.m_element, 0);
    prism.m_vertexContainer.UpdateVertex(0, VQ::Vector2(2.0f, 2.0f));
    EXPECT_EQ(counts.m_element, 1);
    prism.m_vertexContainer.Clear();
    EXPECT_EQ(counts.m_container, 5);
}

TEST(PolygonPrism, ReflectsItsFieldsAndScriptProperties)
{
    VqTest::RecordingTrace trace;
    VQ::SerializeContext serialize;
    VQ::PolygonPrismReflect(&serialize);
    const VQ::Serialize::ClassData* classData = serialize.FindClassData(VQ::VqTypeInfo<VQ::PolygonPrism>::Uuid());
    ASSERT_NE(classData, nullptr);
    EXPECT_EQ(classData->m_version, 1u);
    ASSERT_EQ(classData->m_elements.size(), 2u);
    EXPECT_STREQ(classData->m_elements[0].m_name, "Height");
    EXPECT_STREQ(classData->m_elements[1].m_name, "VertexContainer");

    VQ::BehaviorContext behavior;
    VQ::PolygonPrismReflect(&behavior);
    VQ::BehaviorClass* prismClass = behavior.FindClassByReflectedName("PolygonPrism");
    ASSERT_NE(prismClass, nullptr);
    VQ::Script::Attributes::StorageType storage = VQ::Script::Attributes::StorageType::Value;
    ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(prismClass->FindAttribute(VQ::Script::Attributes::Storage), storage));
    EXPECT_EQ(storage, VQ::Script::Attributes::StorageType::RuntimeOwn);

    VQ::PolygonPrism prism;
    VQ::PolygonPrism* address = &prism;
    VQ::BehaviorProperty* height = prismClass->m_properties.at("height");
    EXPECT_EQ(height->m_setter, nullptr);
    float* heightAddress = VqBehaviorTest::CallForReference<float>(height->m_getter, address);
    ASSERT_NE(heightAddress, nullptr);
    EXPECT_EQ(*heightAddress, 1.0f);
    // The getter refers to the prism's own height.
    prism.SetHeight(4.0f);
    EXPECT_EQ(*heightAddress, 4.0f);
    EXPECT_EQ(VqBehaviorTest::CallForReference<VQ::VertexContainer<VQ::Vector2>>(prismClass->m_properties.at("vertexContainer")->m_getter, address),
        &prism.m_vertexContainer);
    EXPECT_TRUE(trace.Asserts().empty());
    EXPECT_TRUE(trace.Errors().empty());
}
