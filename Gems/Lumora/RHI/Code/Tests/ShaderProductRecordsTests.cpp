/*
 * Checks the records that accompany compiled shaders: pipeline library bytes, indirect command
 * layouts, stage functions and data mappings. Most tests drive an object through its life,
 * filling, finalizing and querying it, and then compare its registered record with literals and
 * load it back. Finalize is the turning point for layouts and stage functions: it derives the type
 * or accepts the hash, and a refusal leaves no result behind. Unlike the other fixtures, this one
 * registers nothing up front, so a test that stores something calls Reflect itself first. The
 * validation switch is global, which is why tests turn it on through a scoped object.
 */
#include <Lumora/RHI.Reflect/IndirectBufferLayout.h>
#include <Lumora/RHI.Reflect/PipelineLibraryData.h>
#include <Lumora/RHI.Reflect/ShaderDataMappings.h>
#include <Lumora/RHI.Reflect/ShaderStageFunction.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include "ReflectedRecordTest.h"

#include <VqCore/Math/MathReflection.h>

namespace ShaderProductRecordsTests
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    // Turns validation on for the enclosing scope. The destructor also runs when an ASSERT leaves
    // the test early, so the global flag does not leak into later tests. It sets false instead of
    // the earlier value, so two of these should not be nested.
    struct ValidationOn
    {
        ValidationOn() { Validation::s_isEnabled = true; }
        ~ValidationOn() { Validation::s_isEnabled = false; }
    };

    //! A back end's function with a scripted finalize.
    class TestFunction : public ShaderStageFunction
    {
    public:
        // The defaults describe a back end that reports success without setting a hash, because a
        // hash of 0 stands for leaving it alone.
        explicit TestFunction(ShaderStage stage, ResultCode result = ResultCode::Success, VQ::HashValue64 hash = 0)
            : ShaderStageFunction(stage)
            , m_result(result)
            , m_hashToSet(hash)
        {
        }

        // Counts how often the hook ran, which lets a test show that Finalize gave up before
        // reaching the back end.
        int m_calls = 0;

    private:
        ResultCode FinalizeInternal() override
        {
            ++m_calls;
            // With 0 the hook sets nothing, so Finalize meets a back end that reports success but
            // supplies no hash.
            if (m_hashToSet)
            {
                // The hash is set before the result is returned, even when that result is a
                // failure. The test of a failing back end needs this order to show that such a
                // hash is discarded.
                SetHash(m_hashToSet);
            }
            return m_result;
        }

        ResultCode m_result;
        VQ::HashValue64 m_hashToSet;
    };

    // Builds a vertex buffer view command for a slot. Two of these are equal when their slots
    // match, which the duplicate and lookup checks use.
    IndirectCommandDescriptor VertexView(uint32_t slot)
    {
        return IndirectCommandDescriptor(IndirectCommandType::VertexBufferView, IndirectBufferViewArguments{ slot });
    }

    class ShaderProductRecordsTest : public RhiTest::ReflectedRecordTest
    {
    };

    TEST_F(ShaderProductRecordsTest, PipelineLibraryDataTakesTheBytes)
    {
        VQStd::vector<uint8_t> bytes = { 1, 2, 3, 250 };
        const auto library = PipelineLibraryData::Create(std::move(bytes));
        // The vector is empty because its storage was moved into the library. A copy on the way in
        // would leave the four bytes here.
        EXPECT_TRUE(bytes.empty());
        ASSERT_EQ(library->GetData().size(), 4u);
        EXPECT_EQ(library->GetData()[3], 250);
        // A library without bytes is a valid object that returns empty data, so callers get
        // something to query instead of a null pointer.
        EXPECT_TRUE(PipelineLibraryData::Create({})->GetData().empty());

        PipelineLibraryData::Reflect(&m_serialize);
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{6A349BB4-4787-46B5-A70A-7BA90515391F}")), (ClassLayout{ "PipelineLibraryData", 1, { "m_data" } }));
        for (VQ::DataStream::StreamType type : RhiTest::AllStreams)
        {
            PipelineLibraryData loaded;
            ASSERT_TRUE(Load(Save(*library, type), loaded));
            // The form of std::equal with four iterators compares lengths as well, so a shortened
            // result fails instead of matching as a prefix.
            EXPECT_TRUE(std::equal(loaded.GetData().begin(), loaded.GetData().end(), library->GetData().begin(), library->GetData().end()));
        }
    }

    TEST_F(ShaderProductRecordsTest, IndirectLayoutsDeriveTheirKind)
    {
        // Switched on first because the test expects the messages that the layout raises about
        // wrong use.
        ValidationOn validation;
        IndirectBufferLayout layout;
        EXPECT_TRUE(layout.AddIndirectCommand(VertexView(0)));
        EXPECT_TRUE(layout.AddIndirectCommand(VertexView(1)));
        // A duplicate is the same command type with the same slot. Slot 1 after slot 0 was
        // accepted, and a second slot 1 is refused without ending the building of the layout.
        EXPECT_FALSE(layout.AddIndirectCommand(VertexView(1)));
        EXPECT_TRUE(layout.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::DrawIndexed)));
        EXPECT_FALSE(layout.AddIndirectCommand(IndirectCommandDescriptor(static_cast<IndirectCommandType>(7))));
        EXPECT_FALSE(layout.FindCommandIndex(VertexView(1)).IsValid()) << "nothing is found before finalizing";
        // Reading the commands before Finalize gives an empty list and raises the assert that the
        // layout must be finalized. The search on the line before stays silent.
        EXPECT_TRUE(layout.GetCommands().empty());
        ASSERT_TRUE(layout.Finalize());
        // The kind comes from the DrawIndexed command. Vertex buffer views do not decide it.
        EXPECT_EQ(layout.GetType(), IndirectBufferLayoutType::IndexedDraw);
        // Five adds were tried and two were refused. The refused ones take up no position, so the
        // views stand at 0 and 1 and the draw at 2.
        EXPECT_EQ(layout.GetCommands().size(), 3u);
        EXPECT_EQ(layout.FindCommandIndex(VertexView(1)).GetIndex(), 1u);
        EXPECT_FALSE(layout.FindCommandIndex(VertexView(5)).IsValid());
        // After Finalize the layout is closed: another command is refused, and so is a second
        // Finalize, each with its own message.
        EXPECT_FALSE(layout.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::IndexBufferView)));
        EXPECT_FALSE(layout.Finalize());
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Duplicated command 4.", "Invalid command type 7.",
                                         "IndirectBufferLayout must be finalized when calling this method.", "Layout already finalized",
                                         "IndirectBufferLayout cannot be finalized when calling this method." }));

        IndirectBufferLayout same;
        same.AddIndirectCommand(VertexView(0));
        same.AddIndirectCommand(VertexView(1));
        same.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::DrawIndexed));
        ASSERT_TRUE(same.Finalize());
        // The same commands added in the same order give the same hash, although the first layout
        // also had refused commands on the way.
        EXPECT_EQ(same.GetHash(), layout.GetHash());
        IndirectBufferLayout swapped;
        swapped.AddIndirectCommand(VertexView(1));
        swapped.AddIndirectCommand(VertexView(0));
        swapped.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::DrawIndexed));
        ASSERT_TRUE(swapped.Finalize());
        // Swapping the two views is enough to change the hash, so the order of commands belongs to
        // a layout's identity.
        EXPECT_NE(swapped.GetHash(), layout.GetHash());
    }

    TEST_F(ShaderProductRecordsTest, IndirectLayoutsWithoutADrawAreRefusedAndStayOpen)
    {
        ValidationOn validation;
        IndirectBufferLayout views;
        // Views set state for a draw but are no draw themselves, so Finalize finds no command from
        // which to derive a kind.
        views.AddIndirectCommand(VertexView(0));
        views.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::IndexBufferView));
        EXPECT_FALSE(views.Finalize());
        EXPECT_FALSE(views.IsFinalized()) << "a writer must not take a refused layout";
        EXPECT_FALSE(views.FindCommandIndex(VertexView(0)).IsValid());
        EXPECT_EQ(views.GetType(), IndirectBufferLayoutType::Undefined);
        // The missing draw can still be added, and the layout then finalises.
        EXPECT_TRUE(views.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::Draw)));
        // The two views from before the refusal are still held, so adding the draw is enough. A
        // refusal that cleared the commands would force the caller to add them again.
        EXPECT_TRUE(views.Finalize());
        EXPECT_EQ(views.GetType(), IndirectBufferLayoutType::LinearDraw);
        IndirectBufferLayout empty;
        EXPECT_FALSE(empty.Finalize());
        EXPECT_FALSE(empty.IsFinalized());
        // A refused layout keeps the hash 0.
        EXPECT_EQ(empty.GetHash(), 0u);
        // One message from the layout with views and one from the empty layout. The later
        // successful Finalize adds none.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>(2, "Missing Draw, DrawIndexed or Dispatch command in the layout.")));
    }

    TEST_F(ShaderProductRecordsTest, IndirectLayoutsWithTwoKindsAreRefusedAndStayOpen)
    {
        ValidationOn validation;
        IndirectBufferLayout layout;
        EXPECT_TRUE(layout.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::Draw)));
        // Adding accepts both commands, because the kinds are not compared until Finalize goes
        // through the whole list.
        EXPECT_TRUE(layout.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::Dispatch)));
        EXPECT_FALSE(layout.Finalize());
        EXPECT_FALSE(layout.IsFinalized());
        EXPECT_TRUE(layout.GetCommands().empty());
        // The draw had already set the type when the dispatch conflicted with it. The type must go
        // back to Undefined, or the refused layout would claim to be a linear draw.
        EXPECT_EQ(layout.GetType(), IndirectBufferLayoutType::Undefined);
        EXPECT_FALSE(layout.FindCommandIndex(IndirectCommandDescriptor(IndirectCommandType::Draw)).IsValid());
        // The numbers in the message are the enum values: 3 for the dispatch that came second and
        // 1 for the draw that came first.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Trying to set a layout type (3) when one is already set (1)",
                                         "IndirectBufferLayout must be finalized when calling this method." }));
    }

    TEST_F(ShaderProductRecordsTest, IndirectLayoutsAreStored)
    {
        IndirectBufferLayout::Reflect(&m_serialize);
        // Type, hash and the map from command to position are stored with the commands. A loaded
        // layout can answer queries from them without being finalized again.
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{1D9A08FE-0C13-4AB4-9556-ECE97A27F42D}")),
            (ClassLayout{ "IndirectBufferLayout", 0, { "m_commands", "m_idReflectionForCommands", "m_type", "m_hash" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{A5A7351F-A86A-42FC-BE90-39DBDA8EAAA5}")),
            (ClassLayout{ "IndirectCommandDescriptor", 0, { "m_type", "m_vertexBufferArgs" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{C929045D-739C-4E9C-9C4E-1945E0C9FF2D}")), (ClassLayout{ "IndirectBufferViewArguments", 0, { "m_slot" } }));
        IndirectBufferLayout layout;
        layout.AddIndirectCommand(VertexView(2));
        layout.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::Dispatch));
        ASSERT_TRUE(layout.Finalize());
        for (const IndirectBufferLayout& loaded : RoundTrips(layout))
        {
            EXPECT_EQ(loaded.GetHash(), layout.GetHash());
            EXPECT_EQ(loaded.GetType(), IndirectBufferLayoutType::Dispatch);
            // The dispatch was added second, so its position is 1. Finding it in the loaded copy
            // shows that the position map came through along with the commands.
            EXPECT_EQ(loaded.FindCommandIndex(IndirectCommandDescriptor(IndirectCommandType::Dispatch)).GetIndex(), 1u);
        }
    }

    TEST_F(ShaderProductRecordsTest, AStoredLayoutFindsOnlyTheCommandsItHolds)
    {
        // A stored layout is outside input: its positions may name no command, or another command than asked for.
        IndirectBufferLayout::Reflect(&m_serialize);
        // This layout holds the view of slot 2 at 0 and the dispatch at 1. The next one puts the
        // view of slot 3 between them, which moves the dispatch to 2.
        IndirectBufferLayout two;
        two.AddIndirectCommand(VertexView(2));
        two.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::Dispatch));
        ASSERT_TRUE(two.Finalize());
        IndirectBufferLayout three;
        three.AddIndirectCommand(VertexView(2));
        three.AddIndirectCommand(VertexView(3));
        three.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::Dispatch));
        ASSERT_TRUE(three.Finalize());

        // The commands of the first layout with the positions of the second.
        const auto positions = [](const std::string& json)
        {
            const size_t begin = json.find("\"m_idReflectionForCommands\"");
            // Command descriptors have a field called m_type too, and they are stored ahead of the
            // map. Searching from the start of the map skips those and finds the layout's own
            // type, the field that follows the map.
            const size_t end = json.find("\"m_type\"", begin);
            return std::make_pair(begin, end);
        };
        std::string json = StoreJson(two);
        const std::string other = StoreJson(three);
        const auto [begin, end] = positions(json);
        const auto [otherBegin, otherEnd] = positions(other);
        ASSERT_NE(begin, std::string::npos);
        ASSERT_NE(otherBegin, std::string::npos);
        // The result is still well-formed JSON, because the text cut out and the text put in both
        // run from the map's key to the key after it.
        json.replace(begin, end - begin, other.substr(otherBegin, otherEnd - otherBegin));

        IndirectBufferLayout loaded;
        ASSERT_TRUE(LoadJson(json, loaded));
        // The stored state says finalized, so the layout takes queries at once and the map is
        // consulted as it was read.
        ASSERT_TRUE(loaded.IsFinalized());
        // The map sends the dispatch to position 2, but there are two commands, so the position is
        // past the end. The view of slot 3 is sent to 1, where the dispatch stands, so the command
        // there does not match. The view of slot 2 is at 0 in both layouts and is found.
        EXPECT_TRUE(loaded.FindCommandIndex(IndirectCommandDescriptor(IndirectCommandType::Dispatch)).IsNull());
        EXPECT_TRUE(loaded.FindCommandIndex(VertexView(3)).IsNull());
        EXPECT_EQ(loaded.FindCommandIndex(VertexView(2)).GetIndex(), 0u);
    }

    TEST_F(ShaderProductRecordsTest, ShaderStageFunctionsNeedAStageAndAHash)
    {
        TestFunction unknown(ShaderStage::Unknown, ResultCode::Success, 5);
        // A hash left from earlier. Finalize has to drop it even though it stops at the stage
        // check, before the back end is called.
        unknown.SetHash(77);
        EXPECT_EQ(unknown.Finalize(), ResultCode::InvalidArgument);
        EXPECT_EQ(unknown.m_calls, 0);
        EXPECT_EQ(unknown.GetHash(), 0u) << "a function that failed to finalize has no hash";
        TestFunction unhashed(ShaderStage::Fragment);
        // The leftover 77 must not pass for a hash from the back end. Finalize can notice that
        // none was assigned just because it clears the old value before calling the hook.
        unhashed.SetHash(77);
        EXPECT_EQ(unhashed.Finalize(), ResultCode::Fail);
        EXPECT_EQ(unhashed.GetHash(), 0u);
        // The hook sets 0x55 and then reports that memory ran out. The back end's own code is
        // handed on unchanged, and the hash is cleared again.
        TestFunction failing(ShaderStage::Compute, ResultCode::OutOfMemory, 0x55);
        EXPECT_EQ(failing.Finalize(), ResultCode::OutOfMemory);
        EXPECT_EQ(failing.GetHash(), 0u) << "the hash the back end set before it failed is not kept";
        TestFunction good(ShaderStage::Vertex, ResultCode::Success, 0xABC);
        EXPECT_EQ(good.Finalize(), ResultCode::Success);
        EXPECT_EQ(good.GetHash(), 0xABCu);
        // Two messages for three failures: an error code from the back end is returned without an
        // error of its own.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "ShaderStageFunction: The shader stage is Unknown. This is not valid.",
                                        "ShaderStageFunction: The hash value was not assigned in the platform Finalize implementation." }));

        ShaderStageFunction::Reflect(&m_serialize);
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{D7D800D1-4A14-4C3F-A7E4-B2645137FAC6}")),
            (ClassLayout{ "ShaderStageFunction", 1, { "m_hash", "m_shaderStage" } }));
    }

    TEST_F(ShaderProductRecordsTest, ShaderDataMappingsAreStored)
    {
        // The mappings hold vector, matrix and color values, so the math types have to be
        // registered as well before such values can be stored.
        VQ::MathReflect(&m_serialize);
        ShaderDataMappings::Reflect(&m_serialize);
        // The stored keys differ from the member names, FloatMappings against m_floatMappings for
        // example, so renaming a member leaves stored files readable as long as the key stays.
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{0C522693-ED7D-4E46-8C8F-1171994D9EEF}")),
            (ClassLayout{ "ShaderDataMappings", 0, { "ColorMappings", "UintMappings", "FloatMappings", "Float2Mappings", "Float3Mappings",
                "Float4Mappings", "Matrix3x3Mappings", "Matrix4x4Mappings" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{7DBD1EFA-CA1B-4950-B9CB-C36426C30535}")), (ClassLayout{ "ShaderDataMappingMatrix4x4", 0, { "Name", "Value" } }));

        ShaderDataMappings mappings;
        // The text names one of the eight lists, and the lists checked below stay empty. The value
        // 0.25 has an exact binary form, so comparing it for equality is sound.
        ASSERT_TRUE(LoadJson(R"({"FloatMappings": [{"Name": "Roughness", "Value": 0.25}]})", mappings));
        ASSERT_EQ(mappings.m_floatMappings.size(), 1u);
        EXPECT_EQ(mappings.m_floatMappings[0].m_name, VQ::Name("Roughness"));
        EXPECT_EQ(mappings.m_floatMappings[0].m_value, 0.25f);
        EXPECT_TRUE(mappings.m_colorMappings.empty() && mappings.m_uintMappings.empty() && mappings.m_matrix4x4Mappings.empty());

        // Adds two more kinds to the list that was loaded, so the round trip carries three filled
        // lists next to empty ones.
        mappings.m_float3Mappings.push_back({ VQ::Name("Offset"), VQ::Vector3(1.0f, 2.0f, 3.0f) });
        mappings.m_uintMappings.push_back({ VQ::Name("Mode"), 7 });
        for (const ShaderDataMappings& loaded : RoundTrips(mappings))
        {
            ASSERT_EQ(loaded.m_float3Mappings.size(), 1u);
            EXPECT_EQ(loaded.m_float3Mappings[0].m_value, VQ::Vector3(1.0f, 2.0f, 3.0f));
            EXPECT_EQ(loaded.m_uintMappings[0].m_value, 7u);
            EXPECT_EQ(loaded.m_floatMappings[0].m_name, VQ::Name("Roughness"));
        }
    }
} // namespace ShaderProductRecordsTests
