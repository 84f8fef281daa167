/*
 * Checks that the text form of a layer and its data model carry the same information in both
 * directions. Most tests parse a canonical text, write the layer out and compare the bytes, with
 * two helpers that report a failed parse or write at once. Since a reader and writer that share a
 * mistake would still agree, other tests look into the parsed model or build a layer through the
 * API and inspect the text. The tables of value and metadata texts are shared between tests, so a
 * change to an entry can affect more than one of them. The remaining tests cover what the writer
 * must refuse and the looser forms that only the reader accepts.
 */
#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/payload.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/reference.h>
#include <pxr/usd/sdf/valueTypeNames.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/TempFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>

namespace
{
    using namespace pxr;

    // Reports a failed import as a test failure together with the first error and the text, then
    // returns null, so callers check the result before using it. EXPECT is used because an ASSERT
    // cannot appear in a function that returns a value. The mark is asked whether it is clean
    // before front() is called, as a failure might have posted no error.
    SdfLayerRefPtr Parse(const std::string& text)
    {
        SdfLayerRefPtr layer = SdfLayer::CreateAnonymous("test.usda");
        TfErrorMark mark;
        const bool ok = layer->ImportFromString(text);
        EXPECT_TRUE(ok) << (mark.IsClean() ? std::string() : mark.GetErrors().front()) << "\n" << text;
        return ok ? layer : nullptr;
    }

    // A failed export is reported here but does not stop the caller, which then compares whatever
    // the string holds.
    std::string Write(const SdfLayerRefPtr& layer)
    {
        std::string out;
        EXPECT_TRUE(layer->ExportToString(&out));
        return out;
    }

    // The blank line after the header, the missing type name and the four spaces of indent match
    // what the writer emits. Callers compare the result byte for byte with the written layer, so a
    // change to the writer's layout has to be repeated here.
    std::string PrimWithAttribute(const std::string& declaration)
    {
        return "#usda 1.0\n\ndef \"P\"\n{\n    " + declaration + "\n}\n";
    }

    // One case per value type: canonical text of a value that is not the default.
    struct ValueCase
    {
        // The scalar name only. The tests append "[]" themselves to get the array type.
        const char* type;
        // Must be spelled exactly as the writer spells it: 1 and not 1.0 for a float, (1, 2) with
        // the space after the comma. Anything else reads correctly but fails the byte comparison.
        const char* text;
    };
    // Several entries sit at the edge of what their type can hold, such as 255 for uchar and the
    // lowest int and int64, so a reader that goes through a narrower or signed type fails on them.
    // 0.30000000000000004 needs all 17 digits to stay a distinct double. The quatf and quatd
    // entries show the same number with the digits each precision needs: 0.70710677 and
    // 0.7071067811865476.
    const ValueCase kValueCases[] = {
        { "bool", "1" },
        { "uchar", "255" },
        { "int", "-2147483648" },
        { "uint", "4294967295" },
        { "int64", "-9223372036854775808" },
        { "uint64", "18446744073709551615" },
        { "float", "3.4028235e+38" },
        { "double", "0.1" },
        { "string", "\"a \\\"quoted\\\" \\\\ text\\nwith lines\"" },
        { "token", "\"physics:body0\"" },
        { "asset", "@./textures/wood.png@" },
        { "int2", "(1, -2)" },
        { "int3", "(1, 2, 3)" },
        { "int4", "(1, 2, 3, 4)" },
        { "float2", "(0.5, -0.25)" },
        { "float3", "(1, 2.5, -3)" },
        { "float4", "(1, 2, 3, 4.125)" },
        { "double2", "(1e-300, 2)" },
        { "double3", "(0.30000000000000004, 2, 3)" },
        { "double4", "(1, 2, 3, 4)" },
        { "point3f", "(0.1, 0.2, 0.3)" },
        { "point3d", "(0.1, 0.2, 0.3)" },
        { "vector3f", "(0, 0, 1)" },
        { "vector3d", "(0, 0, -1)" },
        { "normal3f", "(0, 1, 0)" },
        { "normal3d", "(1, 0, 0)" },
        { "color3f", "(0.5, 0.5, 0.5)" },
        { "color3d", "(0.25, 0.5, 1)" },
        { "color4f", "(1, 0, 0, 0.5)" },
        { "color4d", "(1, 0, 0, 1)" },
        { "texCoord2f", "(0.75, 0.125)" },
        { "texCoord2d", "(0.75, 0.125)" },
        { "texCoord3f", "(1, 2, 3)" },
        { "texCoord3d", "(1, 2, 3)" },
        { "quatf", "(0.70710677, 0, 0, 0.70710677)" },
        { "quatd", "(0.7071067811865476, 0, 0.7071067811865476, 0)" },
        { "matrix2d", "((1, 2), (3, 4))" },
        { "matrix3d", "((1, 0, 0), (0, 0, 1), (0, -1, 0))" },
        { "matrix4d", "((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (1.5, -2, 3, 1))" },
        { "frame4d", "((0, 1, 0, 0), (1, 0, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1))" },
    };

