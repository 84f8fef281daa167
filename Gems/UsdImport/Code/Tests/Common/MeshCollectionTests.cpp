// Which meshes the level-of-detail pass collects, and the arcs that bound the walk.

#include <Common/CompositionArcs.h>
#include <Common/MeshCollection.h>

#include "TestStageFolder.h"

#include <pxr/usd/usd/references.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xform.h>

namespace
{
    using namespace pxr;

    // Runs the collection and returns the prim paths in the order found, which the tests compare
    // exactly. Without a map from the caller, the opened stages go into a local one that is
    // dropped on return.
    std::vector<std::string> Collect(const UsdStageRefPtr& stage, bool split, UsdImport::OpenedStageMap* opened = nullptr)
    {
        UsdImport::OpenedStageMap local;
        std::vector<UsdPrim> meshes;
        UsdImport::StageProcessOptions options;
        options.splitUsd = split;
        UsdImport::CollectMesh(options, stage, opened ? *opened : local, meshes);
        std::vector<std::string> paths;
        for (const UsdPrim& mesh : meshes)
        {
            paths.push_back(mesh.GetPath().GetString());
        }
        return paths;
    }

    class MeshCollectionTest : public UsdImportTest::TestStageFolder
    {
    };

    TEST_F(MeshCollectionTest, WalkIsBreadthFirstThroughGroupingPrimsOnly)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdGeomXform::Define(stage, SdfPath("/A"));
        UsdGeomMesh::Define(stage, SdfPath("/A/M1"));
        UsdGeomXform::Define(stage, SdfPath("/A/C"));
        UsdGeomMesh::Define(stage, SdfPath("/A/C/M3"));
        UsdGeomXform::Define(stage, SdfPath("/B"));
        UsdGeomMesh::Define(stage, SdfPath("/B/M2"));
        // A mesh ends the walk on its branch, so this one must not appear in the result.
        UsdGeomMesh::Define(stage, SdfPath("/A/M1/Inner"));          // below a mesh
        stage->DefinePrim(SdfPath("/Looks"), TfToken("Material"));
        UsdGeomMesh::Define(stage, SdfPath("/Looks/Hidden"));        // below a material
        stage->DefinePrim(SdfPath("/Group"));                        // untyped
        // Deactivated on purpose: the expected list contains it, so inactive meshes are collected
        // too.
        UsdGeomMesh::Define(stage, SdfPath("/Group/Inactive")).GetPrim().SetActive(false);
        // Breadth-first: /A, /B, /Looks and /Group come first, then their children M1, M2 and
        // Inactive, and M3 one level deeper comes last although /A is the first branch.
        EXPECT_EQ(Collect(stage, false), (std::vector<std::string>{ "/A/M1", "/B/M2", "/Group/Inactive", "/A/C/M3" }));
    }

    TEST_F(MeshCollectionTest, PrimsWithArcsAreBoundariesAndSplitFilesOpenOnce)
    {
        {
            // The inner scope releases this stage once it is saved, so the rest of the test works
            // from the file.
            UsdStageRefPtr part = UsdStage::CreateNew(Path("part.usda").string());
            const UsdGeomXform root = UsdGeomXform::Define(part, SdfPath("/part"));
            // The references below name no prim, so they target the default prim; that is why
            // /part is expected as the prim path.
            part->SetDefaultPrim(root.GetPrim());
            UsdGeomMesh::Define(part, SdfPath("/part/shape"));
            ASSERT_TRUE(part->Save());
        }
        UsdStageRefPtr stage = UsdStage::CreateNew(Path("robot.usda").string());
        UsdGeomXform::Define(stage, SdfPath("/robot"));
        // Typed as a mesh but carrying a reference, so the walk treats it as a boundary and does
        // not collect the prim itself.
        UsdGeomMesh::Define(stage, SdfPath("/robot/a")).GetPrim().GetReferences().AddReference("part.usda");
        UsdGeomXform::Define(stage, SdfPath("/robot/b")).GetPrim().GetReferences().AddReference("part.usda");
        UsdGeomMesh::Define(stage, SdfPath("/robot/proto"));
        UsdGeomXform::Define(stage, SdfPath("/robot/copy")).GetPrim().GetReferences().AddInternalReference(SdfPath("/robot/proto"));

        UsdImport::CompositionArcs arcs;
        UsdImport::GetCompositionArcs(stage->GetPrimAtPath(SdfPath("/robot/a")), arcs);
        ASSERT_EQ(arcs.referenceAssets.size(), 1u);
        // Authored as "part.usda", the asset comes back as an absolute path.
        EXPECT_EQ(arcs.referenceAssets[0], Path("part.usda").string());
        EXPECT_EQ(arcs.referencePrimPaths[0], SdfPath("/part"));
        UsdImport::CompositionArcs internal;
        UsdImport::GetCompositionArcs(stage->GetPrimAtPath(SdfPath("/robot/copy")), internal);
        EXPECT_EQ(internal.internalReferencePrimPaths, std::vector<SdfPath>{ SdfPath("/robot/proto") });
        EXPECT_TRUE(internal.referenceAssets.empty());

        // Without split files, a, b and copy are all skipped for their arcs, which leaves only the
        // mesh that has none.
        EXPECT_EQ(Collect(stage, false), std::vector<std::string>{ "/robot/proto" });
        UsdImport::OpenedStageMap opened;
        // Two prims reference part.usda, yet its mesh is listed once. It comes before proto
        // because /robot/a is reached first.
        EXPECT_EQ(Collect(stage, true, &opened), (std::vector<std::string>{ "/part/shape", "/robot/proto" }));
        EXPECT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.count(TfToken(Path("part.usda").string())), 1u);
    }

    TEST_F(MeshCollectionTest, UsdzPackagePaths)
    {
        EXPECT_TRUE(UsdImport::IsInUsdzPackage("/a/robot.USDZ[parts/arm.usda]"));
        // The package file itself does not count as lying inside a package.
        EXPECT_FALSE(UsdImport::IsInUsdzPackage("/a/robot.usdz"));
        EXPECT_FALSE(UsdImport::IsInUsdzPackage("/a/robot.zip[arm.usda]"));
        // For nested packages the outermost one is returned, since that is the file on disk.
        EXPECT_EQ(UsdImport::GetUsdzPackagePath("/a/robot.usdz[b.usdz[c.usda]]"), "/a/robot.usdz");
        EXPECT_EQ(UsdImport::GetUsdzPackagePath("/a/arm.usda"), "");
    }
} // namespace
