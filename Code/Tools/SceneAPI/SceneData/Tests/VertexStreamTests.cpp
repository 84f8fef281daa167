/*
 * Tests the per-vertex streams of a mesh: tangents, bitangents, colors and UVs. The streams follow
 * common rules, so the tests often put several of them through the same steps: out-of-range access
 * asserts and yields zero, and CloneAttributesFrom copies descriptive attributes but no elements,
 * and only between objects of the same class. Color and UV streams carry a custom name, and the
 * tests that create them first open a NameDictionaryScope. The later tests check type identity and
 * what the tangent streams expose to serialization and to scripts.
 */
#include "ReflectionProbe.h"

#include <SceneData/GraphData/MeshVertexBitangentData.h>
#include <SceneData/GraphData/MeshVertexColorData.h>
#include <SceneData/GraphData/MeshVertexTangentData.h>
#include <SceneData/GraphData/MeshVertexUVData.h>

#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>

namespace
{
    using VQ::SceneAPI::DataTypes::TangentGenerationMethod;
    using VQ::SceneData::GraphData::MeshVertexBitangentData;
    using VQ::SceneData::GraphData::MeshVertexColorData;
    using VQ::SceneData::GraphData::MeshVertexTangentData;
    using VQ::SceneData::GraphData::MeshVertexUVData;

    // The streams are const, so this also holds the getters to being callable on a read-only
    // stream.
    TEST(VertexStreams, NewTangentStreamIsEmptyFromTheSourceSceneInSetZero)
    {
        const MeshVertexTangentData tangents;
        EXPECT_EQ(tangents.GetCount(), 0u);
        EXPECT_EQ(tangents.GetGenerationMethod(), TangentGenerationMethod::FromSourceScene);
        EXPECT_EQ(tangents.GetTangentSetIndex(), 0u);
        const MeshVertexBitangentData bitangents;
        EXPECT_EQ(bitangents.GetCount(), 0u);
        EXPECT_EQ(bitangents.GetGenerationMethod(), TangentGenerationMethod::FromSourceScene);
        EXPECT_EQ(bitangents.GetBitangentSetIndex(), 0u);
    }

    TEST(VertexStreams, ResizeZeroFillsAndKeepsTheFirstElements)
    {
        MeshVertexTangentData tangents;
        tangents.Resize(3);
        ASSERT_EQ(tangents.GetCount(), 3u);
        // Resize on an empty stream allocates exactly the room asked for, with no spare growth.
        EXPECT_EQ(tangents.GetTangents().capacity(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(tangents.GetTangent(i), VQ::Vector4::CreateZero());
        }
        tangents.SetTangent(0, VQ::Vector4(1.0f, 0.0f, 0.0f, 1.0f));
        // Shrinking cuts from the end. The element written at index 0 must come through unchanged.
        tangents.Resize(1);
        ASSERT_EQ(tangents.GetCount(), 1u);
        EXPECT_EQ(tangents.GetTangent(0), VQ::Vector4(1.0f, 0.0f, 0.0f, 1.0f));

        MeshVertexBitangentData bitangents;
        // Reserving sets the capacity to 4 but leaves the count at 0, so the append that follows
        // lands at index 0 and not behind reserved slots.
        bitangents.ReserveContainerSpace(4);
        EXPECT_EQ(bitangents.GetCount(), 0u);
        EXPECT_EQ(bitangents.GetBitangents().capacity(), 4u);
        bitangents.AppendBitangent(VQ::Vector3(0.0f, 1.0f, 0.0f));
        // Growing from 1 to 2 keeps the appended bitangent and fills the new slot with zero.
        bitangents.Resize(2);
        EXPECT_EQ(bitangents.GetBitangent(0), VQ::Vector3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(bitangents.GetBitangent(1), VQ::Vector3::CreateZero());
    }

    TEST(VertexStreams, ReadsAndWritesPastTheEndAssertAndTouchNothing)
    {
        // Declared before the streams, so it is destroyed after them: the names held by the color
        // and UV streams must not outlive the dictionary.
        VqTest::NameDictionaryScope names;
        VqTest::RecordingTrace trace;
        MeshVertexTangentData tangents;
        tangents.AppendTangent(VQ::Vector4(1.0f));
        MeshVertexBitangentData bitangents;
        MeshVertexColorData colors;
        MeshVertexUVData uvs;
        uvs.AppendUV(VQ::Vector2(0.5f, 0.25f));

        // The tangent and UV streams hold one element each, so index 1 is the first invalid one.
        // The other two are empty, where even index 0 fails. Each message names its index and its
        // kind of stream.
        EXPECT_EQ(tangents.GetTangent(1), VQ::Vector4::CreateZero());
        EXPECT_EQ(bitangents.GetBitangent(0), VQ::Vector3::CreateZero());
        EXPECT_EQ(colors.GetColor(2).red, 0.0f);
        EXPECT_EQ(uvs.GetUV(1), VQ::Vector2::CreateZero());
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Invalid index 1 for mesh tangents.", "Invalid index 0 for mesh bitangents.",
                                       "Invalid index 2 for mesh vertex color.", "Invalid index 1 for mesh vertex UVs." }));