    TEST(SdfTextFormat, EveryValueTypeRoundTripsScalarAndArray)
    {
        // Collects the type names that the parsed attributes report, not the names in the table,
        // so a type counts as covered only if it was really read.
        std::set<std::string> covered;
        for (const ValueCase& c : kValueCases)
        {
            const SdfValueTypeName scalar = SdfValueTypeNames->Find(c.type);
            ASSERT_TRUE(scalar) << c.type;
            // For int2 these are "int2 a = (1, -2)", "int2[] a = [(1, -2), (1, -2)]" and "int2[] a
            // = []". Two equal elements are enough to bring in the separator.
            const std::string texts[] = {
                PrimWithAttribute(std::string(c.type) + " a = " + c.text),
                PrimWithAttribute(std::string(c.type) + "[] a = [" + c.text + ", " + c.text + "]"),
                PrimWithAttribute(std::string(c.type) + "[] a = []"),
            };
            for (const std::string& text : texts)
            {
                // Compares addresses, which works because the loop variable is a reference into
                // the array. A loop by value would make this false for all three texts.
                const bool emptyArray = &text == &texts[2];
                SdfLayerRefPtr layer = Parse(text);
                ASSERT_TRUE(layer);
                EXPECT_EQ(Write(layer), text);
                SdfAttributeSpecHandle attr = layer->GetAttributeAtPath(SdfPath("/P.a"));
                ASSERT_TRUE(attr);
                covered.insert(attr->GetTypeName().GetAsToken().GetString());
                // The bytes alone would not show this: a float attribute whose 1 was stored as an
                // int could still be written as 1.
                EXPECT_EQ(attr->GetDefaultValue().GetType(), attr->GetTypeName().GetType()) << text;
                // The default of an array type is the empty array, so only the third text may
                // equal it. For the other two, equality would mean that the value was lost and the
                // default returned in its place, which is why no table entry may be a default.
                EXPECT_EQ(attr->GetDefaultValue() == attr->GetTypeName().GetDefaultValue(), emptyArray) << text;
            }
        }
        // Ties the table to the library: a value type registered without an entry in the table
        // fails here by name. Array types are separate names in this list and are covered by the
        // second and third texts.
        for (const SdfValueTypeName& t : SdfValueTypeNames->GetAll())
        {
            EXPECT_TRUE(covered.count(t.GetAsToken().GetString())) << "no case for " << t.GetAsToken();
        }
    }

