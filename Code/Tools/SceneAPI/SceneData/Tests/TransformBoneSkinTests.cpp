/*
 * Exercises the graph data for transforms, bones and skin weights by setting values directly and
 * reading them back, sometimes through the const interface. For skin weights, ResizeContainerSpace
 * has to create the vertices before links can be added to them, while bone ids come from a
 * separate name table that links are not checked against. Where bad indices are passed on purpose,
 * a RecordingTrace collects the assert messages so that their text, order or number can be
 * compared. The last test reflects the transform and bone classes into a serialize context and a
 * behavior context, then looks at what each context exposes.
 */
#include "ReflectionProbe.h"

#include <SceneData/GraphData/BoneData.h>
#include <SceneData/GraphData/RootBoneData.h>
#include <SceneData/GraphData/SkinWeightData.h>
#include <SceneData/GraphData/TransformData.h>

#include <Common/RecordingTrace.h>

#include <utility>

namespace
{
    using VQ::SceneData::GraphData::BoneData;
    using VQ::SceneData::GraphData::RootBoneData;
    using VQ::SceneData::GraphData::SkinWeightData;
    using VQ::SceneData::GraphData::TransformData;

    VQ::Matrix3x4 Translation(float x, float y, float z)
    {
        return VQ::Matrix3x4::CreateTranslation(VQ::Vector3(x, y, z));
    }

    // Copies out the weights of one vertex in stored order, so a test can compare the whole list
    // at once. A vertex without links gives an empty vector.
    std::vector<float> Weights(const SkinWeightData& skin, std::size_t vertex)
    {
        std::vector<float> weights;
        for (std::size_t i = 0; i < skin.GetLinkCount(vertex); ++i)
        {
            weights.push_back(skin.GetLink(vertex, i).weight);
        }
        return weights;
    }

    TEST(TransformData, KeepsItsMatrixAndWorldFlag)
    {
        TransformData transform(Translation(1.0f, 2.0f, 3.0f));
        EXPECT_FALSE(transform.IsWorldTransform());
        EXPECT_EQ(transform.GetMatrix(), Translation(1.0f, 2.0f, 3.0f));
        transform.SetAsWorldTransform(true);
        EXPECT_TRUE(transform.IsWorldTransform());
        // The non-const GetMatrix hands out a reference into the object, so assigning to it
        // changes the stored matrix. The read through ITransform confirms that the const getter
        // sees the same storage.
        transform.GetMatrix() = Translation(4.0f, 0.0f, 0.0f);
        const VQ::SceneAPI::DataTypes::ITransform& read = transform;
        EXPECT_EQ(read.GetMatrix(), Translation(4.0f, 0.0f, 0.0f));
        TransformData other;
        // Neither the matrix nor the world flag counts as an attribute here. The source is a world
        // transform with a translation of 4 on x, yet the target keeps its defaults: identity and
        // not world.
        other.CloneAttributesFrom(&transform);
        EXPECT_FALSE(other.IsWorldTransform());
        EXPECT_EQ(other.GetMatrix(), VQ::Matrix3x4::CreateIdentity());
    }