        // Drops the four messages from the reads, so that the count of 2 below covers the two
        // setters alone.
        trace.Clear();
        // Setting at index 1, exactly the current count, does not append. Both streams keep their
        // size and the existing tangent keeps its value.
        tangents.SetTangent(1, VQ::Vector4(2.0f));
        bitangents.SetBitangent(0, VQ::Vector3(2.0f));
        EXPECT_EQ(trace.Asserts().size(), 2u);
        EXPECT_EQ(tangents.GetCount(), 1u);
        EXPECT_EQ(tangents.GetTangent(0), VQ::Vector4(1.0f));
        EXPECT_EQ(bitangents.GetCount(), 0u);
    }

    TEST(VertexStreams, CloneCopiesAttributesOnlyFromTheSameClass)
    {
        MeshVertexTangentData source;
        source.SetGenerationMethod(TangentGenerationMethod::MikkT);
        source.SetTangentSetIndex(2);
        source.AppendTangent(VQ::Vector4(1.0f));
        MeshVertexTangentData target;
        target.AppendTangent(VQ::Vector4(3.0f));
        target.AppendTangent(VQ::Vector4(4.0f));
        // The source has one tangent and the target two, so a clone that also copied elements
        // would change the count. The method and the set index are taken over; the target's own
        // tangents stay.
        target.CloneAttributesFrom(&source);
        EXPECT_EQ(target.GetGenerationMethod(), TangentGenerationMethod::MikkT);
        EXPECT_EQ(target.GetTangentSetIndex(), 2u);
        EXPECT_EQ(target.GetCount(), 2u);
        EXPECT_EQ(target.GetTangent(0), VQ::Vector4(3.0f));

        MeshVertexBitangentData bitangents;
        bitangents.SetGenerationMethod(TangentGenerationMethod::MikkT);
        bitangents.SetBitangentSetIndex(5);
        MeshVertexTangentData untouched;
        // A bitangent stream has a method and a set index too, but its class differs, so nothing
        // is copied. A null source is likewise accepted and ignored.
        untouched.CloneAttributesFrom(&bitangents);
        untouched.CloneAttributesFrom(nullptr);
        EXPECT_EQ(untouched.GetGenerationMethod(), TangentGenerationMethod::FromSourceScene);
        EXPECT_EQ(untouched.GetTangentSetIndex(), 0u);

        MeshVertexBitangentData bitangentTarget;
        bitangentTarget.CloneAttributesFrom(&bitangents);
        EXPECT_EQ(bitangentTarget.GetGenerationMethod(), TangentGenerationMethod::MikkT);
        EXPECT_EQ(bitangentTarget.GetBitangentSetIndex(), 5u);
    }

    TEST(VertexStreams, NamedStreamsKeepTheirNamesThroughCloneAndClear)
    {
        VqTest::NameDictionaryScope names;
        MeshVertexUVData uvs;
        uvs.SetCustomName("UV1");
        uvs.AppendUV(VQ::Vector2(0.5f, 0.25f));
        // Clear removes the elements and leaves the name alone, so a stream can be refilled under
        // the same name.
        uvs.Clear();
        EXPECT_EQ(uvs.GetCount(), 0u);
        EXPECT_STREQ(uvs.GetCustomName().GetCStr(), "UV1");
        // A null C string is allowed and resets the name to the empty one.
        uvs.SetCustomName(nullptr);
        EXPECT_STREQ(uvs.GetCustomName().GetCStr(), "");

        MeshVertexColorData colors;
        colors.SetCustomName(VQ::Name(std::string_view("Paint")));
        colors.AppendColor({ 1.0f, 0.0f, 0.0f, 1.0f });
        MeshVertexColorData copy;
        // The name travels with the clone, while the one color in the source does not: the copy
        // stays at count 0.
        copy.CloneAttributesFrom(&colors);
        EXPECT_STREQ(copy.GetCustomName().GetCStr(), "Paint");
        EXPECT_EQ(copy.GetCount(), 0u);
        // The name of uvs is empty by now, so a clone that ignored the class mismatch would wipe
        // out "Paint". The reverse direction, color to UV, is checked next.
        copy.CloneAttributesFrom(&uvs);
        EXPECT_STREQ(copy.GetCustomName().GetCStr(), "Paint");
        MeshVertexUVData uvCopy;
        uvCopy.SetCustomName("Kept");
        uvCopy.CloneAttributesFrom(&colors);
        EXPECT_STREQ(uvCopy.GetCustomName().GetCStr(), "Kept");
        EXPECT_EQ(colors.GetColor(0).alpha, 1.0f);
    }

    TEST(VertexStreams, EachStreamAnswersForItsClassItsInterfaceAndGraphObject)
    {
        VqTest::NameDictionaryScope names;
        MeshVertexTangentData tangents;
        MeshVertexBitangentData bitangents;
        MeshVertexColorData colors;
        MeshVertexUVData uvs;
        // One stream with the ids of its class and its interface. The stream pointer refers to a
        // local variable above and owns nothing.
        struct Case
        {
            VQ::SceneAPI::DataTypes::IGraphObject* m_stream;
            const char* m_class;
            const char* m_interface;
        };
        const Case cases[] = {
            { &tangents, "{C16F0F38-8F8F-45A2-A33B-F2758922A7C4}", "{B24084FF-09B1-4EE5-BA5B-2D392E92ECC1}" },
            { &bitangents, "{F56FB088-4C92-4453-AFE9-4E820F03FA90}", "{6C8F6109-B0BD-49D1-A998-4A4946557DF9}" },
            { &colors, "{17477B86-B163-4574-8FB2-4916BC218B3D}", "{27659F76-1245-4549-87A6-AF4E8B94CD51}" },
            { &uvs, "{B435C091-482C-4EB9-B1F4-FA5B480796DA}", "{C45B2027-5D0A-400A-9689-88C9A27EFE57}" },
        };
        for (const Case& c : cases)
        {
            // The hierarchy is compared as a whole and in order: the class itself, its interface,
            // then IGraphObject. An extra, missing or swapped level fails.
            EXPECT_EQ(SceneDataTest::TypeHierarchy(*c.m_stream), (std::vector<VQ::Uuid>{ VQ::Uuid::CreateString(c.m_class), VQ::Uuid::CreateString(c.m_interface),
                                 VQ::SceneAPI::DataTypes::IGraphObject::RTTI_Type() }))
                << c.m_class;
        }
    }

    TEST(VertexStreams, TangentStreamsAreScriptedWithTheirMethodsAndConstants)
    {
        VQ::SerializeContext serialize;
        MeshVertexTangentData::Reflect(&serialize);
        MeshVertexBitangentData::Reflect(&serialize);
        VQ::BehaviorContext behavior;
        MeshVertexTangentData::Reflect(&behavior);
        MeshVertexBitangentData::Reflect(&behavior);
        // What scripts should find for one class. The method names are compared as a complete
        // vector, so order counts, and a newly exposed method has to be added here.
        struct Case
        {
            VQ::Uuid m_type;
            const char* m_name;
            std::vector<std::string> m_methods;
        };
        const Case cases[] = {
            { MeshVertexTangentData::RTTI_Type(), "MeshVertexTangentData", { "GetCount", "GetGenerationMethod", "GetTangent", "GetTangentSetIndex" } },
            { MeshVertexBitangentData::RTTI_Type(), "MeshVertexBitangentData",
                { "GetBitangent", "GetBitangentSetIndex", "GetCount", "GetGenerationMethod" } },
        };
        for (const Case& c : cases)
        {
            const VQ::Serialize::ClassData* data = serialize.FindClassData(c.m_type);
            ASSERT_NE(data, nullptr) << c.m_name;
            EXPECT_EQ(data->m_version, 2u) << c.m_name;
            // The classes are registered with version 2 but no fields, so the vertex data itself
            // is not stored through the serialize context.
            EXPECT_TRUE(data->m_elements.empty()) << c.m_name;

            VQ::BehaviorClass* scripted = behavior.FindClassByTypeId(c.m_type);
            ASSERT_NE(scripted, nullptr) << c.m_name;
            EXPECT_EQ(scripted->m_name, c.m_name);
            SceneDataTest::ExpectSceneScriptClass(*scripted);
            EXPECT_EQ(SceneDataTest::MethodNames(*scripted), c.m_methods) << c.m_name;
            // Each class carries the generation methods as its own constants. They appear as
            // properties with a getter that takes no object, no setter, and an attribute marking
            // them as constant.
            for (const auto& [constant, value] : { std::pair<const char*, int>{ "FromSourceScene", 0 }, { "MikkT", 1 } })
            {
                VQ::BehaviorProperty* property = scripted->FindPropertyByReflectedName(constant);
                ASSERT_NE(property, nullptr) << c.m_name << ' ' << constant;
                EXPECT_EQ(property->m_setter, nullptr);
                bool isConstant = false;
                EXPECT_TRUE(VQ::Internal::ReadBehaviorAttribute(
                    VQ::Internal::FindBehaviorAttribute(property->m_attributes, VQ::Script::Attributes::ClassConstantValue), isConstant));
                EXPECT_TRUE(isConstant);
                // -1 matches neither constant, so a getter that left the result untouched would be
                // caught.
                int read = -1;
                ASSERT_TRUE(SceneDataTest::CallScript(*property->m_getter, read, {})) << constant;
                EXPECT_EQ(read, value) << constant;
            }
        }

        MeshVertexTangentData stream;
        // Set to MikkT because the result variable below starts as FromSourceScene, the default of
        // a new stream. Leaving the default would hide a call that returned nothing.
        stream.SetGenerationMethod(TangentGenerationMethod::MikkT);
        // The class pointer and the at lookup rely on the loop above, which has already confirmed
        // that the class is registered and has this method.
        VQ::BehaviorMethod* method = behavior.FindClassByTypeId(MeshVertexTangentData::RTTI_Type())->m_methods.at("GetGenerationMethod");
        TangentGenerationMethod result = TangentGenerationMethod::FromSourceScene;
        MeshVertexTangentData* object = &stream;
        ASSERT_TRUE(SceneDataTest::CallScript(*method, result, { SceneDataTest::Argument(object) }));
        EXPECT_EQ(static_cast<int>(result), 1);
    }
} // namespace
