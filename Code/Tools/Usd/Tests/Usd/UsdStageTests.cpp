/*
 * Runs the scene-description stage calls end to end under gtest: defining prims, authoring
 * attributes and arcs, composing layers, saving and exporting. Tests that need files write them
 * into a directory the fixture makes for them, then compare the stage's answers or the exact
 * exported text. Where a call is meant to fail, a TfErrorMark is set up first, so the test sees
 * the posted error as well as the empty or false result. Text checks depend on the writer's
 * spacing and field order, so a formatting change there shows up here.
 */
#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/references.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
    using namespace pxr;

    class UsdStageTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The running test's name is part of the path, so two different tests never share
            // files and can use the same short file names.
            dir = std::filesystem::temp_directory_path() /
                  ("usd_stage_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
            // A run that died before TearDown may have left files behind; clearing them gives the
            // test an empty directory.
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
        }
        void TearDown() override { std::filesystem::remove_all(dir); }
        std::string File(const char* name) const { return (dir / name).string(); }
        static std::string Read(const std::string& path)
        {
            // A file that can't be opened yields an empty string, so a missing save shows up as a
            // failed text search and not as an exception.
            std::ifstream in(path);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
        std::filesystem::path dir;
    };

    TEST_F(UsdStageTest, DefinePrimAuthorsDefsAndAttributesAndSaveWritesThem)
    {
        UsdStageRefPtr stage = UsdStage::CreateNew(File("a.usda"));
        ASSERT_TRUE(stage);
        // Only the leaf is asked for, yet the missing parent /World must become a def too. It gets
        // no type, which the two checks on it below pin down.
        UsdPrim body = stage->DefinePrim(SdfPath("/World/body"), TfToken("Xform"));
        ASSERT_TRUE(body);
        EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/World")).IsDefined());
        EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/World")).GetTypeName(), TfToken());
        EXPECT_EQ(body.GetTypeName(), TfToken("Xform"));
        EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/Missing")));
        {
            // The mark counts only errors posted after its construction, so the inner scope ties
            // the error to this one call.
            TfErrorMark mark;
            EXPECT_FALSE(stage->DefinePrim(SdfPath("relative")));
            EXPECT_FALSE(mark.IsClean());
        }

        UsdAttribute mass = body.CreateAttribute(TfToken("mjcf:mass"), SdfValueTypeNames->Float);
        ASSERT_TRUE(mass);
        EXPECT_TRUE(mass.Set(2.5f));
        {
            TfErrorMark mark;
            EXPECT_FALSE(mass.Set(2.5)); // a double for a float attribute
            EXPECT_FALSE(mark.IsClean());
            // Asking for an existing attribute with another type is refused, while the same type,
            // as below, hands back the existing one.
            EXPECT_FALSE(body.CreateAttribute(TfToken("mjcf:mass"), SdfValueTypeNames->Int));
        }
        EXPECT_EQ(body.CreateAttribute(TfToken("mjcf:mass"), SdfValueTypeNames->Float), mass);
        float m = 0;
        EXPECT_TRUE(mass.Get(&m));
        EXPECT_EQ(m, 2.5f);
        EXPECT_EQ(mass.GetBaseName(), TfToken("mass"));
        EXPECT_EQ(mass.GetNamespace(), TfToken("mjcf"));

        UsdAttribute t = body.CreateAttribute(TfToken("t"), SdfValueTypeNames->Double);
        // Samples sit at times 1 and 3. Time 2 must give 1.0, the earlier sample held, not a
        // blended 1.5, and time 5 holds the last sample, 2.0.
        t.Set(1.0, UsdTimeCode(1));
        t.Set(2.0, UsdTimeCode(3));
        double v = 0;
        EXPECT_TRUE(t.Get(&v, UsdTimeCode(2)));
        EXPECT_EQ(v, 1.0);
        EXPECT_TRUE(t.Get(&v, UsdTimeCode(5)));
        EXPECT_EQ(v, 2.0);
        EXPECT_FALSE(t.Get(&v)); // no default authored

        // The false argument is the custom flag, unlike the mass attribute, which is written with
        // the custom keyword.
        UsdRelationship rel = body.CreateRelationship(TfToken("physics:body0"), false);
        rel.AddTarget(SdfPath("/World"));
        SdfPathVector targets;
        rel.GetTargets(&targets);
        EXPECT_EQ(targets, SdfPathVector{ SdfPath("/World") });

        stage->SetDefaultPrim(stage->GetPrimAtPath(SdfPath("/World")));
        // The text is read back from disk, so the save has to succeed before any check below means
        // anything.
        ASSERT_TRUE(stage->Save());
        const std::string text = Read(File("a.usda"));
        EXPECT_NE(text.find("defaultPrim = \"World\""), std::string::npos);
        EXPECT_NE(text.find("def \"World\"\n{\n    def Xform \"body\"\n"), std::string::npos) << text;
        EXPECT_NE(text.find("custom float mjcf:mass = 2.5"), std::string::npos);
        EXPECT_NE(text.find("prepend rel physics:body0 = </World>"), std::string::npos) << text;
        // The same stage gives the same bytes.
        std::string again;
        stage->GetRootLayer()->ExportToString(&again);
        EXPECT_EQ(again, text);
    }

    TEST_F(UsdStageTest, OpenReadsBackAndTraversalSkipsOversAndClasses)
    {
        {
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before the stage opens the file.
            std::ofstream(File("b.usda")) << "#usda 1.0\n(\n    subLayers = [@sub.usda@]\n)\n"
                                             "def \"A\"\n{\n    int x = 1\n    def \"B\"\n    {\n    }\n}\n"
                                             "over \"O\"\n{\n}\nclass \"C\"\n{\n}\n";
            // Both layers hold an opinion on /A and on x, so type, schemas, children and values
            // all have to be merged across the two.
            std::ofstream(File("sub.usda")) << "#usda 1.0\ndef Scope \"A\" (\n    prepend apiSchemas = [\"X\"]\n)\n"
                                               "{\n    int x = 2\n    int y = 3\n    def \"S\"\n    {\n    }\n}\n";
        }
        UsdStageRefPtr stage = UsdStage::Open(File("b.usda"));
        ASSERT_TRUE(stage);
        std::vector<std::string> visited;
        for (const UsdPrim& p : stage->Traverse())
        {
            visited.push_back(p.GetPath().GetString());
        }
        // /O has only an over and /C is a class, so neither is visited. The root layer's child B
        // comes before S from the sublayer.
        EXPECT_EQ(visited, (std::vector<std::string>{ "/A", "/A/B", "/A/S" }));
        UsdPrim a = stage->GetPrimAtPath(SdfPath("/A"));
        EXPECT_EQ(a.GetTypeName(), TfToken("Scope")); // from the sublayer
        EXPECT_TRUE(a.HasAPI(TfToken("X")));
        int x = 0, y = 0;
        EXPECT_TRUE(a.GetAttribute(TfToken("x")).Get(&x));
        EXPECT_TRUE(a.GetAttribute(TfToken("y")).Get(&y));
        EXPECT_EQ(x, 1); // the root layer is stronger
        EXPECT_EQ(y, 3);
        // Traversal skips the over, but looking it up by path still finds a prim; it is just not
        // defined.
        EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/O")));
        EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/O")).IsDefined());

        std::string flat;
        ASSERT_TRUE(stage->ExportToString(&flat));
        EXPECT_NE(flat.find("int y = 3"), std::string::npos) << flat;
        // Flattening folds the sublayer's opinions into one layer, so y is present and the
        // subLayers entry is gone.
        EXPECT_EQ(flat.find("subLayers"), std::string::npos) << flat;
        EXPECT_NE(flat.find("Generated from Composed Stage of root layer"), std::string::npos);
    }

    TEST_F(UsdStageTest, CreateNewFailsForAnOpenLayerAndOpenNamesABadFile)
    {
        UsdStageRefPtr first = UsdStage::CreateNew(File("c.usda"));
        ASSERT_TRUE(first);
        // One mark spans both failures. Each must post exactly one error, which is why index 1
        // below belongs to the bad file.
        TfErrorMark mark;
        EXPECT_FALSE(UsdStage::CreateNew(File("c.usda")));
        std::ofstream(File("bad.usda")) << "#usda 1.0\ndef \"A\" {\n";
        EXPECT_FALSE(UsdStage::Open(File("bad.usda")));
        ASSERT_EQ(mark.GetErrors().size(), 2u);
        EXPECT_NE(mark.GetErrors()[1].find("bad.usda:3: expected"), std::string::npos) << mark.GetErrors()[1];
    }

    TEST_F(UsdStageTest, ArcsAndApiSchemasAreAuthoredAsListEdits)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdPrim p = stage->DefinePrim(SdfPath("/P"));
        EXPECT_TRUE(p.GetReferences().AddReference("./robot.usda", SdfPath("/Robot")));
        EXPECT_TRUE(p.GetReferences().AddInternalReference(SdfPath("/Proto")));
        {
            TfErrorMark mark;
            // A reference must target a prim, and this path names a property.
            EXPECT_FALSE(p.GetReferences().AddInternalReference(SdfPath("/Proto.attr")));
        }
        EXPECT_TRUE(p.GetPayloads().AddPayload("meshes/a.usda"));
        EXPECT_TRUE(p.ApplyAPI(TfToken("PhysicsRigidBodyAPI")));
        // Applying the same schema again still succeeds but must not add a second entry, as the
        // one-element list below shows.
        EXPECT_TRUE(p.ApplyAPI(TfToken("PhysicsRigidBodyAPI")));
        EXPECT_TRUE(p.HasAuthoredReferences());
        EXPECT_TRUE(p.HasAuthoredPayloads());
        EXPECT_EQ(p.GetAppliedSchemas(), TfTokenVector{ TfToken("PhysicsRigidBodyAPI") });
        std::string text;
        stage->GetRootLayer()->ExportToString(&text);
        // References keep the order they were added in, and the internal one prints without an
        // asset. The rejected path must not appear.
        EXPECT_NE(text.find("prepend apiSchemas = [\"PhysicsRigidBodyAPI\"]\n"
                            "    prepend payload = [@meshes/a.usda@]\n"
                            "    prepend references = [@./robot.usda@</Robot>, </Proto>]\n"),
                  std::string::npos)
            << text;
    }
    // A stage far larger than the compositions it keeps: every prim, asked
    // again after thousands of others, still answers with its own specs,
    // and edits made meanwhile are seen.
    TEST_F(UsdStageTest, PrimsOfALargeStageAnswerAfterTheirCompositionsAreDropped)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        const int count = 5000;
        // Prims are spread over 50 groups of 100; for example, 123 becomes /World/g23/p123.
        const auto pathOf = [](int i) { return SdfPath("/World/g" + std::to_string(i % 50) + "/p" + std::to_string(i)); };
        for (int i = 0; i < count; ++i)
        {
            UsdPrim prim = stage->DefinePrim(pathOf(i), TfToken("Xform"));
            ASSERT_TRUE(prim);
            ASSERT_TRUE(prim.CreateAttribute(TfToken("index"), SdfValueTypeNames->Int).Set(i));
        }
        // Backwards, then an edit on every early prim, then forwards.
        for (int i = count - 1; i >= 0; --i)
        {
            // No prim stores -1, so a read that leaves the variable untouched can't pass for a
            // real answer.
            int value = -1;
            ASSERT_TRUE(stage->GetPrimAtPath(pathOf(i)).GetAttribute(TfToken("index")).Get(&value)) << i;
            ASSERT_EQ(value, i);
        }
        for (int i = 0; i < 100; ++i)
        {
            // Adding a child and changing a value test two kinds of edit: the last loop expects
            // one child and -i for these 100 prims, and no children and i for the rest.
            ASSERT_TRUE(stage->DefinePrim(pathOf(i).AppendChild(TfToken("late")), TfToken("Scope")));
            ASSERT_TRUE(stage->GetPrimAtPath(pathOf(i)).GetAttribute(TfToken("index")).Set(-i));
        }
        for (int i = 0; i < count; ++i)
        {
            const UsdPrim prim = stage->GetPrimAtPath(pathOf(i));
            ASSERT_TRUE(prim) << i;
            EXPECT_EQ(prim.GetTypeName(), TfToken("Xform"));
            int value = 0;
            ASSERT_TRUE(prim.GetAttribute(TfToken("index")).Get(&value));
            ASSERT_EQ(value, i < 100 ? -i : i);
            ASSERT_EQ(prim.GetChildren().size(), i < 100 ? 1u : 0u) << i;
        }
        EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/World")).GetChildren().size(), 50u);
    }
} // namespace
