/*
 * Opens stages on small layers written to disk and checks what composition makes of references,
 * payloads and sublayers. A fixture writes a set of layers that refer to each other before every
 * test, and the tests then query prims, attributes, property stacks and arcs through the stage.
 * Further tests edit the layers under an open stage, to prove that results kept from earlier
 * queries are dropped in time. The last group builds layers with cycles, wide fans and long chains
 * of arcs, where composition has to stop by itself with an error, and flattens a stage to a single
 * layer.
 */
#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/primCompositionQuery.h>
#include <pxr/usd/usd/references.h>
#include <pxr/usd/usd/stage.h>

#include <Common/SmallStack.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
    using namespace pxr;
    namespace fs = std::filesystem;

    // Gives each test its own directory with fresh layers. The paths in the layers are relative to
    // that directory, so the files have to stay together. SetUp assigns the directory first, as
    // both Write and File build on it.
    class UsdComposition : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Named after the running test, so tests of this fixture that run at the same time in
            // separate processes don't overwrite each other's files.
            dir = fs::temp_directory_path() /
                  ("usd_composition_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
            // Clears what a run that ended before TearDown may have left.
            fs::remove_all(dir);
            fs::create_directories(dir);
            // The default prim is the target of references that give no path. link takes sides
            // from Shape through a reference of its own, so a reference to Robot brings a second
            // arc along. body points at /Robot/link, a path that has to be translated wherever
            // Robot is referenced.
            Write("robot.usda", "#usda 1.0\n(\n    defaultPrim = \"Robot\"\n)\n"
                                "def Xform \"Robot\"\n{\n    float mass = 2\n    float size = 1\n"
                                "    rel body = </Robot/link>\n    def \"link\" (\n        references = </Robot/Shape>\n    )\n"
                                "    {\n        int id = 1\n    }\n    class \"Shape\"\n    {\n        int sides = 4\n    }\n}\n");
            // Reached only through a payload, so n shows whether that payload is loaded.
            Write("mesh.usda", "#usda 1.0\n(\n    defaultPrim = \"box\"\n)\ndef Mesh \"box\"\n{\n    int n = 5\n}\n");
            // An over on World in a sublayer that adds a prim main.usda doesn't have.
            Write("sub.usda", "#usda 1.0\nover \"World\"\n{\n    def \"fromSub\"\n    {\n        int s = 1\n    }\n}\n");
            // One child of World for each kind of arc. The two broken ones differ: missing names a
            // file that exists but a prim that doesn't, missingFile names a file that doesn't
            // exist. ref also sets mass to 3 against the 2 in robot.usda, which decides whose
            // opinion wins.
            Write("main.usda",
                  "#usda 1.0\n(\n    subLayers = [@./sub.usda@]\n)\n"
                  "def \"World\"\n{\n"
                  "    def \"ref\" (\n        prepend references = @./robot.usda@\n    )\n    {\n        float mass = 3\n    }\n"
                  "    def \"refPath\" (\n        references = @./robot.usda@</Robot/link>\n    )\n    {\n    }\n"
                  "    def \"internal\" (\n        references = </World/proto>\n    )\n    {\n    }\n"
                  "    def \"proto\"\n    {\n        int p = 7\n    }\n"
                  "    def \"pay\" (\n        payload = @./mesh.usda@\n    )\n    {\n    }\n"
                  "    def \"missing\" (\n        references = @./robot.usda@</Nope>\n    )\n    {\n    }\n"
                  "    def \"missingFile\" (\n        references = @./none.usda@\n    )\n    {\n    }\n"
                  "}\n");
        }
        void TearDown() override { fs::remove_all(dir); }
        // The stream closes at the end of the statement, so a stage opened next sees the full
        // text. A file of the same name is replaced.
        void Write(const char* name, const std::string& text) { std::ofstream(dir / name) << text; }
        std::string File(const char* name) const { return (dir / name).string(); }
        fs::path dir;
    };

    // Splits a property path and looks up its two halves: "/World/ref.mass" becomes the prim
    // /World/ref and the attribute mass. It returns false for a prim that is not on the stage as
    // well as for an attribute without a value, so a test that cares which one it was has to check
    // the prim itself.
    template <class T>
    bool GetValue(const UsdStageRefPtr& stage, const char* path, T* out)
    {
        const SdfPath p(path);
        UsdPrim prim = stage->GetPrimAtPath(p.GetPrimPath());
        return prim && prim.GetAttribute(p.GetNameToken()).Get(out);
    }

    TEST_F(UsdComposition, ReferencesPayloadsAndSublayersComposeIntoThePrims)
    {
        // Set before the stage is opened, because the count at the end covers errors posted at
        // opening as well as those posted by later queries.
        TfErrorMark mark;
        UsdStageRefPtr stage = UsdStage::Open(File("main.usda"));
        ASSERT_TRUE(stage);
        struct Case
        {
            const char* attribute;
            bool found;
            float value;
        };
        const Case cases[] = {
            { "/World/ref.mass", true, 3 },           // the local opinion is stronger
            { "/World/ref.size", true, 1 },           // from the referenced default prim
            { "/World/refPath.id", true, 1 },         // reference with a target prim path
            { "/World/ref/link.id", true, 1 },        // children come with the reference
            { "/World/ref/link.sides", true, 4 },     // nested internal reference inside robot.usda
            { "/World/internal.p", true, 7 },         // internal reference
            { "/World/pay.n", true, 5 },              // payload, loaded
            { "/World/fromSub.s", true, 1 },          // sublayer
            { "/World/missing.mass", false, 0 },      // missing target prim
        };
        for (const Case& c : cases)
        {
            float f = 0;
            int i = 0;
            // The table doesn't say which attributes are float and which int, so both reads are
            // tried, the float first.
            const bool found = GetValue(stage, c.attribute, &f) || GetValue(stage, c.attribute, &i);
            EXPECT_EQ(found, c.found) << c.attribute;
            if (found)
            {
                // Takes the float if it was set and the int otherwise. For /World/pay.n, f stays 0
                // and i is 5. This works because no case expects a found value of 0.
                EXPECT_EQ(f != 0 ? f : static_cast<float>(i), c.value) << c.attribute;
            }
        }
        SdfPathVector targets;
        stage->GetPrimAtPath(SdfPath("/World/ref")).GetRelationship(TfToken("body")).GetTargets(&targets);
        EXPECT_EQ(targets, SdfPathVector{ SdfPath("/World/ref/link") }); // mapped into the stage's namespace
        EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/World/ref")).GetTypeName(), TfToken("Xform"));
        // The property stack names the layer of every opinion, strongest first.
        const auto stack = stage->GetPrimAtPath(SdfPath("/World/ref")).GetAttribute(TfToken("mass")).GetPropertyStack();
        // Two opinions for mass: the 3 in main.usda and the 2 it overrides. The size is asserted
        // before the entries are indexed.
        ASSERT_EQ(stack.size(), 2u);
        EXPECT_EQ(stack[0]->GetLayer()->GetRealPath(), File("main.usda"));
        EXPECT_EQ(stack[1]->GetLayer()->GetRealPath(), File("robot.usda"));
        // A spec keeps the path it has in its own layer, unlike the relationship targets above,
        // which are given in the namespace of the stage.
        EXPECT_EQ(stack[1]->GetPath(), SdfPath("/Robot.mass"));
        // A reference that can't be resolved leaves the prim itself in place, because main.usda
        // defines it.
        EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/World/missing")));
        // Asks repeatedly on purpose. The count of one below would be higher if every query
        // reported the missing file again.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/World/missingFile")).GetAttributes().empty());
        }

        // The missing prim and the missing file are each reported once, naming what is missing.
        const std::vector<std::string> errors = mark.GetErrors();
        // Counts the messages that contain the text, so the paths and reasons around it don't
        // matter.
        auto count = [&](const std::string& text) {
            return std::count_if(errors.begin(), errors.end(),
                                 [&](const std::string& e) { return e.find(text) != std::string::npos; });
        };
        EXPECT_EQ(count("Unresolved target </Nope>"), 1) << ::testing::PrintToString(errors);
        EXPECT_EQ(count("Could not open layer @./none.usda@ of the arc on /World/missingFile: "), 1)
            << ::testing::PrintToString(errors);
        // With both expected errors found once, a total of two means that nothing else was posted,
        // in particular nothing for the arcs that do resolve.
        EXPECT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
    }

    TEST_F(UsdComposition, PayloadsLoadAtOpenOrOnRequest)
    {
        UsdStageRefPtr stage = UsdStage::Open(File("main.usda"), UsdStage::LoadNone);
        ASSERT_TRUE(stage);
        int n = 0;
        EXPECT_FALSE(GetValue(stage, "/World/pay.n", &n));
        // Leaves 1 in n, so the 5 checked after loading must come from the payload.
        EXPECT_TRUE(GetValue(stage, "/World/ref/link.id", &n)); // references compose regardless
        stage->Load(SdfPath("/World/pay"));
        EXPECT_TRUE(GetValue(stage, "/World/pay.n", &n));
        EXPECT_EQ(n, 5);
        // Unloading an ancestor has to reach the payload on its child pay, which was loaded by its
        // own path.
        stage->Unload(SdfPath("/World"));
        EXPECT_FALSE(GetValue(stage, "/World/pay.n", &n));
    }

    // A stage keeps the compositions it computed: every edit that changes one
    // must show in the next query.
    TEST_F(UsdComposition, QueriesSeeEditsMadeAfterTheyComposed)
    {
        UsdStageRefPtr stage = UsdStage::Open(File("main.usda"));
        ASSERT_TRUE(stage);
        // The edits below are made on the layers directly and not through the stage, so FindOrOpen
        // must return the very layers that the stage composes from.
        SdfLayerHandle robot = SdfLayer::FindOrOpen(File("robot.usda"));
        SdfLayerHandle sub = SdfLayer::FindOrOpen(File("sub.usda"));
        ASSERT_TRUE(robot && sub);
        UsdPrim proto = stage->GetPrimAtPath(SdfPath("/World/proto"));
        float f = 0;
        int i = 0;
        // The query makes the stage compose proto without any arc. Without it there would be no
        // kept result that could go stale, and the checks after the edit would prove less.
        ASSERT_FALSE(GetValue(stage, "/World/proto.size", &f));

        // An arc added to a prim already composed.
        ASSERT_TRUE(proto.GetReferences().AddReference("./robot.usda"));
        EXPECT_TRUE(GetValue(stage, "/World/proto.size", &f));
        // Children have to follow as well as values: link exists here only through the new
        // reference.
        EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/World/proto/link")));
        // The target of an arc without a prim path moves with the default prim.
        SdfPrimSpecHandle other = SdfCreatePrimInLayer(robot, SdfPath("/Other"));
        ASSERT_TRUE(other);
        // Named sides and not size, so that the two checks after the switch can tell the old
        // target from the new one.
        SdfAttributeSpecHandle sides = SdfAttributeSpec::New(other, "sides", SdfValueTypeNames->Int, SdfVariabilityVarying, true);
        ASSERT_TRUE(sides && sides->SetDefaultValue(VtValue(4)));
        robot->SetDefaultPrim(TfToken("Other"));
        // No file or arc on proto has changed, only the default prim of the referenced layer. The
        // old target must be gone and the new one in its place.
        EXPECT_FALSE(GetValue(stage, "/World/proto.size", &f));
        EXPECT_TRUE(GetValue(stage, "/World/proto.sides", &i));
        // Set back, so that the next check on size fails because of the import and not because of
        // the other default prim.
        robot->SetDefaultPrim(TfToken("Robot"));
        // A referenced layer read again.
        ASSERT_TRUE(robot->ImportFromString("#usda 1.0\n(\n    defaultPrim = \"Robot\"\n)\ndef \"Robot\"\n{\n    int gears = 3\n}\n"));
        // The new text has neither size nor link, and gears is new. A stage that only added to
        // what it had composed would pass the gears check but still show the old value and child.
        EXPECT_FALSE(GetValue(stage, "/World/proto.size", &f));
        EXPECT_TRUE(GetValue(stage, "/World/proto.gears", &i));
        EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/World/proto/link")));
        // The arc cleared.
        ASSERT_TRUE(proto.GetReferences().ClearReferences());
        // The layer still holds gears, so only the removal of the arc can make this fail.
        EXPECT_FALSE(GetValue(stage, "/World/proto.gears", &i));

        // A prim spec added to a weaker layer of the stack joins the prim's stack.
        ASSERT_EQ(proto.GetPrimStack().size(), 1u);
        // Adds an opinion without touching an arc. With the reference cleared, proto has one spec,
        // in main.usda, and the over in sub.usda makes it two.
        SdfPrimSpecHandle over = SdfCreatePrimInLayer(sub, SdfPath("/World/proto"));
        ASSERT_TRUE(over);
        ASSERT_TRUE(SdfAttributeSpec::New(over, "fromSub", SdfValueTypeNames->Int, SdfVariabilityVarying, true));
        EXPECT_EQ(proto.GetPrimStack().size(), 2u);
        EXPECT_TRUE(proto.GetAttribute(TfToken("fromSub")));

        // A removed prim is gone with its children.
        stage->DefinePrim(SdfPath("/World/proto/child"));
        ASSERT_TRUE(stage->GetPrimAtPath(SdfPath("/World/proto/child")));
        // The over in sub.usda goes first, which leaves RemovePrim with the spec in main.usda.
        // While either remains, the prim has an opinion and could stay on the stage.
        ASSERT_TRUE(sub->GetPrimAtPath(SdfPath("/World"))->RemoveNameChild(TfToken("proto")));
        ASSERT_TRUE(stage->RemovePrim(SdfPath("/World/proto")));
        EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/World/proto")));
        // Asked for by its own path, as the child was composed separately and could outlive its
        // parent in what the stage keeps.
        EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/World/proto/child")));
    }

    TEST_F(UsdComposition, QueryListsEachArcWithItsTargetLayerAndPrim)
    {
        TfErrorMark mark;
        UsdStageRefPtr stage = UsdStage::Open(File("main.usda"));
        ASSERT_TRUE(stage);
        UsdPrimCompositionQuery::Filter filter;
        // Limits the list to the two kinds of arc that the fixture's layers use, so the indexes
        // and counts below stay meaningful.
        filter.arcTypeFilter = UsdPrimCompositionQuery::ArcTypeFilter::ReferenceOrPayload;
        struct Case
        {
            const char* prim;
            PcpArcType type;
            const char* layer;
            const char* target;
            bool hasSpecs;
        };
        // Where the reference or payload gives no path, the target is the default prim of the
        // file: /Robot and /box. For an internal reference the target layer is main.usda itself.
        // The arc to /Nope is still listed with its layer and path, and only the lack of specs
        // shows that nothing is there.
        const Case cases[] = {
            { "/World/ref", PcpArcTypeReference, "robot.usda", "/Robot", true },
            { "/World/refPath", PcpArcTypeReference, "robot.usda", "/Robot/link", true },
            { "/World/internal", PcpArcTypeReference, "main.usda", "/World/proto", true },
            { "/World/pay", PcpArcTypePayload, "mesh.usda", "/box", true },
            { "/World/missing", PcpArcTypeReference, "robot.usda", "/Nope", false },
        };
        for (const Case& c : cases)
        {
            const auto arcs = UsdPrimCompositionQuery(stage->GetPrimAtPath(SdfPath(c.prim)), filter).GetCompositionArcs();
            // Asserted because the first arc is indexed right after.
            ASSERT_FALSE(arcs.empty()) << c.prim;
            EXPECT_EQ(arcs[0].GetArcType(), c.type) << c.prim;
            EXPECT_EQ(arcs[0].GetTargetLayer()->GetRealPath(), File(c.layer)) << c.prim;
            EXPECT_EQ(arcs[0].GetTargetPrimPath(), SdfPath(c.target)) << c.prim;
            EXPECT_EQ(arcs[0].HasSpecs(), c.hasSpecs) << c.prim;
        }
        // Nested and ancestral arcs are listed too: link's own reference and the one of /World/ref.
        const auto linkArcs =
            UsdPrimCompositionQuery(stage->GetPrimAtPath(SdfPath("/World/ref/link")), filter).GetCompositionArcs();
        // The first arc is the reference on /World/ref, which reaches link through its parent, so
        // its target /Robot is extended to /Robot/link. The second is authored on link itself, and
        // its target /Robot/Shape is taken as it stands.
        ASSERT_EQ(linkArcs.size(), 2u);
        EXPECT_TRUE(linkArcs[0].IsAncestral());
        EXPECT_EQ(linkArcs[0].GetTargetPrimPath(), SdfPath("/Robot/link"));
        EXPECT_EQ(linkArcs[1].GetTargetPrimPath(), SdfPath("/Robot/Shape"));
        // proto is the target of the reference on internal, but a prim lists the arcs that lead
        // out of it, not those that lead to it.
        EXPECT_TRUE(UsdPrimCompositionQuery(stage->GetPrimAtPath(SdfPath("/World/proto")), filter).GetCompositionArcs().empty());
    }

    TEST_F(UsdComposition, CyclicArcsAreReportedAndCut)
    {
        // A child prim whose arc leads back to the root it sits in: the target holds the child
        // again, so the namespace would nest in itself without end.
        const auto backToRoot = [](const char* arc, const char* hand, const char* part)
        {
            const std::string a(arc);
            // The order matters, as the first file is the one opened. On that stage /hand/p takes
            // in part and so gets a child back. back refers to hand, which again has a p, and
            // following that arc would give /hand/p/back/p/back and so on.
            return std::vector<std::pair<const char*, std::string>>{
                { hand, "#usda 1.0\n(\n    defaultPrim = \"hand\"\n)\ndef \"hand\"\n{\n    def \"p\" (\n        " + a + " = @./" +
                            part + "@\n    )\n    {\n    }\n}\n" },
                { part, "#usda 1.0\n(\n    defaultPrim = \"part\"\n)\ndef \"part\"\n{\n    int fromPart = 1\n    def \"back\" (\n        " +
                            a + " = @./" + hand + "@\n    )\n    {\n        int fromBack = 2\n    }\n}\n" },
            };
        };
        struct Case
        {
            const char* name;
            std::vector<std::pair<const char*, std::string>> files; // the first is opened
            std::vector<const char*> prims;                        // the whole stage, in traversal order
            std::vector<std::pair<const char*, int>> values;       // what composes around the cut arcs
            std::vector<const char*> cycles;                       // one error each, in any order
        };
        // In the first case, B refers to its parent, C to itself, and X and Y to each other. The
        // mutual pair yields two errors, since the cycle is met once when composing X and once
        // when composing Y. In the other two, fromPart and fromBack must still be found, so only
        // the arc that closes the cycle is cut. The expected messages end at the @ where the
        // layer's path begins, as that depends on the directory.
        const Case cases[] = {
            { "self and mutual arcs",
              { { "self.usda", "#usda 1.0\ndef \"A\"\n{\n    def \"B\" (\n        references = </A>\n    )\n    {\n    }\n"
                               "    def \"C\" (\n        references = @./self.usda@</A/C>\n    )\n    {\n    }\n}\n"
                               "def \"X\" (\n    references = </Y>\n)\n{\n}\ndef \"Y\" (\n    references = </X>\n)\n{\n}\n" } },
              { "/A", "/A/B", "/A/C", "/X", "/Y" },
              {},
              { "Cycle: the reference </A> on </A/B>, composed into </A/B>, leads back into </A> of @",
                "Cycle: the reference @./self.usda@</A/C> on </A/C>, composed into </A/C>, leads back into </A/C> of @",
                "Cycle: the reference </X> on </Y>, composed into </X>, leads back into </X> of @",
                "Cycle: the reference </Y> on </X>, composed into </Y>, leads back into </Y> of @" } },
            { "a child's reference back to its root",
              backToRoot("references", "hand.usda", "part.usda"),
              { "/hand", "/hand/p", "/hand/p/back" },
              { { "/hand/p.fromPart", 1 }, { "/hand/p/back.fromBack", 2 } },
              { "Cycle: the reference @./hand.usda@ on </part/back>, composed into </hand/p/back>, leads back into </hand> of @" } },
            { "a child's payload back to its root",
              backToRoot("payload", "payHand.usda", "payPart.usda"),
              { "/hand", "/hand/p", "/hand/p/back" },
              { { "/hand/p.fromPart", 1 }, { "/hand/p/back.fromBack", 2 } },
              { "Cycle: the payload @./payHand.usda@ on </part/back>, composed into </hand/p/back>, leads back into </hand> of @" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // The files are written before the stage is opened, and the names differ from case to
            // case, so no case can pick up a layer that an earlier one left open.
            for (const auto& [name, text] : c.files)
            {
                Write(name, text);
            }
            TfErrorMark mark;
            UsdStageRefPtr stage = UsdStage::Open(File(c.files.front().first));
            ASSERT_TRUE(stage);
            // Walked as a traversal walks, but bounded: a namespace that nests in itself ends the
            // walk past the expected prims instead of holding the test in it.
            const std::vector<std::string> expected(c.prims.begin(), c.prims.end());
            std::vector<std::string> prims;
            std::vector<UsdPrim> pending;
            const auto pushChildren = [&](const UsdPrim& p)
            {
                const std::vector<UsdPrim> children = p.GetChildren();
                // Pushed in reverse because the last entry is taken first. A, X and Y go in as Y,
                // X, A, and A comes out with its children before X, which is the order of the
                // expected list.
                pending.insert(pending.end(), children.rbegin(), children.rend());
            };
            pushChildren(stage->GetPseudoRoot());
            // With 3 expected prims the walk ends at 7 at the latest, already more than the list
            // holds, so a namespace that never ends shows up as a mismatch.
            while (!pending.empty() && prims.size() <= 2 * expected.size())
            {
                const UsdPrim p = pending.back();
                pending.pop_back();
                prims.push_back(p.GetPath().GetString());
                pushChildren(p);
            }
            EXPECT_EQ(prims, expected) << "nothing nests in itself";
            if (prims != expected)
            {
                continue; // a traversal would not end
            }
            // Only reached when the bounded walk has ended by itself, so the real traversal is
            // known to end too.
            EXPECT_EQ(stage->Traverse().size(), expected.size());
            for (const auto& [path, expected] : c.values)
            {
                int value = 0;
                EXPECT_TRUE(GetValue(stage, path, &value) && value == expected) << path;
            }
            const std::vector<std::string> errors = mark.GetErrors();
            // Together with the search below, in which each text matches one message, this rules
            // out further errors.
            EXPECT_EQ(errors.size(), c.cycles.size()) << ::testing::PrintToString(errors);
            for (const char* cycle : c.cycles)
            {
                EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                        [&](const std::string& e) { return e.find(cycle) != std::string::npos; }),
                          1)
                    << cycle << " in " << ::testing::PrintToString(errors);
            }
        }
    }

    TEST_F(UsdComposition, ArcsThatFanOutStopAtTheArcLimit)
    {
        // Each prim references the next twice, through two references that name it differently:
        // 2^20 arcs for the first prim, with no cycle and little depth.
        constexpr int levels = 20;
        std::string text = "#usda 1.0\n";
        for (int i = 0; i < levels; ++i)
        {
            const std::string next = "P" + std::to_string(i + 1);
            // Both references lead to the same prim, one within the layer and one through its own
            // file name, so a check that only drops identical references would not thin them out.
            text += "def \"P" + std::to_string(i) + "\" (\n    references = [</" + next + ">, @./fan.usda@</" + next + ">]\n)\n{\n}\n";
        }
        // The last prim has no references and holds the only value, so reading it from P0 takes a
        // path through all the levels.
        text += "def \"P" + std::to_string(levels) + "\"\n{\n    int bottom = 7\n}\n";
        Write("fan.usda", text);
        // Runs twice, first in a child process and then in this one. It sets the result to 0 if
        // the prim or the value is missing, so a value from elsewhere can't be taken for a
        // composed one.
        const auto compose = [this](int* bottom)
        {
            UsdStageRefPtr stage = UsdStage::Open(File("fan.usda"), UsdStage::LoadNone);
            UsdPrim first = stage ? stage->GetPrimAtPath(SdfPath("/P0")) : UsdPrim();
            *bottom = first && first.GetAttribute(TfToken("bottom")).Get(bottom) ? *bottom : 0;
        };
        int bottom = 0;
        // Runs in a child process, so a stack overflow or a composition that doesn't end fails
        // this assertion without taking the other tests down. What the child stores in bottom is
        // lost with it, which is why compose is called again below.
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { compose(&bottom); }), ::testing::ExitedWithCode(0), "")
            << "composition did not end in time";
        // Created after the run in the child, so it holds the errors of the second run only.
        TfErrorMark mark;
        compose(&bottom);
        // Shows that one path is followed to its end before its siblings. Going level by level,
        // the first twelve levels alone would take 2 + 4 + ... + 4096 = 8190 arcs, and the limit
        // would be reached long before P20.
        EXPECT_EQ(bottom, 7) << "the arcs within the limit compose";
        const std::vector<std::string> errors = mark.GetErrors();
        // One message for the prim, however many arcs are left out.
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_NE(errors.front().find("The composition arcs of /P0 are more than 8192; those past that are not followed"), std::string::npos)
            << errors.front();
    }

    TEST_F(UsdComposition, AChainOfArcsStopsAtTheDepthLimit)
    {
        // Each prim references the next: no cycle, only depth.
        constexpr int chain = 4000;
        std::string text = "#usda 1.0\n";
        for (int i = 0; i < chain; ++i)
        {
            // Each prim brings an attribute with its own number, so the attributes found on P0
            // tell how far the chain was followed. The last reference names a prim that isn't
            // defined, which P0 never reaches because the limit comes first.
            text += "def \"P" + std::to_string(i) + "\" (\n    references = </P" + std::to_string(i + 1) + ">\n)\n{\n    int depth" +
                    std::to_string(i) + " = 1\n}\n";
        }
        Write("chain.usda", text);
        const auto compose = [this](int* nearest, int* deepest)
        {
            // The two attributes read below lie on either side of the limit: P256 is 256 arcs away
            // from P0 and P257 one more. If the limit changes, both names and the message have to
            // change with it.
            UsdStageRefPtr stage = UsdStage::Open(File("chain.usda"), UsdStage::LoadNone);
            UsdPrim first = stage ? stage->GetPrimAtPath(SdfPath("/P0")) : UsdPrim();
            *nearest = first && first.GetAttribute(TfToken("depth256")).Get(nearest) ? *nearest : 0;
            *deepest = first && first.GetAttribute(TfToken("depth257")).Get(deepest) ? *deepest : 0;
        };
        int nearest = 0;
        int deepest = 0;
        // The small stack makes unbounded recursion fail quickly, and the child process keeps such
        // a failure apart. As the child's results don't come back, the values are checked after a
        // second run.
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { compose(&nearest, &deepest); }), ::testing::ExitedWithCode(0), "")
            << "composition recursed until the stack ran out";
        TfErrorMark mark;
        compose(&nearest, &deepest);
        EXPECT_EQ(nearest, 1) << "the arcs within the limit compose";
        EXPECT_EQ(deepest, 0) << "the arc past the limit is cut";
        const std::vector<std::string> errors = mark.GetErrors();
        // The number of errors is left open here, and only the first is compared.
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.front().find("The composition arcs of /P0 nest deeper than 256 levels at @"), std::string::npos) << errors.front();
    }

    TEST_F(UsdComposition, ExportWritesTheComposedStageAsOneLayer)
    {
        TfErrorMark mark;
        UsdStageRefPtr stage = UsdStage::Open(File("main.usda"));
        ASSERT_TRUE(stage);
        ASSERT_TRUE(stage->Export(File("flat.usda")));
        std::ifstream in(File("flat.usda"));
        const std::string flat((std::istreambuf_iterator<char>(in)), {});
        // Searched as plain text, so no trace of an arc may remain. The @ would reveal an asset
        // path of any sort, which works because none of the fixture's attributes holds one.
        for (const char* absent : { "references", "payload", "subLayers", "@" })
        {
            EXPECT_EQ(flat.find(absent), std::string::npos) << absent << "\n" << flat;
        }
        // Since the file refers to no other layer, the values read below can only come from the
        // file itself.
        UsdStageRefPtr reopened = UsdStage::Open(File("flat.usda"));
        ASSERT_TRUE(reopened);
        float mass = 0;
        int n = 0, sides = 0, s = 0;
        EXPECT_TRUE(GetValue(reopened, "/World/ref.mass", &mass));
        // The strongest opinion is the one written out, 3 from main.usda, and not the 2 from
        // robot.usda.
        EXPECT_EQ(mass, 3);
        EXPECT_TRUE(GetValue(reopened, "/World/pay.n", &n));
        // Came through two arcs, the reference on ref and the one on link inside robot.usda.
        EXPECT_TRUE(GetValue(reopened, "/World/ref/link.sides", &sides));
        EXPECT_TRUE(GetValue(reopened, "/World/fromSub.s", &s));
        SdfPathVector targets;
        reopened->GetPrimAtPath(SdfPath("/World/ref")).GetRelationship(TfToken("body")).GetTargets(&targets);
        // The target must be written as it reads on the stage. /Robot/link would point to nothing
        // in the flattened layer.
        EXPECT_EQ(targets, SdfPathVector{ SdfPath("/World/ref/link") });
        // main.usda gives pay no type, so Mesh was taken over from the payload.
        EXPECT_EQ(reopened->GetPrimAtPath(SdfPath("/World/pay")).GetTypeName(), TfToken("Mesh"));
    }
} // namespace