    //! An editor host selects the user's locale for the whole process; a layer
    //! reads and writes the same bytes under a decimal comma.
    TEST(SdfTextFormat, NumbersReadAndWriteTheSameBytesUnderADecimalCommaLocale)
    {
        // Has to be alive for the whole test, as both the reading and the writing below must run
        // under the changed locale. Without a usable locale the assertion fails with the reason,
        // so the test can't pass without having tested anything.
        const VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        std::string layers;
        for (const ValueCase& c : kValueCases)
        {
            // An array shows the harm best, because the comma also separates elements: 0.5 written
            // as 0,5 would read back as two numbers.
            layers += PrimWithAttribute(std::string(c.type) + "[] a = [" + c.text + ", " + c.text + "]");
        }
        // Adds numbers that are not attribute values and so may take other routes through the
        // reader and writer: layer metadata, the offset and scale of a reference, and the times of
        // samples. -1e-07 and 1e+300 bring in exponents of both signs.
        layers += "#usda 1.0\n(\n    metersPerUnit = 0.01\n    timeCodesPerSecond = 23.976\n)\n\n"
                  "def \"P\" (\n    references = [@./a.usda@ (offset = 1.5; scale = 0.25)]\n)\n{\n"
                  "    double d.timeSamples = {\n        -1e-07: 1e+300,\n        0.5: 2.25,\n    }\n}\n";
        for (std::size_t begin = 0; begin < layers.size();)
        {
            // Cuts the joined text at the next header. Searching from begin + 1 skips the header
            // of the current piece, and after the last one find returns npos, which min turns into
            // the end of the string. This relies on no layer holding "#usda" anywhere but in its
            // header.
            const std::size_t end = std::min(layers.find("#usda", begin + 1), layers.size());
            const std::string text = layers.substr(begin, end - begin);
            begin = end;
            SCOPED_TRACE(text);
            SdfLayerRefPtr layer = Parse(text);
            ASSERT_TRUE(layer);
            EXPECT_EQ(Write(layer), text);
        }
    }

    TEST(SdfTextFormat, FloatsUseShortestTextThatReadsBackExactly)
    {
        // A fixed seed keeps the values the same from run to run, so a failing index can be looked
        // at again.
        std::mt19937 rng(7);
        SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
        SdfPrimSpecHandle prim = SdfPrimSpec::New(layer->GetPseudoRoot(), "P", SdfSpecifierDef);
        SdfAttributeSpecHandle f = SdfAttributeSpec::New(prim, "f", SdfValueTypeNames->FloatArray);
        SdfAttributeSpecHandle d = SdfAttributeSpec::New(prim, "d", SdfValueTypeNames->DoubleArray);
        // These lead the array so that their text can be checked literally: a value that is short
        // as a float but long as a double, the smallest denormal, the largest finite value,
        // negative zero and infinity. Written by way of a double, 0.1f would come out as
        // 0.10000000149011612.
        VtFloatArray fs = { 0.1f, 1e-45f, std::numeric_limits<float>::max(), -0.0f,
                            std::numeric_limits<float>::infinity() };
        VtDoubleArray ds = { 0.1, 5e-324, std::numeric_limits<double>::max(), -std::numeric_limits<double>::infinity() };
        for (int i = 0; i < 2000; ++i)
        {
            // Random bits, unlike random numbers from a range, reach all exponents, including
            // those of denormals. The bits are copied with memcpy because a cast would convert the
            // number instead.
            uint32_t fb = rng();
            uint64_t db = (uint64_t(rng()) << 32) | rng();
            float fv;
            double dv;
            std::memcpy(&fv, &fb, 4);
            std::memcpy(&dv, &db, 8);
            // Drops NaN, whose bits the text can't be expected to preserve, and random infinities.
            // Infinity is already in the list by hand.
            if (std::isfinite(fv))
            {
                fs.push_back(fv);
            }
            if (std::isfinite(dv))
            {
                ds.push_back(dv);
            }
        }
        f->SetDefaultValue(VtValue(fs));
        d->SetDefaultValue(VtValue(ds));
        const std::string text = Write(layer);
        // There is no closing bracket in the pattern because the random values follow. 1e-45 is
        // the shortest text that still picks out the smallest denormal, whose value is nearer to
        // 1.4e-45.
        EXPECT_NE(text.find("[0.1, 1e-45, 3.4028235e+38, -0, inf"), std::string::npos);
        SdfLayerRefPtr back = Parse(text);
        ASSERT_TRUE(back);
        const VtFloatArray fr = back->GetAttributeAtPath(SdfPath("/P.f"))->GetDefaultValue().Get<VtFloatArray>();
        const VtDoubleArray dr = back->GetAttributeAtPath(SdfPath("/P.d"))->GetDefaultValue().Get<VtDoubleArray>();
        // The sizes must agree before the loops index both arrays with the same i.
        ASSERT_EQ(fr.size(), fs.size());
        ASSERT_EQ(dr.size(), ds.size());
        for (std::size_t i = 0; i < fs.size(); ++i)
        {
            // Compares bits, since 0 == -0 would hide a lost sign.
            EXPECT_EQ(std::memcmp(&fr[i], &fs[i], 4), 0) << i;
        }
        for (std::size_t i = 0; i < ds.size(); ++i)
        {
            EXPECT_EQ(std::memcmp(&dr[i], &ds[i], 8), 0) << i;
        }
    }

