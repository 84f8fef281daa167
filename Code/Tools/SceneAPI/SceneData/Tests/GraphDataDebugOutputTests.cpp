// The debug descriptions of the graph data.

#include <SceneData/GraphData/BoneData.h>
#include <SceneData/GraphData/CustomPropertyData.h>
#include <SceneData/GraphData/MaterialData.h>
#include <SceneData/GraphData/MeshData.h>
#include <SceneData/GraphData/MeshDataPrimitiveUtils.h>
#include <SceneData/GraphData/MeshVertexBitangentData.h>
#include <SceneData/GraphData/MeshVertexColorData.h>
#include <SceneData/GraphData/MeshVertexTangentData.h>
#include <SceneData/GraphData/MeshVertexUVData.h>
#include <SceneData/GraphData/SkinWeightData.h>
#include <SceneData/GraphData/TransformData.h>

#include <SceneCore/Utilities/DebugOutput.h>

#include <Common/NameDictionaryScope.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using VQ::SceneAPI::DataTypes::IGraphObject;
    using VQ::SceneAPI::Utilities::DebugNode;
    using VQ::SceneAPI::Utilities::DebugOutput;
    using namespace VQ::SceneData::GraphData;

    // Both forms of one debug output: the text, and the node whose named entries hold typed
    // values. They are kept together because some values are written to the text without getting
    // an entry.
    struct Description
    {
        std::string m_text;
        DebugNode m_node;

        // Names in the order in which they were added, so the tests can compare order as well as
        // content.
        std::vector<std::string> EntryNames() const
        {
            std::vector<std::string> names;
            for (const auto& entry : m_node.m_data)
            {
                names.emplace_back(entry.first.c_str());
            }
            return names;
        }
    };

    // Copies text and node out, since the output object they come from ends with this function.
    Description Describe(const IGraphObject& object)
    {
        DebugOutput output;
        object.GetDebugOutput(output);
        return { std::string(output.GetOutput().c_str()), output.GetDebugNode() };
    }

    // Builds the line expected for a list. Summary("Positions", 0, 0) gives a tab, then
    // "Positions: Count 0. Hash: 0" and a newline.
    std::string Summary(const char* label, unsigned long long count, unsigned long long hash)
    {
        return "\t" + std::string(label) + ": Count " + std::to_string(count) + ". Hash: " + std::to_string(hash) + "\n";
    }

    TEST(GraphDataDebugOutput, DefaultMeshWritesFourEmptySummaries)
    {
        const Description described = Describe(MeshData());
        EXPECT_EQ(described.m_text, Summary("Positions", 0, 0) + Summary("Normals", 0, 0) + Summary("FaceList", 0, 0) + Summary("FaceMaterialIds", 0, 0));
        // Each of the four lists adds a count and a hash, which makes eight entries. The fourth
        // list therefore starts at index 6.
        ASSERT_EQ(described.m_node.m_data.size(), 8u);
        EXPECT_EQ(described.EntryNames()[6], "FaceMaterialIds - Count");
        for (const auto& entry : described.m_node.m_data)
        {
            // The cast names the exact type, so this also checks that counts and hashes are stored
            // as 64-bit unsigned values.
            EXPECT_EQ(VQStd::any_cast<VQ::u64>(entry.second), 0u) << entry.first.c_str();
        }
    }

    // Pins exact hash values, so a change to how elements are combined shows up here even if
    // counts and layout stay the same.
    TEST(GraphDataDebugOutput, ListHashesFollowElementsAndOrder)
    {
        // Declared first and so destroyed last, after all the cases and the objects they create.
        VqTest::NameDictionaryScope names;
        struct Case
        {
            // Names the case in the failure message.
            const char* m_what;
            // A function rather than a finished description, so each object is built when the loop
            // reaches its case.
            std::function<Description()> m_describe;
            std::string m_expectedLine;
        };
        const auto mesh = [](std::function<void(MeshData&)> fill)
        {
            // The filler is captured by value because the returned function is called after this
            // lambda has ended; a reference would dangle by then.
            return [fill]()
            {
                MeshData data;
                fill(data);
                return Describe(data);
            };
        };
        const auto uvs = [](std::vector<VQ::Vector2> values)
        {
            // The values are copied into the returned function for the same reason.
            return [values]()
            {
                MeshVertexUVData data;
                for (const auto& value : values)
                {
                    data.AppendUV(value);
                }
                return Describe(data);
            };
        };
        // Some cases are meant to be read in pairs. The origin and the negative origin expect one
        // hash, so the sign of zero must not count. The two UV lists hold the same elements in
        // opposite order and expect different hashes. Tangent and colour both hold 1, 0, 0, 1 and
        // expect the same number, so the element type leaves no trace. A box has 8 corners and 6
        // sides of two triangles, hence 12 faces and 12 material ids.
        const Case cases[] = {
            { "one face", mesh([](MeshData& m) { m.AddFace(0, 1, 2, 7); }), Summary("FaceList", 1, 11096476851191ull) },
            { "one material id", mesh([](MeshData& m) { m.AddFace(0, 1, 2, 7); }), Summary("FaceMaterialIds", 1, 2654435776ull) },
            { "origin", mesh([](MeshData& m) { m.AddPosition(VQ::Vector3(0.0f)); }), Summary("Positions", 1, 11096476850343ull) },
            { "negative origin", mesh([](MeshData& m) { m.AddPosition(VQ::Vector3(-0.0f)); }), Summary("Positions", 1, 11096476850343ull) },
            { "position", mesh([](MeshData& m) { m.AddPosition(VQ::Vector3(1.0f, 2.0f, 3.0f)); }), Summary("Positions", 1, 15528374016167ull) },
            { "box faces", []() { return Describe(*MeshDataPrimitiveUtils::CreateBox(2.0f, 2.0f, 2.0f, 0)); },
                Summary("FaceList", 12, 12979202157700757145ull) },
            { "box ids", []() { return Describe(*MeshDataPrimitiveUtils::CreateBox(2.0f, 2.0f, 2.0f, 0)); },
                Summary("FaceMaterialIds", 12, 7110546404675862471ull) },
            { "box positions", []() { return Describe(*MeshDataPrimitiveUtils::CreateBox(2.0f, 2.0f, 2.0f, 0)); },
                Summary("Positions", 8, 6405681435589660641ull) },
            { "one uv", uvs({ VQ::Vector2(0.5f, 0.25f) }), Summary("UVs", 1, 246340663703ull) },
            { "two uvs", uvs({ VQ::Vector2(0.0f, 0.0f), VQ::Vector2(1.0f, 1.0f) }), Summary("UVs", 2, 11781651141675ull) },
            { "two uvs reversed", uvs({ VQ::Vector2(1.0f, 1.0f), VQ::Vector2(0.0f, 0.0f) }), Summary("UVs", 2, 15728622801963ull) },
            { "tangent",
                []()
                {
                    MeshVertexTangentData data;
                    data.AppendTangent(VQ::Vector4(1.0f, 0.0f, 0.0f, 1.0f));
                    return Describe(data);
                },
                Summary("Tangents", 1, 995305695124435ull) },
            { "colour",
                []()
                {
                    MeshVertexColorData data;
                    data.AppendColor({ 1.0f, 0.0f, 0.0f, 1.0f });
                    return Describe(data);
                },
                Summary("Colors", 1, 995305695124435ull) },
            { "bitangent",
                []()
                {
                    MeshVertexBitangentData data;
                    data.AppendBitangent(VQ::Vector3(0.0f, 1.0f, 0.0f));
                    return Describe(data);
                },
                Summary("Bitangents", 1, 11160639215783ull) },
            { "empty skin", []() { return Describe(SkinWeightData()); }, Summary("VertexLinks", 0, 0) },
        };
        for (const Case& c : cases)
        {
            const Description described = c.m_describe();
            // Searches for the line instead of comparing the whole text, because the objects write
            // other lines too: a mesh always has four summaries.
            EXPECT_NE(described.m_text.find(c.m_expectedLine), std::string::npos) << c.m_what << "\n" << described.m_text;
        }
    }

    TEST(GraphDataDebugOutput, StreamsWriteTheirAttributesAfterTheList)
    {
        VqTest::NameDictionaryScope names;
        const Description tangents = Describe(MeshVertexTangentData());
        EXPECT_EQ(tangents.m_text, Summary("Tangents", 0, 0) + "\tGenerationMethod: 0\n\tSetIndex: 0\n");
        // Here the attributes appear as entries as well as text, behind the two entries of the
        // list.
        EXPECT_EQ(tangents.EntryNames(), (std::vector<std::string>{ "Tangents - Count", "Tangents - Hash", "GenerationMethod", "SetIndex" }));

        const Description bitangents = Describe(MeshVertexBitangentData());
        EXPECT_EQ(bitangents.m_text, Summary("Bitangents", 0, 0) + "\tGenerationMethod: 0\n");
        // Count, hash and generation method; unlike tangents, bitangents write no set index.
        EXPECT_EQ(bitangents.m_node.m_data.size(), 3u);

        MeshVertexColorData colors;
        colors.SetCustomName("Paint");
        const Description named = Describe(colors);
        EXPECT_EQ(named.m_text, Summary("Colors", 0, 0) + "\tColorsCustomName: Paint\n");
        // Just the count and the hash: the custom name goes to the text without an entry.
        EXPECT_EQ(named.m_node.m_data.size(), 2u);
        // An empty name still gets its line, which ends in the space after the colon.
        EXPECT_EQ(Describe(MeshVertexUVData()).m_text, Summary("UVs", 0, 0) + "\tUVCustomName: \n");
    }

    TEST(GraphDataDebugOutput, MaterialWritesItsSettingsThenElevenTextureSlots)
    {
        MaterialData material;
        material.SetTexture(MaterialData::TextureMapType::Normal, "n.png");
        const Description described = Describe(material);
        std::vector<std::string> lines;
        // Splits at newlines. The text has to end with one, so that the last step puts the start
        // exactly at the size and stops the loop.
        for (std::size_t start = 0; start < described.m_text.size();)
        {
            const std::size_t end = described.m_text.find('\n', start);
            lines.push_back(described.m_text.substr(start, end - start));
            start = end + 1;
        }
        // There are 17 lines of settings at indices 0 to 16 and 11 texture slots at 17 to 27.
        ASSERT_EQ(lines.size(), 28u) << described.m_text;
        EXPECT_EQ(lines[0], "\tMaterialName: ");
        EXPECT_EQ(lines[1], "\tUniqueId: 0");
        EXPECT_EQ(lines[3], "\tDiffuseColor: < 1.000000,  1.000000,  1.000000>");
        // An optional that was never given a value still takes a line, which keeps the indices
        // below fixed.
        EXPECT_EQ(lines[8], "\tUseColorMap: Not set");
        EXPECT_EQ(lines[17], "\tDiffuseTexture: ");
        // The normal map is three places after the first slot, 17 + 3; the empty slots between
        // them are written too.
        EXPECT_EQ(lines[20], "\tNormalTexture: n.png");
        EXPECT_EQ(lines[27], "\tOpacityTexture: ");
        // The unset optionals and the texture texts add no entries.
        EXPECT_EQ(described.EntryNames(),
            (std::vector<std::string>{ "UniqueId", "IsNoDraw", "DiffuseColor", "SpecularColor", "EmissiveColor", "Opacity", "Shininess" }));
    }

    TEST(GraphDataDebugOutput, TransformsAndBonesWriteOneMatrix)
    {
        const Description transform = Describe(TransformData(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(5.0f, 6.0f, 7.0f))));
        // The matrix counts as one entry, although the text spreads it over indented rows such as
        // the translation checked next.
        EXPECT_EQ(transform.EntryNames(), std::vector<std::string>{ "Matrix" });
        EXPECT_NE(transform.m_text.find("\t\tTransl: < 5.000000,  6.000000,  7.000000>\n"), std::string::npos) << transform.m_text;
        EXPECT_EQ(Describe(BoneData()).EntryNames(), std::vector<std::string>{ "WorldTransform" });
    }

    TEST(GraphDataDebugOutput, SkinLinksHashAsNestedListsOfRecords)
    {
        SkinWeightData skin;
        // Both skins have two vertices and one identical link. They differ in the vertex that
        // holds it: the first here, the second in the other skin.
        skin.ResizeContainerSpace(2);
        skin.AppendLink(0, { 1, 0.5f });
        SkinWeightData swapped;
        swapped.ResizeContainerSpace(2);
        swapped.AppendLink(1, { 1, 0.5f });
        const Description first = Describe(skin);
        const Description second = Describe(swapped);
        // A reverse search limited to position 0 is a test for the start of the text. The count of
        // 2 is the number of vertices, not of links.
        EXPECT_EQ(first.m_text.rfind("\tVertexLinks: Count 2. Hash: ", 0), 0u) << first.m_text;
        // The vertex without links must affect the hash by its place, or both skins would give the
        // same text.
        EXPECT_NE(first.m_text, second.m_text);
        EXPECT_EQ(first.EntryNames(), (std::vector<std::string>{ "VertexLinks - Count", "VertexLinks - Hash" }));
    }

    TEST(GraphDataDebugOutput, CustomPropertiesDescribeCommonScalarsAndTextOnly)
    {
        const CustomPropertyData one(CustomPropertyData::PropertyMap{ { "label", VQStd::any(VQStd::string("abc")) } });
        EXPECT_EQ(Describe(one).m_text, "\tlabel: abc\n");
        // Text properties are written but get no entry. That is why the string is tested apart
        // from the table below, where a written line implies an entry.
        EXPECT_TRUE(Describe(one).m_node.m_data.empty());

        struct Case
        {
            VQStd::any m_value;
            // Empty where the property is expected to be skipped.
            std::string m_line;
        };
        // Support goes by exact type, not by value: 5 is written as a 64-bit unsigned number, but
        // skipped as a 32-bit unsigned or a 64-bit signed one.
        const Case cases[] = {
            { VQStd::any(static_cast<VQ::s32>(-2)), "\tv: -2\n" },
            { VQStd::any(static_cast<VQ::u64>(5)), "\tv: 5\n" },
            { VQStd::any(0.5f), "\tv: 0.500000\n" },
            { VQStd::any(0.25), "\tv: 0.250000\n" },
            { VQStd::any(true), "\tv: true\n" },
            { VQStd::any(static_cast<VQ::u32>(5)), "" },
            { VQStd::any(static_cast<VQ::s64>(5)), "" },
            { VQStd::any(VQ::Vector3(1.0f)), "" },
            { VQStd::any(), "" },
        };
        for (const Case& c : cases)
        {
            const Description described = Describe(CustomPropertyData(CustomPropertyData::PropertyMap{ { "v", c.m_value } }));
            EXPECT_EQ(described.m_text, c.m_line) << c.m_value.type().name();
            EXPECT_EQ(described.m_node.m_data.size(), c.m_line.empty() ? 0u : 1u) << c.m_value.type().name();
        }
        // The property holds a 32-bit int, yet its entry is read as a 64-bit signed value: the
        // number is widened on its way into the node.
        EXPECT_EQ(VQStd::any_cast<VQ::s64>(Describe(CustomPropertyData(CustomPropertyData::PropertyMap{ { "v", VQStd::any(-2) } })).m_node.m_data[0].second), -2);
    }
} // namespace
