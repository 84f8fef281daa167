/*
 * Builds meshes in memory and reads them back, to pin down how mesh data stores faces, answers bad
 * indices, copies unit sizes and describes itself to serialization and scripts. The box tests take
 * a finished mesh from the primitive builder and check its corners and winding through the same
 * read methods. Reads meant to fail run under a recording trace, so a test can compare both the
 * returned value and the assert text.
 */
#include "ReflectionProbe.h"

#include <SceneData/GraphData/MeshData.h>
#include <SceneData/GraphData/MeshDataPrimitiveUtils.h>

#include <Common/RecordingTrace.h>

#include <cmath>
#include <limits>

namespace
{
    using VQ::SceneAPI::DataTypes::IGraphObject;
    using VQ::SceneAPI::DataTypes::IMeshData;
    using VQ::SceneData::GraphData::MeshData;
    namespace Primitives = VQ::SceneData::GraphData::MeshDataPrimitiveUtils;

    // A mesh whose unit sizes a test can choose.
    class ScaledMesh : public MeshData
    {
    public:
        ScaledMesh(float unitSize, float originalUnitSize)
        {
            m_unitSizeInMeters = unitSize;
            m_originalUnitSizeInMeters = originalUnitSize;
        }
    };

    TEST(MeshData, DefaultMeshIsEmptyWithUnitSizesOfOne)
    {
        const MeshData mesh;
        EXPECT_EQ(mesh.GetVertexCount(), 0u);
        EXPECT_FALSE(mesh.HasNormalData());
        EXPECT_EQ(mesh.GetFaceCount(), 0u);
        EXPECT_EQ(mesh.GetVertexIndexCount(), 0u);
        EXPECT_EQ(mesh.GetUnitSizeInMeters(), 1.0f);
        EXPECT_EQ(mesh.GetOriginalUnitSizeInMeters(), 1.0f);
    }