    // Canonical layers: each must read back and write out to the same bytes.
    const char* const kMetadataCases[] = {
        // Layer metadata.
        "#usda 1.0\n"
        "(\n"
        "    \"written by the tests\"\n"
        "    doc = \"two\\nlines\"\n"
        "    customLayerData = {\n"
        "        string creator = \"tests\"\n"
        "        dictionary nested = {\n"
        "            double[] \"odd key\" = [1, 2]\n"
        "        }\n"
        "    }\n"
        "    defaultPrim = \"World\"\n"
        "    endTimeCode = 100\n"
        "    kilogramsPerUnit = 1\n"
        "    metersPerUnit = 0.01\n"
        "    startTimeCode = 0\n"
        "    subLayers = [\n"
        "        @./base.usda@ (offset = 10; scale = 2),\n"
        "        @physics.usda@\n"
        "    ]\n"
        "    timeCodesPerSecond = 24\n"
        "    upAxis = \"Z\"\n"
        ")\n"
        "\n"
        "def Xform \"World\"\n"
        "{\n"
        "}\n",
        // Prim metadata and composition arcs.
        "#usda 1.0\n"
        "\n"
        "def Xform \"World\" (\n"
        "    prepend apiSchemas = [\"PhysicsRigidBodyAPI\", \"PhysxJointAPI\", \"PhysicsDriveAPI:angular\"]\n"
        "    customData = {\n"
        "        bool flag = 1\n"
        "        token mode = \"fast\"\n"
        "    }\n"
        "    instanceable = 1\n"
        "    kind = \"component\"\n"
        "    payload = [@meshes/arm.usda@</arm>]\n"
        "    delete references = [</World/Old>]\n"
        "    prepend references = [@./robot.usda@</Robot> (offset = 1; customData = {\n"
        "        int weight = 3\n"
        "    }), </World/Proto>, @other.usda@]\n"
        ")\n"
        "{\n"
        "    def \"Child\" (\n"
        "        active = 0\n"
        "        append apiSchemas = [\"MaterialBindingAPI\"]\n"
        "        hidden = 1\n"
        "        inherits = [</World/Class>]\n"
        "        append payload = [</World/Local>]\n"
        "        references = []\n"
        "    )\n"
        "    {\n"
        "    }\n"
        "\n"
        "    over \"Over\"\n"
        "    {\n"
        "    }\n"
        "\n"
        "    class \"Class\"\n"
        "    {\n"
        "    }\n"
        "}\n",
        // Properties: variability, custom, metadata, connections, relationships, samples.
        "#usda 1.0\n"
        "\n"
        "def Mesh \"M\"\n"
        "{\n"
        "    uniform token subdivisionScheme = \"none\"\n"
        "    custom bool limited = 0\n"
        "    color3f[] primvars:displayColor = [(0.5, 0.5, 0.5)] (\n"
        "        interpolation = \"constant\"\n"
        "    )\n"
        "    int[] primvars:st:indices = [0, 1]\n"
        "    texCoord2f[] primvars:st = [(0, 0), (1, 1)] (\n"
        "        doc = \"uvs\"\n"
        "        customData = {\n"
        "            string source = \"uv0\"\n"
        "        }\n"
        "        elementSize = 1\n"
        "        interpolation = \"faceVarying\"\n"
        "    )\n"
        "    float radius = None\n"
        "    float height.timeSamples = {\n"
        "        0: 1,\n"
        "        1.5: None,\n"
        "        24: 2.5,\n"
        "    }\n"
        "    double both = 1\n"
        "    double both.timeSamples = {\n"
        "        1: 2,\n"
        "    }\n"
        "    float declared\n"
        "    token outputs:surface.connect = </Mat/Shader.outputs:surface>\n"
        "    float inputs:x = 0.5\n"
        "    prepend float inputs:x.connect = [</A.outputs:r>, </B.outputs:g>]\n"
        "    rel physics:body0 = </World/a>\n"
        "    rel many = [</a>, </b>]\n"
        "    rel none = None\n"
        "    rel declaredOnly\n"
        "    prepend rel material:binding = </Looks/M>\n"
        "    delete rel proxy = </old>\n"
        "    custom varying rel custom:rel = </x> (\n"
        "        doc = \"a relationship\"\n"
        "    )\n"
        "}\n",
    };

