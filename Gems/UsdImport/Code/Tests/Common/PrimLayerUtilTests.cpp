// Packaging of a mesh USD file with its layers and textures for split output.

#include <Common/PrimLayerUtil.h>

#include "TestStageFolder.h"

#include <Tests/Archive/ZipTestImage.h>

#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/references.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdShade/shader.h>

#include <fstream>

namespace
{
    using namespace pxr;
    namespace fs = std::filesystem;

    // The helpers write small source files below the fixture's folder and read texture paths back.
    // Tests pass a different mesh name for each layer, so that the mesh found after packaging
    // tells which layer it came from.
    class PrimLayerUtilTest : public UsdImportTest::TestStageFolder
    {
    protected:
        void WritePart(const fs::path& file, const char* meshName)
        {
            fs::create_directories(file.parent_path());
            UsdStageRefPtr stage = UsdStage::CreateNew(file.string());
            UsdGeomXform part = UsdGeomXform::Define(stage, SdfPath("/part"));
            // References and payloads in these tests give only a file, no prim path, so they
            // resolve through the default prim.
            stage->SetDefaultPrim(part.GetPrim());
            UsdGeomMesh::Define(stage, SdfPath("/part").AppendChild(TfToken(meshName)));
            ASSERT_TRUE(stage->Save());
        }

        void WriteFile(const fs::path& file, const char* text)
        {
            fs::create_directories(file.parent_path());
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before the next call reads it.
            std::ofstream(file) << text;
        }

        // Authors the path exactly as given, so a test can choose between relative, dotted and
        // absolute spellings. Define also creates the Looks parent when it is not there yet.
        void AddTexture(const UsdStageRefPtr& stage, const char* name, const std::string& file)
        {
            UsdShadeShader shader = UsdShadeShader::Define(stage, SdfPath("/hand/Looks").AppendChild(TfToken(name)));
            shader.CreateIdAttr(VtValue(TfToken("UsdUVTexture")));
            shader.CreateInput(TfToken("file"), SdfValueTypeNames->Asset).Set(SdfAssetPath(file));
        }

        // Returns the path as authored in the layer, not the resolved one, which is what lets the
        // tests compare relative paths.
        static std::string TextureFile(const UsdStageRefPtr& stage, const char* name)
        {
            SdfAssetPath file;
            UsdShadeShader(stage->GetPrimAtPath(SdfPath("/hand/Looks").AppendChild(TfToken(name))))
                .GetInput(TfToken("file"))
                .Get(&file);
            return file.GetAssetPath();
        }
    };