    TEST(BoneData, DefaultHasNoNodeAndCopiesCarryEverything)
    {
        BoneData bone;
        EXPECT_FALSE(bone.GetBoneNodeIndex().IsValid());
        // The invalid index is the number with all 32 bits set, so a default bone cannot be
        // mistaken for one that refers to node 0.
        EXPECT_EQ(bone.GetBoneNodeIndex().AsNumber(), 0xFFFFFFFFu);
        EXPECT_TRUE(bone.GetBoneNodeName().empty());
        bone.SetWorldTransform(Translation(0.0f, 1.0f, 0.0f));
        bone.SetBoneNodeName("arm");
        BoneData::NodeIndex index = bone.GetBoneNodeIndex();
        bone.SetBoneNodeIndex(index);
        // The copy constructor carries the matrix, the name and the index, unlike
        // CloneAttributesFrom on a transform, which leaves the target as it was.
        BoneData copy(bone);
        EXPECT_EQ(copy.GetWorldTransform(), Translation(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(copy.GetBoneNodeName(), "arm");
        EXPECT_EQ(copy.GetBoneNodeIndex().AsNumber(), index.AsNumber());
    }

    TEST(BoneData, RootBoneIsABoneButNotTheOtherWayRound)
    {
        const RootBoneData root;
        const BoneData bone;
        EXPECT_TRUE(root.RTTI_IsTypeOf(BoneData::RTTI_Type()));
        EXPECT_TRUE(root.RTTI_IsTypeOf(VQ::SceneAPI::DataTypes::IBoneData::RTTI_Type()));
        EXPECT_TRUE(root.RTTI_IsTypeOf(VQ::SceneAPI::DataTypes::IGraphObject::RTTI_Type()));
        // The type check goes up the inheritance chain from the object's own class. A root bone
        // therefore answers for BoneData and its interfaces, but a plain bone does not answer for
        // RootBoneData.
        EXPECT_FALSE(bone.RTTI_IsTypeOf(RootBoneData::RTTI_Type()));
        EXPECT_STREQ(root.RTTI_GetTypeName(), "RootBoneData");
        // The id is spelled out as a literal, so changing the one declared on the class makes this
        // test fail even if all code still compiles.
        EXPECT_EQ(RootBoneData::RTTI_Type(), VQ::Uuid::CreateString("{EB1FCB42-77A2-4EBA-B70B-8BB1B6948355}"));
    }

    TEST(SkinWeightData, BoneIdsAreGivenOutInFirstAskedOrder)
    {
        SkinWeightData skin;
        EXPECT_EQ(skin.GetBoneId("hip"), 0);
        EXPECT_EQ(skin.GetBoneId("knee"), 1);
        // Asking for a known name returns its existing id and adds nothing, which is why the count
        // below is 3 after four calls.
        EXPECT_EQ(skin.GetBoneId("hip"), 0);
        // The empty string is a name like the others: it takes the next free id, 2, and raises no
        // error.
        EXPECT_EQ(skin.GetBoneId(""), 2);
        EXPECT_EQ(skin.GetBoneCount(), 3u);
        EXPECT_EQ(skin.GetBoneName(1), "knee");
    }

    TEST(SkinWeightData, SortedLinksFallInWeightWithTiesInArrivalOrder)
    {
        SkinWeightData skin;
        skin.ResizeContainerSpace(2);
        int bone = 0;
        // Bones 0 to 3 arrive with 0.2, 0.5, 0.2 and 0.7. Sorted by falling weight they become
        // bones 3, 1, 0, 2. Bones 0 and 2 tie at 0.2, and bone 0 stays ahead because it came
        // first; the weights alone could not show that, so the ids at positions 2 and 3 are
        // checked as well.
        for (float weight : { 0.2f, 0.5f, 0.2f, 0.7f })
        {
            skin.AddAndSortLink(0, { bone++, weight });
        }
        EXPECT_EQ(Weights(skin, 0), (std::vector<float>{ 0.7f, 0.5f, 0.2f, 0.2f }));
        EXPECT_EQ(skin.GetLink(0, 2).boneId, 0);
        EXPECT_EQ(skin.GetLink(0, 3).boneId, 2);

        // AppendLink does no sorting: 0.1 stays in front of 0.9. Mixing it with AddAndSortLink on
        // one vertex would leave the latter a list that may not be in falling order.
        skin.AppendLink(1, { 0, 0.1f });
        skin.AppendLink(1, { 1, 0.9f });
        EXPECT_EQ(Weights(skin, 1), (std::vector<float>{ 0.1f, 0.9f }));
        skin.GetLink(1, 0).weight = 0.3f;
        EXPECT_EQ(skin.GetLink(1, 0).weight, 0.3f);
    }

    TEST(SkinWeightData, ResizingDropsOrAddsWholeVertices)
    {
        SkinWeightData skin;
        skin.ResizeContainerSpace(5);
        for (std::size_t vertex = 0; vertex < 5; ++vertex)
        {
            skin.AppendLink(vertex, { 0, 1.0f });
        }
        // Shrinking to 3 discards vertices 3 and 4 together with their links, while vertex 2 keeps
        // its own. Growing back to 5 creates fresh, empty vertices at 3 and 4, so old links do not
        // reappear.
        skin.ResizeContainerSpace(3);
        EXPECT_EQ(skin.GetVertexCount(), 3u);
        EXPECT_EQ(skin.GetLinkCount(2), 1u);
        skin.ResizeContainerSpace(5);
        EXPECT_EQ(skin.GetLinkCount(3), 0u);
        EXPECT_EQ(skin.GetLinkCount(4), 0u);
    }

    TEST(SkinWeightData, BadIndicesAndIdsAssertAndLeaveTheTablesAlone)
    {
        VqTest::RecordingTrace trace;
        SkinWeightData skin;
        skin.ResizeContainerSpace(1);
        // Bone id 3 is accepted although no bone name was registered. Links and the name table are
        // independent, so GetBoneCount is still 0 at the end.
        skin.AppendLink(0, { 3, 0.5f });

        // From here to the read of link 6, each call raises exactly one assert, in the order
        // listed below. Getters answer with zero, an empty link or an empty name; the two adds to
        // vertex 1 are dropped and do not create that vertex.
        EXPECT_EQ(skin.GetLinkCount(1), 0u);
        EXPECT_EQ(skin.GetLink(0, 1).weight, 0.0f);
        EXPECT_EQ(skin.GetLink(2, 0).boneId, 0);
        EXPECT_TRUE(skin.GetBoneName(4).empty());
        skin.AppendLink(1, { 1, 1.0f });
        skin.AddAndSortLink(1, { 1, 1.0f });
        // The changeable GetLink must return a reference even when the lookup fails, so this write
        // lands outside the table. The next failed lookup must still report a weight of 0, not 9.
        skin.GetLink(0, 5).weight = 9.0f;
        EXPECT_EQ(skin.GetLink(0, 6).weight, 0.0f);
        EXPECT_EQ(trace.Asserts(),
            (std::vector<std::string>{ "Invalid vertex index 1 for skin weight data links.", "Invalid link index 1 for skin weight data 0.",
                "Invalid vertex index 2 for skin weight data links.", "Invalid bone id 4 to look up bone name.",
                "Invalid vertex index 1 for skin weight data links.", "Invalid vertex index 1 for skin weight data links.",
                "Invalid link index 5 for skin weight data 0.", "Invalid link index 6 for skin weight data 0." }));
        EXPECT_EQ(skin.GetVertexCount(), 1u);
        EXPECT_EQ(Weights(skin, 0), std::vector<float>{ 0.5f });
        EXPECT_EQ(skin.GetBoneCount(), 0u);
    }

    // Whichever form a failed lookup goes through, its answer is the empty link: a caller that wrote through the
    // changeable form must not change what a read-only caller is told next.
    TEST(SkinWeightData, AWriteThroughAFailedLookupIsNotWhatAReadOnlyFailureAnswers)
    {
        VqTest::RecordingTrace trace;
        SkinWeightData skin;
        skin.ResizeContainerSpace(1);
        // Vertex 0 exists but has no links, so this lookup fails just like the one on vertex 3.
        // Both writes put non-zero values into whatever the failed lookup returned.
        skin.GetLink(0, 0) = { 7, 0.75f };
        skin.GetLink(3, 0).weight = 0.25f;
        const VQ::SceneAPI::DataTypes::ISkinWeightData& readOnly = skin;
        // The cases are a vertex without links, a link index beyond the end and a missing vertex.
        // Spelling out the type of the first pair lets the braced ones after it take the same
        // type.
        for (const auto& [vertex, link] : { std::pair<std::size_t, std::size_t>{ 0, 0 }, { 0, 4 }, { 5, 0 } })
        {
            EXPECT_EQ(readOnly.GetLink(vertex, link).boneId, 0) << vertex << ", " << link;
            EXPECT_EQ(readOnly.GetLink(vertex, link).weight, 0.0f) << vertex << ", " << link;
        }
        // Two failed writes plus three cases read twice each: 2 + 3 * 2 = 8.
        EXPECT_EQ(trace.Asserts().size(), 8u);
        EXPECT_EQ(skin.GetLinkCount(0), 0u);
    }

    TEST(TransformBoneReflection, OnlyTheMatricesAreStoredAndScriptsSeeThem)
    {
        VQ::SerializeContext serialize(true, true);
        TransformData::Reflect(&serialize);
        BoneData::Reflect(&serialize);
        // One matrix per class is serialized. The world flag of a transform and the node name and
        // index of a bone are not among the stored fields.
        EXPECT_EQ(SceneDataTest::FieldNames(serialize, TransformData::RTTI_Type()), std::vector<std::string>{ "transform" });
        EXPECT_EQ(SceneDataTest::FieldNames(serialize, BoneData::RTTI_Type()), std::vector<std::string>{ "worldTransform" });
        EXPECT_EQ(SceneDataTest::EditLabels(serialize, TransformData::RTTI_Type()), std::vector<std::string>{ "" });
        EXPECT_EQ(SceneDataTest::EditLabels(serialize, BoneData::RTTI_Type()), std::vector<std::string>{ "World" });
        EXPECT_STREQ(serialize.FindClassData(TransformData::RTTI_Type())->m_editData->m_name, "Transform");
        EXPECT_STREQ(serialize.FindClassData(BoneData::RTTI_Type())->m_editData->m_name, "Bone data");

        VQ::BehaviorContext behavior;
        TransformData::Reflect(&behavior);
        BoneData::Reflect(&behavior);
        using VQ::Script::Attributes::ExcludeFlags;
        // The interfaces are in the table although Reflect is called on the concrete classes
        // alone, so those calls have to register the interfaces too. IBoneData is the one entry
        // expected to be excluded with All.
        const std::pair<VQ::Uuid, ExcludeFlags> exclusions[] = {
            { VQ::SceneAPI::DataTypes::ITransform::RTTI_Type(), ExcludeFlags::ListAndDocumentation },
            { TransformData::RTTI_Type(), ExcludeFlags::ListAndDocumentation },
            { VQ::SceneAPI::DataTypes::IBoneData::RTTI_Type(), ExcludeFlags::All },
            { BoneData::RTTI_Type(), ExcludeFlags::ListAndDocumentation },
        };
        for (const auto& [type, expected] : exclusions)
        {
            VQ::BehaviorClass* scripted = behavior.FindClassByTypeId(type);
            ASSERT_NE(scripted, nullptr);
            SceneDataTest::ExpectSceneScriptClass(*scripted);
            ExcludeFlags exclude{};
            ASSERT_TRUE(SceneDataTest::ReadClassAttribute(*scripted, VQ::Script::Attributes::ExcludeFrom, exclude)) << scripted->m_name;
            EXPECT_EQ(exclude, expected) << scripted->m_name;
        }
        // Used without a null check because the loop above has already asserted that this type is
        // registered.
        VQ::BehaviorClass* transformClass = behavior.FindClassByTypeId(TransformData::RTTI_Type());
        VQ::BehaviorProperty* property = transformClass->FindPropertyByReflectedName("transform");
        ASSERT_NE(property, nullptr);
        ASSERT_NE(property->m_setter, nullptr);
        TransformData transform(Translation(1.0f, 0.0f, 0.0f));
        TransformData* object = &transform;
        // Starts as the zero matrix, which differs from the expected translation, so a getter call
        // that wrote no result would be noticed.
        VQ::Matrix3x4 read = VQ::Matrix3x4::CreateZero();
        ASSERT_TRUE(SceneDataTest::CallScript(*property->m_getter, read, { SceneDataTest::Argument(object) }));
        EXPECT_EQ(read, Translation(1.0f, 0.0f, 0.0f));
        // Just the getter is exposed as a method: scripts see no SetWorldTransform, node name or
        // node index on a bone.
        EXPECT_EQ(SceneDataTest::MethodNames(*behavior.FindClassByTypeId(BoneData::RTTI_Type())), std::vector<std::string>{ "GetWorldTransform" });
    }
} // namespace