    // The entries are complete layers, with fields, spacing and line breaks in the writer's order.
    // The position of an entry matters too: the next test picks the second and third by index.
    TEST(SdfTextFormat, EveryMetadataFormRoundTripsToTheSameBytes)
    {
        for (const char* text : kMetadataCases)
        {
            SdfLayerRefPtr layer = Parse(text);
            ASSERT_TRUE(layer);
            EXPECT_EQ(Write(layer), text);
        }
    }

    // Matching bytes only show that the reader and writer agree with each other. This test looks
    // at what the parsed specs hold, so a mistake made the same way on both sides is caught.
    TEST(SdfTextFormat, ReadsArcsAndEditsIntoTheDataModel)
    {
        SdfLayerRefPtr layer = Parse(kMetadataCases[1]);
        ASSERT_TRUE(layer);
        SdfPrimSpecHandle world = layer->GetPrimAtPath(SdfPath("/World"));
        ASSERT_TRUE(world);
        const auto refs = world->GetFieldAs<SdfReferenceListOp>(TfToken("references"));
        // Asserted because the items are indexed below. The three entries are different kinds of
        // reference: a file with a prim path, a prim path alone, and a file alone.
        ASSERT_EQ(refs.GetPrependedItems().size(), 3u);
        EXPECT_EQ(refs.GetPrependedItems()[0].GetAssetPath(), "./robot.usda");
        EXPECT_EQ(refs.GetPrependedItems()[0].GetPrimPath(), SdfPath("/Robot"));
        // Only the offset is in the text, so the scale has to come out as its default of 1.
        EXPECT_EQ(refs.GetPrependedItems()[0].GetLayerOffset(), SdfLayerOffset(1));
        // Equal only if the value is held as an int, as the dictionary entry declares it.
        EXPECT_EQ(refs.GetPrependedItems()[0].GetCustomData().at("weight"), VtValue(3));
        // "</World/Proto>" has no asset path, so it points into the same layer stack.
        EXPECT_TRUE(refs.GetPrependedItems()[1].IsInternal());
        // "@other.usda@" names no prim. The path stays empty in the model, and the default prim is
        // looked up only when a stage composes the arc.
        EXPECT_TRUE(refs.GetPrependedItems()[2].GetPrimPath().IsEmpty());
        // Compares the whole list, so a reference that lands in the deleted items by mistake fails
        // as well. The text had delete and prepend on separate lines, and both must end up in one
        // list op.
        EXPECT_EQ(refs.GetDeletedItems(), SdfReferenceVector{ SdfReference("", SdfPath("/World/Old")) });
        const auto payload = world->GetFieldAs<SdfPayloadListOp>(TfToken("payload"));
        // A list without prepend, append or delete in front replaces weaker lists, which is what
        // explicit means here.
        EXPECT_TRUE(payload.IsExplicit());
        EXPECT_EQ(payload.GetExplicitItems(), SdfPayloadVector{ SdfPayload("meshes/arm.usda", SdfPath("/arm")) });
        EXPECT_EQ(world->GetSpecifier(), SdfSpecifierDef);
        EXPECT_EQ(world->GetTypeName(), TfToken("Xform"));
        EXPECT_EQ(layer->GetPrimAtPath(SdfPath("/World/Over"))->GetSpecifier(), SdfSpecifierOver);

        SdfLayerRefPtr props = Parse(kMetadataCases[2]);
        ASSERT_TRUE(props);
        SdfAttributeSpecHandle height = props->GetAttributeAtPath(SdfPath("/M.height"));
        ASSERT_TRUE(height);
        // Only time samples were written for height. If the reader invented a default, the writer
        // would have to emit an extra line.
        EXPECT_FALSE(height->HasDefaultValue());
        ASSERT_EQ(height->GetTimeSampleMap().size(), 3u);
        // None at 1.5 is a stored block and counts as one of the three samples. Dropping it would
        // let a reader interpolate between 1 and 2.5 there.
        EXPECT_TRUE(height->GetTimeSampleMap().at(1.5).IsHolding<SdfValueBlock>());
        EXPECT_EQ(height->GetTimeSampleMap().at(24.0), VtValue(2.5f));
        SdfAttributeSpecHandle x = props->GetAttributeAtPath(SdfPath("/M.inputs:x"));
        // In the text the prepend stands before the attribute's type, yet it edits the connection
        // list and not the attribute.
        EXPECT_EQ(x->GetConnectionPathList().GetPrependedItems(),
                  (SdfPathVector{ SdfPath("/A.outputs:r"), SdfPath("/B.outputs:g") }));
        EXPECT_EQ(props->GetAttributeAtPath(SdfPath("/M.subdivisionScheme"))->GetVariability(), SdfVariabilityUniform);
        EXPECT_TRUE(props->GetAttributeAtPath(SdfPath("/M.limited"))->IsCustom());
        SdfRelationshipSpecHandle binding = props->GetRelationshipAtPath(SdfPath("/M.material:binding"));
        ASSERT_TRUE(binding);
        EXPECT_EQ(binding->GetTargetPathList().GetPrependedItems(), SdfPathVector{ SdfPath("/Looks/M") });
        // "rel none = None" is an explicit empty list, which is an opinion, unlike "rel
        // declaredOnly", which states no targets.
        EXPECT_TRUE(props->GetRelationshipAtPath(SdfPath("/M.none"))->GetTargetPathList().IsExplicit());
    }