    TEST_F(PrimLayerUtilTest, CopiesLayersAndTexturesRenamingClashes)
    {
        // Three layers named part.usda from different folders and one texture used twice.
        WritePart(Path("src/a/part.usda"), "meshA");
        WritePart(Path("src/b/part.usda"), "meshB");
        WritePart(Path("other/part.usda"), "meshC");
        WriteFile(Path("src/skin.png"), "skin");
        WriteFile(Path("abs/wood.png"), "wood");
        {
            // The inner scope releases the stage after saving, so packaging starts from the
            // finished file.
            UsdStageRefPtr stage = UsdStage::CreateNew(Path("src/hand.usda").string());
            UsdGeomXform hand = UsdGeomXform::Define(stage, SdfPath("/hand"));
            stage->SetDefaultPrim(hand.GetPrim());
            UsdGeomXform::Define(stage, SdfPath("/hand/a")).GetPrim().GetReferences().AddReference("a/part.usda");
            UsdGeomXform::Define(stage, SdfPath("/hand/b")).GetPrim().GetReferences().AddReference("b/part.usda");
            // This part comes in as a payload and from outside the source folder, so both kinds of
            // composition arc and a path with ".." are covered.
            UsdGeomXform::Define(stage, SdfPath("/hand/c")).GetPrim().GetPayloads().AddPayload("../other/part.usda");
            AddTexture(stage, "first", "skin.png");
            // The same file as "skin.png" in another spelling. Copies go by the authored path
            // here: the two spellings end up as skin.png and skin0.png.
            AddTexture(stage, "second", "./skin.png");
            AddTexture(stage, "absolute", Path("abs/wood.png").string());
            // There is no such file. The input has to keep its authored path and must not stop the
            // packaging.
            AddTexture(stage, "missing", "missing.png");
            ASSERT_TRUE(stage->Save());
        }

        const fs::path meshes = Path("out/robot/meshes");
        const fs::path packaged = UsdImport::CopyUsdWithDependencies(Path("src/hand.usda").string(), meshes);

        EXPECT_EQ(packaged, meshes / "hand.usda");
        // The first file of a name keeps it, and later ones get a number before the extension,
        // counting from 0: three part.usda files become part.usda, part0.usda and part1.usda.
        // Layers go into a folder named after the root file, textures into its texture subfolder.
        for (const char* file : { "hand.usda", "hand/part.usda", "hand/part0.usda", "hand/part1.usda",
                                  "hand/texture/skin.png", "hand/texture/skin0.png", "hand/texture/wood.png" })
        {
            EXPECT_TRUE(fs::is_regular_file(meshes / file)) << file;
        }
        EXPECT_FALSE(fs::exists(meshes / "hand/part2.usda"));
        // Comparing the content as well shows that the bytes were copied, not just that a file of
        // that name was made.
        std::ifstream wood(meshes / "hand/texture/wood.png");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(wood), {}), "wood");

        UsdStageRefPtr result = UsdStage::Open(packaged.string());
        ASSERT_TRUE(result);
        // The export is flattened: the referenced and payload meshes are in the packaged file.
        EXPECT_TRUE(UsdGeomMesh(result->GetPrimAtPath(SdfPath("/hand/a/meshA"))));
        EXPECT_TRUE(UsdGeomMesh(result->GetPrimAtPath(SdfPath("/hand/b/meshB"))));
        EXPECT_TRUE(UsdGeomMesh(result->GetPrimAtPath(SdfPath("/hand/c/meshC"))));
        // Texture inputs point to their own copies, relative to the packaged file.
        EXPECT_EQ(TextureFile(result, "first"), "hand/texture/skin.png");
        EXPECT_EQ(TextureFile(result, "second"), "hand/texture/skin0.png");
        EXPECT_EQ(TextureFile(result, "absolute"), "hand/texture/wood.png");
        EXPECT_EQ(TextureFile(result, "missing"), "missing.png");
        // The sources are left as they were.
        EXPECT_EQ(TextureFile(UsdStage::Open(Path("src/hand.usda").string()), "first"), "skin.png");

        EXPECT_EQ(IndependentReaderErrors({ packaged, meshes / "hand/part.usda" }), "");
    }

    // A file without references or textures still gets its asset folder with a texture folder
    // inside, so the layout is the same for every packaged file.
    TEST_F(PrimLayerUtilTest, PlainFileGetsItsOwnNameAndEmptyFolders)
    {
        WritePart(Path("src/finger.usda"), "mesh");
        const fs::path meshes = Path("meshes");
        EXPECT_EQ(UsdImport::CopyUsdWithDependencies(Path("src/finger.usda").string(), meshes), meshes / "finger.usda");
        EXPECT_TRUE(fs::is_regular_file(meshes / "finger.usda"));
        // is_empty throws for a path that does not exist, so this line also fails when the folder
        // was not made.
        EXPECT_TRUE(fs::is_empty(meshes / "finger"/ "texture"));
    }

    // Covers two ways to fail: a file with an unclosed brace, which does not parse, and a file
    // that is not there. Both are reported by an empty path.
    TEST_F(PrimLayerUtilTest, FileThatDoesNotOpenGivesEmptyPathAndNoFolder)
    {
        WriteFile(Path("src/broken.usda"), "#usda 1.0\ndef Xform \"a\" {\n");
        const fs::path meshes = Path("meshes");
        EXPECT_TRUE(UsdImport::CopyUsdWithDependencies(Path("src/broken.usda").string(), meshes).empty());
        EXPECT_TRUE(UsdImport::CopyUsdWithDependencies(Path("src/absent.usda").string(), meshes).empty());
        // The output folder may only be created once the source has opened, or a failed import
        // would leave an empty folder behind.
        EXPECT_FALSE(fs::exists(meshes));
    }

    TEST_F(PrimLayerUtilTest, UniqueDestinationsAndRelativePaths)
    {
        // Holds full destination paths as strings rather than bare file names, so an entry only
        // blocks its own folder.
        std::unordered_set<std::string> taken;
        const fs::path folder = Path("t");
        EXPECT_EQ(UsdImport::MakeUniqueDestination(folder, "/x/part.usd", taken), folder / "part.usd");
        taken.insert((folder / "part.usd").string());
        taken.insert((folder / "part0.usd").string());
        // The number rises until a free name is found: part.usd and part0.usd are taken, which
        // leaves part1.usd. The source folder, /x or /y, plays no part in the result.
        EXPECT_EQ(UsdImport::MakeUniqueDestination(folder, "/y/part.usd", taken), folder / "part1.usd");
        // The first argument is the folder to start from, not a file in it: from a, the file
        // a/b/c.png is b/c.png, and from a/b, the file a/c.png needs one step up.
        EXPECT_EQ(UsdImport::MakeRelativeAssetPath(Path("a"), Path("a/b/c.png")), "b/c.png");
        EXPECT_EQ(UsdImport::MakeRelativeAssetPath(Path("a/b"), Path("a/c.png")), "../c.png");
    }

    // Following references without remembering the layers already seen would never end on these
    // inputs. The root also counts as seen, so it is not copied into its own asset folder when
    // something refers back to it.
    TEST_F(PrimLayerUtilTest, LayersThatReferenceEachOtherArePackagedOnce)
    {
        struct Case
        {
            const char* m_name;
            const char* m_rootText;
            // Compared in the order the directory is read, which is unspecified, so a case with
            // more than one copy would need sorting first.
            std::vector<std::string> m_layerCopies; // files in the asset folder
        };
        const Case cases[] = {
            { "two layers in a cycle",
                "#usda 1.0\n(defaultPrim = \"a\")\ndef Xform \"a\" (prepend references = @./b.usda@</b>) {\n  def Mesh \"meshA\" {}\n}\n",
                { "b.usda" } },
            { "a layer referencing itself", "#usda 1.0\n(defaultPrim = \"a\")\ndef Xform \"a\" (prepend references = @./a.usda@</a>) {}\n",
                {} },
        };
        // Written once and used by the first case only; in the second case a.usda refers to
        // nothing but itself, so b.usda must not turn up among the copies.
        WriteFile(Path("src/b.usda"),
            "#usda 1.0\n(defaultPrim = \"b\")\ndef Xform \"b\" (prepend references = @./a.usda@</a>) {\n  def Mesh \"meshB\" {}\n}\n");
        for (const Case& c : cases)
        {
            // Each case overwrites the same root file, so a case must be finished before the next
            // one starts.
            WriteFile(Path("src/a.usda"), c.m_rootText);
            // The case name doubles as the output folder, which keeps the results apart. The check
            // after the loop opens the first case by that name, so the two strings have to match.
            const fs::path meshes = Path("out") / c.m_name;
            const fs::path packaged = UsdImport::CopyUsdWithDependencies(Path("src/a.usda").string(), meshes);
            EXPECT_EQ(packaged, meshes / "a.usda") << c.m_name;
            EXPECT_TRUE(fs::is_regular_file(packaged)) << c.m_name;
            std::vector<std::string> copies;
            for (const fs::directory_entry& entry : fs::directory_iterator(meshes / "a"))
            {
                // Passes over the texture subfolder, which is a directory and not a layer copy.
                if (entry.is_regular_file())
                {
                    copies.push_back(entry.path().filename().string());
                }
            }
            EXPECT_EQ(copies, c.m_layerCopies) << c.m_name;
        }
        // The packaged root still holds the cycle's layer content.
        UsdStageRefPtr root = UsdStage::Open((Path("out") / "two layers in a cycle" / "a.usda").string());
        ASSERT_TRUE(root);
        EXPECT_TRUE(root->GetPrimAtPath(SdfPath("/a/meshA")));
        // The reference maps /b onto /a, so the mesh defined as /b/meshB is found as /a/meshB.
        EXPECT_TRUE(root->GetPrimAtPath(SdfPath("/a/meshB")));
    }

    // Source and destination are the same files in the second call, for the root layer as well as
    // for the texture.
    TEST_F(PrimLayerUtilTest, PackagedFileCanBePackagedAgainIntoItsOwnFolder)
    {
        // The copy of a texture is then the texture itself: it stays, and the
        // packaging succeeds with the same layout.
        WriteFile(Path("src/skin.png"), "skin");
        {
            UsdStageRefPtr stage = UsdStage::CreateNew(Path("src/hand.usda").string());
            stage->SetDefaultPrim(UsdGeomXform::Define(stage, SdfPath("/hand")).GetPrim());
            AddTexture(stage, "first", "skin.png");
            ASSERT_TRUE(stage->Save());
        }
        const fs::path meshes = Path("out/meshes");
        const fs::path packaged = UsdImport::CopyUsdWithDependencies(Path("src/hand.usda").string(), meshes);
        ASSERT_EQ(packaged, meshes / "hand.usda");
        // The second run must return the same path, without nesting another folder or numbering
        // the file as a clash with itself.
        EXPECT_EQ(UsdImport::CopyUsdWithDependencies(packaged.string(), meshes), packaged);
        // Reads the texture back because opening the destination for writing before reading the
        // source would leave it empty, while the path checks would still pass.
        std::ifstream skin(meshes / "hand/texture/skin.png");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(skin), {}), "skin");
        UsdStageRefPtr result = UsdStage::Open(packaged.string());
        ASSERT_TRUE(result);
        EXPECT_EQ(TextureFile(result, "first"), "hand/texture/skin.png");
    }

    TEST_F(PrimLayerUtilTest, LayersInUsdzPackagesArePackagedAsTextLayers)
    {
        // No package can be exported: the layer of a .usdz package, referenced or
        // packaged itself, becomes a text layer named after the package.
        std::ofstream(Path("part.usdz"), std::ios::binary) << VqTest::BuildZip(
            { { "part.usda", "#usda 1.0\n(defaultPrim = \"part\")\ndef Xform \"part\" {\n  def Mesh \"finger\" {}\n}\n" } });
        // The reference names the package, not the layer in it, and gives no prim path: it leads
        // to the package's first layer and its default prim, so the mesh arrives as
        // /hand/p/finger.
        WriteFile(Path("hand.usda"),
                  "#usda 1.0\n(defaultPrim = \"hand\")\ndef Xform \"hand\" {\n  def Xform \"p\" (prepend references = @./part.usdz@) {}\n}\n");

        const fs::path meshes = Path("meshes");
        const fs::path packaged = UsdImport::CopyUsdWithDependencies(Path("hand.usda").string(), meshes);
        EXPECT_EQ(packaged, meshes / "hand.usda");
        EXPECT_TRUE(fs::is_regular_file(meshes / "hand/part.usda"));
        UsdStageRefPtr result = UsdStage::Open(packaged.string());
        ASSERT_TRUE(result);
        EXPECT_TRUE(UsdGeomMesh(result->GetPrimAtPath(SdfPath("/hand/p/finger"))));

        const fs::path alone = Path("alone");
        // The package itself is the root here, so the returned path has to carry the extension
        // .usda and not that of the source.
        EXPECT_EQ(UsdImport::CopyUsdWithDependencies(Path("part.usdz").string(), alone), alone / "part.usda");
        UsdStageRefPtr part = UsdStage::Open((alone / "part.usda").string());
        ASSERT_TRUE(part);
        EXPECT_TRUE(UsdGeomMesh(part->GetPrimAtPath(SdfPath("/part/finger"))));
        std::vector<std::string> made;
        // Lists the whole output tree, so a stray copy of the package or of the layer inside it
        // would show up as an extra entry.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(alone))
        {
            made.push_back(fs::relative(entry.path(), alone).string());
        }
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, (std::vector<std::string>{ "part", "part.usda", "part/texture" }));
    }
} // namespace