    TEST(MeshData, FacesCarryTheirMaterialIdsAndCornersReadBack)
    {
        MeshData mesh;
        mesh.AddPosition(VQ::Vector3(1.0f, 2.0f, 3.0f));
        mesh.AddNormal(VQ::Vector3(0.0f, 0.0f, 1.0f));
        mesh.AddFace(4, 5, 6, 7);
        IMeshData::Face face;
        face.vertexIndex[0] = 1;
        face.vertexIndex[1] = 2;
        face.vertexIndex[2] = 3;
        mesh.AddFace(face, 9);

        EXPECT_TRUE(mesh.HasNormalData());
        EXPECT_EQ(mesh.GetPosition(0), VQ::Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(mesh.GetNormal(0), VQ::Vector3(0.0f, 0.0f, 1.0f));
        ASSERT_EQ(mesh.GetFaceCount(), 2u);
        EXPECT_EQ(mesh.GetFaceMaterialId(0), 7u);
        EXPECT_EQ(mesh.GetFaceMaterialId(1), 9u);
        EXPECT_EQ(mesh.GetFaceInfo(1), face);
        EXPECT_EQ(mesh.GetVertexIndex(0, 2), 6u);
        // Counts corners over all faces, not distinct vertices: 2 faces of 3 corners give 6,
        // though only one position was added.
        EXPECT_EQ(mesh.GetVertexIndexCount(), 6u);
    }

    TEST(MeshData, OutOfRangeReadsAssertAndAnswerZero)
    {
        VqTest::RecordingTrace trace;
        MeshData mesh;
        mesh.AddFace(0, 1, 2, 3);
        struct Case
        {
            const char* m_what;
            // Lambdas without captures convert to this pointer type. Each one boils its read down
            // to an unsigned int, so reads returning a face or a vector fit in the same table.
            unsigned int (*m_read)(const MeshData&);
            const char* m_message;
        };
        const Case cases[] = {
            { "corner 3", [](const MeshData& m) { return m.GetVertexIndex(0, 3); }, "vertexIndexInFace index not in range" },
            { "face 1", [](const MeshData& m) { return m.GetVertexIndex(1, 0); }, "GetFaceInfo index not in range" },
            { "face -1", [](const MeshData& m) { return m.GetVertexIndex(-1, 0); }, "GetFaceInfo index not in range" },
            { "material", [](const MeshData& m) { return m.GetFaceMaterialId(1); }, "GetFaceMaterialIds index not in range" },
            { "face info", [](const MeshData& m) { return m.GetFaceInfo(1).vertexIndex[0]; }, "GetFaceInfo index not in range" },
            { "position", [](const MeshData& m) { return static_cast<unsigned int>(m.GetPosition(0).GetX()); }, "GetPosition index not in range" },
            { "normal", [](const MeshData& m) { return static_cast<unsigned int>(m.GetNormal(0).GetX()); }, "GetNormal index not in range" },
        };
        for (const Case& c : cases)
        {
            trace.Clear();
            EXPECT_EQ(c.m_read(mesh), 0u) << c.m_what;
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ c.m_message }) << c.m_what;
        }
        trace.Clear();
        // A corner of -1 also gives 0 but leaves no assert, unlike corner 3 in the table; the
        // in-range read after it shows that corner 1 still returns its stored 1.
        EXPECT_EQ(mesh.GetVertexIndex(0, -1), 0u);
        EXPECT_EQ(mesh.GetVertexIndex(0, 1), 1u);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(MeshData, FaceScriptCornerReadAnswersZeroBeyondTheTriangle)
    {
        VqTest::RecordingTrace trace;
        IMeshData::Face face;
        face.vertexIndex[0] = 4;
        face.vertexIndex[1] = 5;
        face.vertexIndex[2] = 6;
        EXPECT_EQ(face.GetVertexIndex(0), 4u);
        EXPECT_EQ(face.GetVertexIndex(2), 6u);
        // A face read on its own gives 0 for a bad corner without any assert. The stored corners
        // are 4 to 6, so a 0 can't be one of them.
        EXPECT_EQ(face.GetVertexIndex(3), 0u);
        EXPECT_EQ(face.GetVertexIndex(-1), 0u);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(MeshData, CloneTakesUnitSizesFromMeshesOnly)
    {
        const ScaledMesh source(0.01f, 2.54f);
        MeshData target;
        target.AddPosition(VQ::Vector3(1.0f));
        target.AddFace(0, 0, 0, 2);
        // Only the unit sizes move: the source has no geometry, yet the target must keep its own
        // vertex and its face with material 2.
        target.CloneAttributesFrom(&source);
        EXPECT_EQ(target.GetUnitSizeInMeters(), 0.01f);
        EXPECT_EQ(target.GetOriginalUnitSizeInMeters(), 2.54f);
        EXPECT_EQ(target.GetVertexCount(), 1u);
        EXPECT_EQ(target.GetFaceMaterialId(0), 2u);

        // Derives straight from the graph object interface and so is no mesh. Cloning from it has
        // to leave the target's sizes at 1, just as cloning from null does.
        class Stream : public IGraphObject
        {
        public:
            VQ_RTTI(Stream, "{0B6F3C11-6E7A-4D0F-9F2E-5A1C2D3E4F50}", IGraphObject);
        };
        MeshData untouched;
        const Stream stream;
        untouched.CloneAttributesFrom(&stream);
        untouched.CloneAttributesFrom(nullptr);
        EXPECT_EQ(untouched.GetUnitSizeInMeters(), 1.0f);
        EXPECT_EQ(untouched.GetOriginalUnitSizeInMeters(), 1.0f);
    }

    TEST(MeshData, TypeHierarchyIsMeshThenInterfaceThenGraphObject)
    {
        MeshData mesh;
        // The types come out from the most derived to the root. The ids are written out instead of
        // being read from the types, so an accidental change of an id fails here.
        EXPECT_EQ(SceneDataTest::TypeHierarchy(mesh), (std::vector<VQ::Uuid>{ VQ::Uuid::CreateString("{A2589BD4-42FB-40BA-A38D-CFCD6E9EA169}"),
                             VQ::Uuid::CreateString("{B94A59C0-F3A5-40A0-B541-7E36B6576C4A}"),
                             VQ::Uuid::CreateString("{9A72266A-B308-4A74-9500-EF5C7B60AD8A}") }));
        EXPECT_STREQ(mesh.RTTI_GetTypeName(), "MeshData");
        EXPECT_EQ(mesh.RTTI_AddressOf(VQ::VqTypeInfo<IMeshData::Face>::Uuid()), nullptr);
        EXPECT_EQ(VQ::VqTypeInfo<IMeshData::Face>::Uuid(), VQ::Uuid::CreateString("{F9F49C1A-014F-46F5-A46F-B56D8CB46C2B}"));
    }

    TEST(MeshDataPrimitives, BoxOfExtentTwoHasCornersAtOneAndOutwardWinding)
    {
        // The extents are full lengths centred on the origin, so 2 puts the corners at -1 and 1 on
        // each axis.
        const auto box = Primitives::CreateBox(VQ::Vector3(2.0f, 2.0f, 2.0f), 0);
        // Corners are shared between the sides: 8 vertices serve 6 sides of 2 triangles, which
        // makes 12 faces and 12 * 3 = 36 corner indices.
        ASSERT_EQ(box->GetVertexCount(), 8u);
        ASSERT_EQ(box->GetFaceCount(), 12u);
        EXPECT_EQ(box->GetVertexIndexCount(), 36u);
        EXPECT_FALSE(box->HasNormalData());
        EXPECT_EQ(box->GetPosition(0), VQ::Vector3(-1.0f, -1.0f, -1.0f));
        EXPECT_EQ(box->GetPosition(5), VQ::Vector3(1.0f, 1.0f, -1.0f));
        EXPECT_EQ(box->GetPosition(7), VQ::Vector3(1.0f, -1.0f, 1.0f));
        for (unsigned int face = 0; face < box->GetFaceCount(); ++face)
        {
            const IMeshData::Face& corners = box->GetFaceInfo(face);
            const VQ::Vector3 a = box->GetPosition(corners.vertexIndex[0]);
            const VQ::Vector3 b = box->GetPosition(corners.vertexIndex[1]);
            const VQ::Vector3 c = box->GetPosition(corners.vertexIndex[2]);
            // The box surrounds the origin, so the centre of a triangle points outwards, and a
            // positive dot product means the winding does too. For half of a 2 by 2 side the cross
            // product has length 4 and the side lies 1 from the origin, giving 4; a flipped
            // triangle would give -4 and one without area 0.
            const VQ::Vector3 normal = (b - a).Cross(c - a);
            const VQ::Vector3 centre = (a + b + c) / 3.0f;
            EXPECT_GT(normal.Dot(centre), 0.0f) << "face " << face;
            EXPECT_EQ(box->GetFaceMaterialId(face), 0u);
        }
    }

    TEST(MeshDataPrimitives, BoxClampsTinyExtentsAndKeepsNotANumber)
    {
        const auto box = Primitives::CreateBox(0.0f, -3.0f, 1.0f, 5);
        const VQ::Vector3& corner = box->GetPosition(6);
        // Extents of 0 and -3 are both raised to 1e-5 before halving, so the corner sits at 5e-6.
        // The product is spelled out so that the exact comparison rounds the same way.
        EXPECT_EQ(corner.GetX(), 1e-5f * 0.5f);
        EXPECT_EQ(corner.GetY(), 1e-5f * 0.5f);
        EXPECT_EQ(corner.GetZ(), 0.5f);
        for (unsigned int face = 0; face < 12; ++face)
        {
            EXPECT_EQ(box->GetFaceMaterialId(face), 5u);
        }
        const auto unknown = Primitives::CreateBox(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, 0);
        // NaN passes through the clamp to the corner. It never compares equal, even to itself, so
        // isnan is needed.
        EXPECT_TRUE(std::isnan(unknown->GetPosition(0).GetX()));
    }

    TEST(MeshDataReflection, SerializesNoGeometryAndScriptsSeeTheReadOperations)
    {
        VQ::SerializeContext serialize;
        MeshData::Reflect(&serialize);
        const VQ::Serialize::ClassData* data = serialize.FindClassData(MeshData::RTTI_Type());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_version, 1u);
        // The class can be found by id but registers no field, so saving a mesh through this
        // context would store no vertices or faces.
        EXPECT_TRUE(data->m_elements.empty());

        VQ::BehaviorContext behavior;
        MeshData::Reflect(&behavior);
        VQ::BehaviorClass* meshInterface = behavior.FindClassByTypeId(IMeshData::RTTI_Type());
        ASSERT_NE(meshInterface, nullptr);
        EXPECT_EQ(meshInterface->m_name, "IMeshData");
        SceneDataTest::ExpectSceneScriptClass(*meshInterface);
        VQ::Script::Attributes::ExcludeFlags exclude{};
        ASSERT_TRUE(SceneDataTest::ReadClassAttribute(*meshInterface, VQ::Script::Attributes::ExcludeFrom, exclude));
        EXPECT_EQ(exclude, VQ::Script::Attributes::ExcludeFlags::All);
        // MethodNames sorts what it finds, so the expected names have to be in alphabetical order,
        // whatever order they were declared in.
        EXPECT_EQ(SceneDataTest::MethodNames(*meshInterface), (std::vector<std::string>{ "GetOriginalUnitSizeInMeters", "GetUnitSizeInMeters" }));

        VQ::BehaviorClass* mesh = behavior.FindClassByTypeId(MeshData::RTTI_Type());
        ASSERT_NE(mesh, nullptr);
        SceneDataTest::ExpectSceneScriptClass(*mesh);
        EXPECT_FALSE(mesh->HasAttribute(VQ::Script::Attributes::ExcludeFrom));
        EXPECT_EQ(mesh->m_baseClasses, (VQStd::vector<VQ::Uuid>{ IMeshData::RTTI_Type(), IGraphObject::RTTI_Type() }));
        EXPECT_EQ(SceneDataTest::MethodNames(*mesh),
            (std::vector<std::string>{ "GetFaceCount", "GetFaceInfo", "GetFaceMaterialId", "GetNormal", "GetPosition", "GetVertexCount",
                "GetVertexIndex", "GetVertexIndexCount", "HasNormalData" }));

        VQ::BehaviorClass* face = behavior.FindClassByTypeId(VQ::VqTypeInfo<IMeshData::Face>::Uuid());
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->m_name, "VQ::SceneAPI::DataTypes::IMeshData::Face");
        SceneDataTest::ExpectSceneScriptClass(*face);
        EXPECT_EQ(SceneDataTest::MethodNames(*face), std::vector<std::string>{ "GetVertexIndex" });
        // Scripts hash faces by their corners in order; the debug summary of the list holding only
        // the face (0, 1, 2) is that hash combined once more into 0.
        ASSERT_TRUE(face->m_valueHasher);
        IMeshData::Face corners;
        corners.vertexIndex[1] = 1;
        corners.vertexIndex[2] = 2;
        // Combining a value into a seed of 0 just adds 0x9E3779B9, as the shifted seed terms are
        // 0, so subtracting it from the summary gives the face's own hash.
        EXPECT_EQ(face->m_valueHasher(&corners), 11096476851191ull - 0x9E3779B9ull);
        std::swap(corners.vertexIndex[1], corners.vertexIndex[2]);
        EXPECT_NE(face->m_valueHasher(&corners), 11096476851191ull - 0x9E3779B9ull);

        IMeshData::Face triangle;
        triangle.vertexIndex[0] = 4;
        triangle.vertexIndex[1] = 5;
        triangle.vertexIndex[2] = 6;
        IMeshData::Face* object = &triangle;
        for (const auto& [corner, expected] : { std::pair<int, unsigned int>{ 1, 5u }, { 3, 0u }, { -1, 0u } })
        {
            int argument = corner;
            // 99 is none of the expected answers, so a call that returns true without writing its
            // result is caught.
            unsigned int read = 99;
            ASSERT_TRUE(SceneDataTest::CallScript(*face->m_methods.at("GetVertexIndex"), read,
                { SceneDataTest::Argument(object), SceneDataTest::Argument(argument) }));
            EXPECT_EQ(read, expected) << corner;
        }
    }
} // namespace