    TEST(SdfTextFormat, WritingRefusesWhatTheTextCannotHold)
    {
        SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
        // Creating the spec accepts a type name with spaces, so the check that stops it from
        // reaching a file is the one made at export.
        SdfPrimSpecHandle prim = SdfPrimSpec::New(layer->GetPseudoRoot(), "P", SdfSpecifierDef, "Not A Type");
        ASSERT_TRUE(prim);
        std::string out;
        {
            TfErrorMark mark;
            EXPECT_FALSE(layer->ExportToString(&out));
            ASSERT_FALSE(mark.IsClean());
            EXPECT_NE(mark.GetErrors()[0].find("type name 'Not A Type' is not an identifier"), std::string::npos);
        }
        // Repairs the first fault, so that the next export gets past it and can only fail on the
        // second.
        prim->SetTypeName("Mesh");
        prim->SetField(TfToken("kind"), VtValue(3)); // kind holds a token
        {
            TfErrorMark mark;
            EXPECT_FALSE(layer->ExportToString(&out));
            ASSERT_FALSE(mark.IsClean());
            EXPECT_NE(mark.GetErrors()[0].find("field 'kind': the value is not of type token"), std::string::npos)
                << mark.GetErrors()[0];
        }
        // A failed export leaves the file it would have replaced as it was.
        const VqTest::TempFolder folder("usd-failed-export-");
        const std::filesystem::path file = folder.Path() / "usd_failed_export.usda";
        std::ofstream(file) << "#usda 1.0\n";
        {
            // The int in kind is still in place from above, so this export has to fail too, now
            // with an existing file at the destination.
            TfErrorMark mark;
            EXPECT_FALSE(layer->Export(file.string()));
        }
        std::ifstream in(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "#usda 1.0\n");
        // Nothing may be left beside the target either, under the name of the file plus
        // ".partial".
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".partial"));
        // With a token in kind the same layer exports, so the failures above came from the two
        // faults and not from the rest of the layer. The file and the string must then hold the
        // same text.
        prim->SetField(TfToken("kind"), VtValue(TfToken("component")));
        EXPECT_TRUE(layer->ExportToString(&out));
        EXPECT_TRUE(layer->Export(file.string()));
        // A new stream, because the earlier one has already been read to its end.
        std::ifstream again(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), out);
    }

    TEST(SdfTextFormat, AssetPathsReadBackExactlyOrAreRefused)
    {
        // Each asset path is written where asset paths go (a value, a reference, a payload, a
        // sublayer): either in a form that reads back to the same path, or refused with the
        // reason, never as a layer that cannot be read.
        struct Case
        {
            std::string path;
            const char* written; // the asset path's text, or null when it cannot be written
            const char* reason;  // part of the refusal
        };
        const Case cases[] = {
            { "./textures/wood.png", "@./textures/wood.png@", nullptr },
            { "C:\\assets\\arm.usda", "@C:\\assets\\arm.usda@", nullptr },
            { "arm@2.usda", "@@@arm@2.usda@@@", nullptr },
            { "@lead", "@@@@lead@@@", nullptr },
            { "trail@", "@@@trail@@@@", nullptr },
            { "trail@@", "@@@trail@@@@@", nullptr },
            { "a@@@b", "@@@a\\@@@b@@@", nullptr },
            { "@@@", "@@@\\@@@@@@", nullptr },
            { "@@@@", "@@@\\@@@@@@@", nullptr },
            { "@@@@@@@", "@@@\\@@@\\@@@@@@@", nullptr },
            { "a\\@@@b", "@@@a\\\\@@@b@@@", nullptr },
            { "dir\\@x", "@@@dir\\@x@@@", nullptr },
            { "line\nbreak.usda", nullptr, "holds a line break" },
            { "line\nbreak@.usda", nullptr, "holds a line break" },
            { "at@end\\", nullptr, "ends in a backslash" },
            { "at@end\\@@", nullptr, "ends in a backslash" },
        };
        for (const Case& c : cases)
        {
            // Prints the path with its line breaks and backslashes escaped, so the failing case
            // can be recognised.
            SCOPED_TRACE(::testing::PrintToString(c.path));
            SdfLayerRefPtr layer = SdfLayer::CreateAnonymous("assets.usda");
            SdfPrimSpecHandle prim = SdfPrimSpec::New(layer->GetPseudoRoot(), "P", SdfSpecifierDef, "");
            ASSERT_TRUE(prim);
            SdfAttributeSpecHandle attr = SdfAttributeSpec::New(prim, "a", SdfValueTypeNames->Asset);
            ASSERT_TRUE(attr && attr->SetDefaultValue(VtValue(SdfAssetPath(c.path))));
            // The same path goes into four places, as the writer must follow the same rules for an
            // attribute value, a reference, a payload and a sublayer.
            SdfReferenceListOp refs;
            refs.SetExplicitItems({ SdfReference(c.path, SdfPath("/R")) });
            prim->SetField(TfToken("references"), VtValue(refs));
            SdfPayloadListOp payloads;
            payloads.SetExplicitItems({ SdfPayload(c.path, SdfPath("/R")) });
            prim->SetField(TfToken("payload"), VtValue(payloads));
            layer->InsertSubLayerPath(c.path);
            std::string text;
            // Created after the layer is built, so that the count of errors below covers the
            // export alone.
            TfErrorMark mark;
            const bool written = layer->ExportToString(&text);
            if (!c.written)
            {
                EXPECT_FALSE(written) << text;
                const std::vector<std::string> errors = mark.GetErrors();
                // Exactly one error although the path occurs four times: the writer gives up at
                // the first place it can't write.
                EXPECT_TRUE(errors.size() == 1 && errors[0].find(c.reason) != std::string::npos)
                    << ::testing::PrintToString(errors);
                continue;
            }
            EXPECT_TRUE(written) << (mark.IsClean() ? std::string() : mark.GetErrors()[0]);
            const std::string form(c.written);
            // The line break is part of the pattern, so extra characters after the closing @ are
            // noticed.
            EXPECT_NE(text.find("asset a = " + form + "\n"), std::string::npos) << text;
            // Found in the reference or in the payload, whichever comes first. The two are told
            // apart below, where each is read back separately.
            EXPECT_NE(text.find(form + "</R>"), std::string::npos) << text;
            EXPECT_NE(text.find("subLayers = [\n        " + form + "\n"), std::string::npos) << text;
            SdfLayerRefPtr read = Parse(text);
            if (!read)
            {
                // Moves on to the next case, where an assertion would end the test for the
                // remaining paths.
                continue; // Parse has reported why
            }
            EXPECT_EQ(read->GetSubLayerPaths(), std::vector<std::string>{ c.path });
            SdfPrimSpecHandle p = read->GetPrimAtPath(SdfPath("/P"));
            ASSERT_TRUE(p);
            EXPECT_EQ(read->GetAttributeAtPath(SdfPath("/P.a"))->GetDefaultValue(), VtValue(SdfAssetPath(c.path)));
            EXPECT_EQ(p->GetFieldAs<SdfReferenceListOp>(TfToken("references")).GetExplicitItems().at(0).GetAssetPath(), c.path);
            EXPECT_EQ(p->GetFieldAs<SdfPayloadListOp>(TfToken("payload")).GetExplicitItems().at(0).GetAssetPath(), c.path);
            // Writing what was read must not escape a second time: a\@@@b in the model gives \\@@@
            // in the text on both passes.
            EXPECT_EQ(Write(read), text) << "reads back to the same text";
        }
    }

    // These spellings are valid input that the writer never produces, so the test checks the
    // parsed values and makes no byte comparison. They include a CRLF line end, single and triple
    // quotes, comments, true and false, and several fields on one line.
    TEST(SdfTextFormat, ReadsTheFormsOtherWritersUse)
    {
        const std::string text = "#usda 1.0\r\n"
                                 "# a comment\n"
                                 "(\n"
                                 "    doc = \"\"\"first\n"
                                 "second \"quoted\" line\"\"\"\n"
                                 "    upAxis = 'Y'; metersPerUnit = 1.0\n"
                                 ")\n"
                                 "/* block\n comment */\n"
                                 "def 'A' ( kind = '''group''' ) {\n"
                                 "    bool b = true // trailing comment\n"
                                 "    bool c = false\n"
                                 "    string s = 'it\\'s'\n"
                                 "    float[] f = [1, 2.5e0, -3,]\n"
                                 "    float t.timeSamples = { 1: 2, 2: 3 }\n"
                                 "    double d = +1.5\n"
                                 "}\n";
        SdfLayerRefPtr layer = Parse(text);
        ASSERT_TRUE(layer);
        // Triple quotes keep the line break and the inner quotes as they are.
        EXPECT_EQ(layer->GetDocumentation(), "first\nsecond \"quoted\" line");
        // The field holds a token, so a quoted word stored as a plain string would not be equal to
        // it.
        EXPECT_EQ(layer->GetField(TfToken("upAxis")), VtValue(TfToken("Y")));
        EXPECT_EQ(layer->GetField(TfToken("metersPerUnit")), VtValue(1.0));
        SdfPrimSpecHandle a = layer->GetPrimAtPath(SdfPath("/A"));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->GetField(TfToken("kind")), VtValue(TfToken("group")));
        EXPECT_EQ(layer->GetAttributeAtPath(SdfPath("/A.b"))->GetDefaultValue(), VtValue(true));
        EXPECT_EQ(layer->GetAttributeAtPath(SdfPath("/A.c"))->GetDefaultValue(), VtValue(false));
        // The backslash in 'it\'s' only protects the quote and does not remain in the value.
        EXPECT_EQ(layer->GetAttributeAtPath(SdfPath("/A.s"))->GetDefaultValue(), VtValue(std::string("it's")));
        // The comma after the last element must not add a fourth one, and -3 and 2.5e0 have to
        // become floats like the rest.
        EXPECT_EQ(layer->GetAttributeAtPath(SdfPath("/A.f"))->GetDefaultValue(), VtValue(VtFloatArray{ 1, 2.5f, -3 }));
        // Both samples stand on one line, with no comma after the last, unlike the layout the
        // writer uses.
        EXPECT_EQ(layer->GetAttributeAtPath(SdfPath("/A.t"))->GetTimeSampleMap().size(), 2u);
        EXPECT_EQ(layer->GetAttributeAtPath(SdfPath("/A.d"))->GetDefaultValue(), VtValue(1.5));
    }
} // namespace
