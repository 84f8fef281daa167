/*
 * Checks the layout that places material parameters in a structured buffer. Members are added from
 * C++ types, from property connections or from functors, and each one gets the next offset;
 * padding goes in when a member follows a matrix and when FinalizeLayout rounds the size up to 16
 * bytes. The finished layout can be connected to the inputs of an SRG, written out as a shader
 * structure, and stored. Most tests build a small layout, compare its members with their expected
 * offsets, and then look at the recorded trace, where mismatches and refusals are reported.
 */
#include <Lumora/RPI.Reflect/Material/MaterialShaderParameterLayout.h>

#include <Lumora/RHI/ReflectSystemComponent.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/StoredPositions.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using Layout = MaterialShaderParameterLayout;
    using DataType = MaterialPropertyDataType;

    class MaterialShaderParameterLayoutTest : public ::testing::Test
    {
    protected:
        // The parts of a descriptor that decide the structure, as plain strings, so that an
        // expected layout can be written as a list.
        struct Member
        {
            std::string m_name;
            std::string m_type;
            uint32_t m_offset;
        };
        static std::vector<Member> Members(const Layout& layout)
        {
            std::vector<Member> members;
            for (const MaterialShaderParameterDescriptor& descriptor : layout.GetDescriptors())
            {
                members.push_back({ descriptor.m_name.c_str(), descriptor.m_typeName.c_str(), descriptor.m_structuredBufferBinding.m_offset });
            }
            return members;
        }
        // The size check is fatal because the loop indexes both lists. A fatal check leaves only
        // this function, so the calling test goes on with its next line.
        static void ExpectMembers(const Layout& layout, const std::vector<Member>& expected)
        {
            const std::vector<Member> members = Members(layout);
            ASSERT_EQ(members.size(), expected.size());
            for (std::size_t i = 0; i < members.size(); ++i)
            {
                EXPECT_EQ(members[i].m_name, expected[i].m_name) << i;
                EXPECT_EQ(members[i].m_type, expected[i].m_type) << i;
                EXPECT_EQ(members[i].m_offset, expected[i].m_offset) << members[i].m_name;
            }
        }

        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(MaterialShaderParameterLayoutTest, MembersArePackedWithMatrixPads)
    {
        // The first two members end at 8 and the color follows there, without being moved to a
        // multiple of 16. The matrix takes 36 bytes, from 24 to 60. The float after it brings in a
        // pad of 16 bytes and starts at 76. The end is 80, a multiple of 16, so finalizing adds
        // nothing.
        Layout layout;
        layout.AddMaterialParameter<unsigned int>("m_materialType", true);
        layout.AddMaterialParameter<unsigned int>("m_materialInstance", true);
        layout.AddParameterFromPropertyConnection(VQ::Name("baseColor.color"), DataType::Color);
        // A size of 0 is accepted for a type that the layout knows; the offsets below show that 36
        // bytes were used.
        layout.AddParameterFromFunctor("m_uvMatrix", "float3x3", 0);
        layout.AddParameterFromPropertyConnection(VQ::Name("roughness.factor"), DataType::Float);
        layout.FinalizeLayout();
        ExpectMembers(layout, { { "m_materialType", "uint", 0 }, { "m_materialInstance", "uint", 4 }, { "baseColor.color", "float4", 8 },
                                  { "m_uvMatrix", "float3x3", 24 }, { "m_pad_matrix_0", "float4", 60 }, { "roughness.factor", "float", 76 } });
        EXPECT_EQ(layout.getStructuredBufferOffset(), 80u);
        // Pads can be found by name like other members, and this flag tells them apart.
        EXPECT_TRUE(layout.GetDescriptor(layout.GetParameterIndex("m_pad_matrix_0"))->m_isPseudoparam);
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(MaterialShaderParameterLayoutTest, FinalizePadsToSixteenBytes)
    {
        // Two matrices in a row get no pad between them: "b" starts at 36, right after "a".
        // Finalizing first adds the pad for the last matrix, up to 88, and then 8 bytes to reach
        // 96.
        Layout endsInMatrix;
        endsInMatrix.AddMaterialParameter<VQ::Matrix3x3>("a");
        endsInMatrix.AddMaterialParameter<VQ::Matrix3x3>("b");
        endsInMatrix.FinalizeLayout();
        ExpectMembers(endsInMatrix, { { "a", "float3x3", 0 }, { "b", "float3x3", 36 }, { "m_pad_matrix_0", "float4", 72 },
                                        { "m_finalPadding", "float2", 88 } });
        EXPECT_EQ(endsInMatrix.getStructuredBufferOffset(), 96u) << "a 16-byte matrix pad leaves the remainder as it was";

        // 36 plus the matrix pad is 52, which is 4 past a multiple of 16, so 12 bytes of float3
        // are added to reach 64.
        Layout one;
        one.AddMaterialParameter<VQ::Matrix3x3>("a");
        one.FinalizeLayout();
        ExpectMembers(one, { { "a", "float3x3", 0 }, { "m_pad_matrix_0", "float4", 36 }, { "m_finalPadding", "float3", 52 } });
        EXPECT_EQ(one.getStructuredBufferOffset(), 64u);

        // One float leaves 12 bytes to fill, two leave 8, three leave 4, and four already make 16.
        const struct
        {
            std::size_t m_floats;
            const char* m_padType; //!< null when nothing is added
        } cases[] = { { 1, "float3" }, { 2, "float2" }, { 3, "float" }, { 4, nullptr } };
        for (const auto& c : cases)
        {
            Layout layout;
            for (std::size_t i = 0; i < c.m_floats; ++i)
            {
                // The names must differ, since adding the same name again returns the first member
                // and adds none.
                layout.AddMaterialParameter<float>("f" + std::to_string(i));
            }
            layout.FinalizeLayout();
            EXPECT_EQ(layout.GetDescriptors().size(), c.m_floats + (c.m_padType ? 1 : 0));
            if (c.m_padType)
            {
                EXPECT_EQ(layout.GetDescriptors().back().m_typeName, c.m_padType);
            }
            EXPECT_EQ(layout.getStructuredBufferOffset() % 16, 0u);
        }
        // Size 0 is already a multiple of 16, so an empty layout gets no padding member.
        Layout empty;
        empty.FinalizeLayout();
        EXPECT_TRUE(empty.GetDescriptors().empty());
    }

    TEST_F(MaterialShaderParameterLayoutTest, RedefinitionsKeepTheFirstMember)
    {
        Layout layout;
        const Layout::Index first = layout.AddMaterialParameter<float>("x");
        // Adding a member again with the same type and count is allowed and returns the first
        // index without a report.
        EXPECT_EQ(layout.AddMaterialParameter<float>("x"), first);
        EXPECT_TRUE(m_trace.Reports().empty());

        // Count and type both differ, so there are two asserts, the count first. The member keeps
        // its first form, and the caller still gets its index.
        EXPECT_EQ(layout.AddMaterialParameter<int>("x", false, 2), first);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "MaterialParameterBuffer: Redefinition of Buffer entry x with element count (1 -> 2)",
                                         "MaterialParameterBuffer: Redefinition of Buffer entry x with new type: float -> int" }));
        m_trace.Clear();
        // Given a type name, the layout warns even if type and size agree, unlike the template
        // call above.
        EXPECT_EQ(layout.AddTypedMaterialParameter("x", "float", 4), first);
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "MaterialParameterBuffer: Parameter x with type float is defined more than once." }));
        EXPECT_EQ(layout.GetDescriptors().size(), 1u);

        m_trace.Clear();
        layout.AddParameterFromFunctor("flag", "bool", 4);
        EXPECT_EQ(layout.GetDescriptor(layout.GetParameterIndex("flag"))->m_typeName, "bool");
        // A functor's own type has no known size, so 0 brings an assert here, where it was fine
        // for "float3x3". The member is added all the same, with an element size of 0.
        layout.AddParameterFromFunctor("custom", "MyStruct", 0);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "CreateMaterialShaderParameterLayout: Type MyStruct of Material-Functor shader "
                                                                 "parameter custom is unknown and needs a valid size." }));
        EXPECT_EQ(layout.GetDescriptor(layout.GetParameterIndex("custom"))->m_structuredBufferBinding.m_elementSize, 0u);

        m_trace.Clear();
        // A property without a data type has no shader type to map to: the result is a null index
        // and one error.
        EXPECT_TRUE(layout.AddParameterFromPropertyConnection(VQ::Name("bad"), DataType::Invalid).IsNull());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialShaderParameterLayout: Material property 'bad': Properties of this "
                                                                "type cannot be mapped to a Shader Parameter input." }));
        // The null index holds the largest 32-bit number, so it cannot be taken for a position.
        EXPECT_EQ(layout.GetParameterIndex("absent").GetIndex(), 0xFFFFFFFFu);
        EXPECT_EQ(layout.GetDescriptor(Layout::Index(99)), nullptr);
    }

    // The matrix pad belongs to the member that follows the matrix: a member refused for its size adds none.
    TEST_F(MaterialShaderParameterLayoutTest, AMemberRefusedAfterAMatrixLeavesTheLayoutAsItWas)
    {
        Layout layout;
        layout.AddMaterialParameter<VQ::Matrix3x3>("m_rotation");
        // 4 bytes times 0x40000000 elements are exactly 2^32 bytes, more than a 32-bit offset can
        // address.
        EXPECT_TRUE(layout.AddTypedMaterialParameter("huge", "MyStruct", 4, false, 0x40000000u).IsNull());
        EXPECT_EQ(m_trace.Errors().size(), 1u);
        ExpectMembers(layout, { { "m_rotation", "float3x3", 0 } });
        // Only the 36 bytes of the matrix are used; a pad added before the refusal would have made
        // it 52.
        EXPECT_EQ(layout.getStructuredBufferOffset(), 36u);

        // The layout still remembers that a matrix came last, so the pad goes in now, from 36 to
        // 52.
        layout.AddMaterialParameter<float>("roughness");
        ExpectMembers(layout, { { "m_rotation", "float3x3", 0 }, { "m_pad_matrix_0", "float4", 36 }, { "roughness", "float", 52 } });
    }

    // Finding a member again after a matrix is no new member: the pad waits for the next member that is.
    TEST_F(MaterialShaderParameterLayoutTest, AMemberFoundAgainAfterAMatrixAddsNoPad)
    {
        Layout layout;
        const Layout::Index roughness = layout.AddMaterialParameter<float>("roughness");
        layout.AddMaterialParameter<VQ::Matrix3x3>("m_rotation");
        // The same member is found in three ways: by C++ type, by type name and by property
        // connection. None of them may place the pad.
        EXPECT_EQ(layout.AddMaterialParameter<float>("roughness"), roughness);
        EXPECT_EQ(layout.AddTypedMaterialParameter("roughness", "float", 4), roughness);
        EXPECT_EQ(layout.AddParameterFromPropertyConnection(VQ::Name("roughness"), DataType::Float), roughness);
        ExpectMembers(layout, { { "roughness", "float", 0 }, { "m_rotation", "float3x3", 4 } });

        // The second matrix follows the first directly at 40. The pad comes after it at 76, when
        // "metallic" is added.
        layout.AddMaterialParameter<VQ::Matrix3x3>("m_scale");
        layout.AddMaterialParameter<float>("metallic");
        ExpectMembers(layout, { { "roughness", "float", 0 }, { "m_rotation", "float3x3", 4 }, { "m_scale", "float3x3", 40 },
                                  { "m_pad_matrix_0", "float4", 76 }, { "metallic", "float", 92 } });
    }

    // The names of the layout's own pads are valid member names too (a connection or a functor parameter may be
    // called so); a pad found as that member instead of added left the structure without its padding.
    TEST_F(MaterialShaderParameterLayoutTest, AMemberNamedLikeAPadDoesNotStandInForThePad)
    {
        {
            // The member called "m_pad_matrix_0" fills 0 to 16 and the matrix 16 to 52. The pad
            // takes the next free number, "m_pad_matrix_1", and is still added, so roughness
            // starts at 68 and not at 52.
            Layout layout;
            layout.AddParameterFromPropertyConnection(VQ::Name("m_pad_matrix_0"), DataType::Vector4);
            layout.AddParameterFromFunctor("m_uvMatrix", "float3x3", 0);
            layout.AddParameterFromPropertyConnection(VQ::Name("roughness"), DataType::Float);
            ExpectMembers(layout, { { "m_pad_matrix_0", "float4", 0 }, { "m_uvMatrix", "float3x3", 16 }, { "m_pad_matrix_1", "float4", 52 },
                                      { "roughness", "float", 68 } });
            const MaterialShaderParameterDescriptor* pad = layout.GetDescriptor(layout.GetParameterIndex("m_pad_matrix_1"));
            EXPECT_TRUE(pad != nullptr && pad->m_isPseudoparam);
        }
        {
            // The member takes 8 bytes, so 8 more are needed to reach 16. Their name is already
            // used, and the pad gets "_1" at its end.
            Layout layout;
            layout.AddParameterFromPropertyConnection(VQ::Name("m_finalPadding"), DataType::Vector2);
            layout.FinalizeLayout();
            ExpectMembers(layout, { { "m_finalPadding", "float2", 0 }, { "m_finalPadding_1", "float2", 8 } });
            EXPECT_EQ(layout.getStructuredBufferOffset(), 16u);
        }
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(MaterialShaderParameterLayoutTest, MembersNeverOverlap)
    {
        // A functor's own type may have any size its source gives; the member after it starts at or past its
        // end, and a member that would end past what 32-bit offsets address is refused.
        const struct
        {
            std::size_t m_elementSize;
            std::size_t m_elementCount;
            bool m_added;
            uint32_t m_nextOffset; //!< where a float added afterwards starts
        } cases[] = {
            { 6, 1, true, 16 },
            { 5, 3, true, 24 },
            { 8, 1, true, 16 },
            { 0xFFFFFFF4u, 1, true, 0xFFFFFFFCu },
            { 0xFFFFFFF8u, 1, false, 8 },
            { 4, 0x40000000u, false, 8 },
            { std::size_t(0x100000004ull), 1, false, 8 },
            { 4, std::size_t(0x100000001ull), false, 8 },
        };
        // "custom" starts at 8. With 6 bytes it ends at 14 and the float moves up to 16; with 3
        // times 5 it ends at 23 and the float goes to 24. 0xFFFFFFF4 bytes end at 0xFFFFFFFC and
        // still fit, while 0xFFFFFFF8 bytes end at 2^32 and are refused. The last two rows would
        // shrink to 4 bytes if size or count were cut to 32 bits. After a refusal the float takes
        // the 8 that was free.
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_elementSize) + " x " + std::to_string(c.m_elementCount));
            // Each row counts its own errors, so those of the row before are dropped.
            m_trace.Clear();
            Layout layout;
            layout.AddMaterialParameter<unsigned int>("m_materialType", true);
            layout.AddMaterialParameter<unsigned int>("m_materialInstance", true);
            const Layout::Index custom = layout.AddTypedMaterialParameter("custom", "MyStruct", c.m_elementSize, false, c.m_elementCount);
            EXPECT_EQ(custom.IsValid(), c.m_added);
            EXPECT_EQ(m_trace.Errors().size(), c.m_added ? 0u : 1u);
            const Layout::Index next = layout.AddMaterialParameter<float>("next");
            // A float at 0xFFFFFFFC would end at 2^32, so in that row the float is refused as
            // well.
            if (c.m_nextOffset > 0xFFFFFFF8u)
            {
                // Even a float no longer fits after it.
                EXPECT_TRUE(next.IsNull());
                // The rest of the pass needs a valid index, and there is no room left for padding
                // either.
                continue;
            }
            ASSERT_TRUE(next.IsValid());
            EXPECT_EQ(layout.GetDescriptor(next)->m_structuredBufferBinding.m_offset, c.m_nextOffset);
            // Sizes that are no multiple of 4 must not keep the finished structure from ending on
            // 16 bytes.
            layout.FinalizeLayout();
            EXPECT_EQ(layout.getStructuredBufferOffset() % 16, 0u);
        }
    }

    TEST_F(MaterialShaderParameterLayoutTest, PropertyTypesMapToMembers)
    {
        // Bool takes 4 bytes here, not the size of a C++ bool. Enum becomes "int" although its
        // values are uint32_t. Image and SamplerState do not hold the resource but an index to
        // read it by, which the last column marks.
        const struct
        {
            DataType m_type;
            const char* m_typeName;
            uint32_t m_size;
            bool m_bindless;
        } cases[] = {
            { DataType::Bool, "bool", 4, false }, { DataType::Int, "int", 4, false }, { DataType::UInt, "uint", 4, false },
            { DataType::Enum, "int", 4, false }, { DataType::Vector2, "float2", 8, false }, { DataType::Vector3, "float3", 12, false },
            { DataType::Image, "int", 4, true }, { DataType::SamplerState, "uint", 4, true },
        };
        for (const auto& c : cases)
        {
            Layout layout;
            const MaterialShaderParameterDescriptor* descriptor =
                layout.GetDescriptor(layout.AddParameterFromPropertyConnection(VQ::Name("p"), c.m_type));
            ASSERT_NE(descriptor, nullptr) << ToString(c.m_type);
            EXPECT_EQ(descriptor->m_typeName, c.m_typeName);
            EXPECT_EQ(descriptor->m_structuredBufferBinding.m_elementSize, c.m_size);
            EXPECT_EQ(descriptor->m_isBindlessReadIndex, c.m_bindless);
            // The type that made a member must also be accepted by it, so both mappings have to
            // change together.
            EXPECT_TRUE(Layout::IsPropertyTypeCompatibleWithShaderParameter(*descriptor, c.m_type)) << ToString(c.m_type);
        }
        // Only the type name is set, and it is enough to decide. Int has the same size as float
        // and is still refused; Invalid is refused too.
        MaterialShaderParameterDescriptor floatMember;
        floatMember.m_typeName = "float";
        EXPECT_FALSE(Layout::IsPropertyTypeCompatibleWithShaderParameter(floatMember, DataType::Int));
        EXPECT_FALSE(Layout::IsPropertyTypeCompatibleWithShaderParameter(floatMember, DataType::Invalid));
    }

    TEST_F(MaterialShaderParameterLayoutTest, MembersConnectToTheMaterialSrg)
    {
        // The inputs are chosen for their names: "tint" exists plain and with the "m_params."
        // prefix, and "both" exists as a constant and as an image. Nothing is called "loose".
        auto srg = VQ::RHI::ShaderResourceGroupLayout::Create();
        srg->SetBindingSlot(2);
        srg->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_params.tint"), 0, 16, 0, 0));
        srg->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("tint"), 16, 16, 0, 0));
        srg->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("both"), 32, 4, 0, 0));
        srg->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
            VQ::Name("both"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 1, 0, 0));
        srg->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
            VQ::Name("albedo"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 1, 1, 0));
        // The layout is finalized before it is searched for inputs below; without that the rest of
        // the test has no basis, so a failure stops it.
        ASSERT_TRUE(srg->Finalize());

        Layout layout;
        layout.AddParameterFromPropertyConnection(VQ::Name("tint"), DataType::Color);
        layout.AddParameterFromPropertyConnection(VQ::Name("both"), DataType::Float);
        layout.AddParameterFromPropertyConnection(VQ::Name("albedo"), DataType::Image);
        layout.AddParameterFromPropertyConnection(VQ::Name("loose"), DataType::Float);
        // The count is of parameters that found an input: three of four, as "loose" has none.
        EXPECT_EQ(layout.ConnectParametersToSrg(srg.get()), 3u);

        const auto* tint = layout.GetDescriptor(layout.GetParameterIndex("tint"));
        // Must be fatal, because std::get throws when the variant holds another alternative.
        ASSERT_TRUE(std::holds_alternative<VQ::RHI::ShaderInputConstantIndex>(tint->m_srgInputIndex));
        EXPECT_EQ(std::get<VQ::RHI::ShaderInputConstantIndex>(tint->m_srgInputIndex),
            srg->FindShaderInputConstantIndex(VQ::Name("m_params.tint")))
            << "the m_params name is preferred";
        const auto* both = layout.GetDescriptor(layout.GetParameterIndex("both"));
        EXPECT_TRUE(std::holds_alternative<VQ::RHI::ShaderInputConstantIndex>(both->m_srgInputIndex)) << "a constant before an image";
        const auto* albedo = layout.GetDescriptor(layout.GetParameterIndex("albedo"));
        EXPECT_TRUE(std::holds_alternative<VQ::RHI::ShaderInputImageIndex>(albedo->m_srgInputIndex));
        const auto* loose = layout.GetDescriptor(layout.GetParameterIndex("loose"));
        // std::monostate marks a parameter that is not connected.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(loose->m_srgInputIndex));

        EXPECT_TRUE(Layout::IsPropertyTypeCompatibleWithSrg(*tint, DataType::Color));
        EXPECT_TRUE(Layout::IsPropertyTypeCompatibleWithSrg(*albedo, DataType::Image));
        // An image input takes no float, and the unconnected parameter below takes nothing, though
        // its own type is float.
        EXPECT_FALSE(Layout::IsPropertyTypeCompatibleWithSrg(*albedo, DataType::Float));
        EXPECT_FALSE(Layout::IsPropertyTypeCompatibleWithSrg(*loose, DataType::Float));
        EXPECT_FALSE(Layout::IsPropertyTypeCompatibleWithSrg(*tint, DataType::Invalid));
    }

    // Connecting again leaves the layout as one connection to the new SRG would: an input of the old SRG that the new
    // one lacks must not stay behind, where it would name another input of the new SRG or none at all.
    TEST_F(MaterialShaderParameterLayoutTest, ConnectingAgainKeepsNothingOfTheSrgBefore)
    {
        // Metallic is the second constant here and the only one in the second SRG. An index kept
        // from this connection would therefore be wrong for the other.
        auto first = VQ::RHI::ShaderResourceGroupLayout::Create();
        first->SetBindingSlot(2);
        first->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_params.roughness"), 0, 4, 0, 0));
        first->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_params.metallic"), 4, 4, 0, 0));
        first->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
            VQ::Name("albedo"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 1, 0, 0));
        ASSERT_TRUE(first->Finalize());
        auto second = VQ::RHI::ShaderResourceGroupLayout::Create();
        second->SetBindingSlot(2);
        second->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_params.metallic"), 0, 4, 0, 0));
        ASSERT_TRUE(second->Finalize());

        Layout layout;
        layout.AddParameterFromPropertyConnection(VQ::Name("roughness"), DataType::Float);
        layout.AddParameterFromPropertyConnection(VQ::Name("metallic"), DataType::Float);
        layout.AddParameterFromPropertyConnection(VQ::Name("albedo"), DataType::Image);
        EXPECT_EQ(layout.ConnectParametersToSrg(first.get()), 3u);
        // Roughness and albedo have no input in the second SRG, so only metallic counts.
        EXPECT_EQ(layout.ConnectParametersToSrg(second.get()), 1u);
        const auto* roughness = layout.GetDescriptor(layout.GetParameterIndex("roughness"));
        const auto* metallic = layout.GetDescriptor(layout.GetParameterIndex("metallic"));
        const auto* albedo = layout.GetDescriptor(layout.GetParameterIndex("albedo"));
        EXPECT_TRUE(std::holds_alternative<std::monostate>(roughness->m_srgInputIndex));
        EXPECT_TRUE(std::holds_alternative<std::monostate>(albedo->m_srgInputIndex));
        EXPECT_FALSE(Layout::IsPropertyTypeCompatibleWithSrg(*roughness, DataType::Float));
        EXPECT_FALSE(Layout::IsPropertyTypeCompatibleWithSrg(*albedo, DataType::Image));
        ASSERT_TRUE(std::holds_alternative<VQ::RHI::ShaderInputConstantIndex>(metallic->m_srgInputIndex));
        // The index is compared with the one that the second SRG gives for the name, which shows
        // that it was looked up again.
        EXPECT_EQ(std::get<VQ::RHI::ShaderInputConstantIndex>(metallic->m_srgInputIndex),
            second->FindShaderInputConstantIndex(VQ::Name("m_params.metallic")));

        // The pointer to metallic was taken before this call and is read after it, so connecting
        // has to change the descriptors in place.
        EXPECT_EQ(layout.ConnectParametersToSrg(nullptr), 0u);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(metallic->m_srgInputIndex)) << "no SRG connects nothing";
    }

    TEST_F(MaterialShaderParameterLayoutTest, NameIndicesResolveOnce)
    {
        Layout layout;
        layout.AddMaterialParameter<float>("m_layer1_factor");
        MaterialNameContext context;
        context.ExtendSrgInputContext("m_layer1_");
        MaterialShaderParameterNameIndex nameIndex(VQ::Name("factor"));
        // The context goes onto the name before the lookup: the layout holds "m_layer1_factor" and
        // would not find "factor".
        nameIndex.ContextualizeName(&context);
        EXPECT_EQ(nameIndex.m_name, VQ::Name("m_layer1_factor"));
        // Without a context the name stays as it is, so the prefix added before is neither removed
        // nor doubled.
        nameIndex.ContextualizeName(nullptr);
        EXPECT_EQ(nameIndex.m_name, VQ::Name("m_layer1_factor"));
        EXPECT_TRUE(nameIndex.ValidateOrFindIndex(&layout));
        EXPECT_EQ(nameIndex.m_index.GetIndex(), 0u);

        MaterialShaderParameterNameIndex preset(VQ::Name("nowhere"));
        // The layout has one member, so 5 is no position in it, and the name is unknown too. The
        // call still succeeds, so whoever sets an index beforehand has to make sure that it is
        // right.
        preset.m_index = Layout::Index(5);
        EXPECT_TRUE(preset.ValidateOrFindIndex(&layout)) << "a set index is not checked";
        MaterialShaderParameterNameIndex missing(VQ::Name("nowhere"));
        EXPECT_FALSE(missing.ValidateOrFindIndex(&layout));
    }

    TEST_F(MaterialShaderParameterLayoutTest, StructureTextAndStoredForm)
    {
        // FinalizeLayout is not called, so the text below ends without a final pad; the matrix pad
        // is there because roughness follows the matrix. Counts 0 and 1 are both written without
        // brackets and only 4 gives "weights[4]".
        Layout layout;
        layout.AddMaterialParameter<unsigned int>("m_materialType", true);
        layout.AddMaterialParameter<VQ::Matrix3x3>("m_uvMatrix");
        layout.AddMaterialParameter<float>("roughness", false, 1);
        layout.AddMaterialParameter<float>("weights", false, 4);
        layout.AddMaterialParameter<float>("none", false, 0);

        // The process id in the name keeps test processes that run at the same time from writing
        // to one file.
        const std::filesystem::path file = std::filesystem::temp_directory_path() / ("rpi_params_" + std::to_string(::getpid()) + ".vqsli");
        ASSERT_TRUE(layout.WriteMaterialParameterStructureVqsli(VQ::IO::Path(file.string().c_str())));
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        // The whole text is compared, with the types filled up to the longest, "float3x3", and
        // with the space after the closing brace.
        EXPECT_EQ(text.str(),
            "// This code was generated from the MaterialShaderParameterLayout. Do not modify.\n"
            "#pragma once\n"
            "\n"
            "struct MaterialParameters {\n"
            "    uint     m_materialType;\n"
            "    float3x3 m_uvMatrix;\n"
            "    float4   m_pad_matrix_0;\n"
            "    float    roughness;\n"
            "    float    weights[4];\n"
            "    float    none;\n"
            "}; \n"
            "\n");

        // A path below a regular file cannot be written.
        m_trace.Clear();
        const std::string blocked = file.string() + "/y.vqsli";
        // A failed write returns false and also asserts with the path.
        EXPECT_FALSE(layout.WriteMaterialParameterStructureVqsli(VQ::IO::Path(blocked.c_str())));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Error writing MaterialParameterStruct to file " + blocked }));
        // Removed only now, because the blocked path above needs the file to exist.
        std::filesystem::remove(file);

        VQ::SerializeContext context(true, false);
        // The layout stores names and binding descriptors of the RHI, so these types are reflected
        // into the context along with it.
        VQ::Name::Reflect(&context);
        VQ::RHI::ReflectSystemComponent::Reflect(&context);
        Layout::Reflect(&context);
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &layout, VQ::VqTypeInfo<Layout>::Uuid(), &context));
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        std::unique_ptr<Layout> loaded(VQ::Utils::LoadObjectFromStream<Layout>(stream, &context));
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->GetDescriptors().size(), layout.GetDescriptors().size());
        // Finding the name after loading shows that the name map was stored as well as the
        // descriptors.
        EXPECT_EQ(loaded->GetParameterIndex("weights"), layout.GetParameterIndex("weights"));
        EXPECT_EQ(loaded->GetDescriptor(loaded->GetParameterIndex("weights"))->m_structuredBufferBinding.m_elementCount, 4u);
        // The uint ends at 4 and the matrix at 40, where the pad begins.
        EXPECT_EQ(loaded->GetDescriptor(loaded->GetParameterIndex("m_pad_matrix_0"))->m_structuredBufferBinding.m_offset, 40u);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(MaterialShaderParameterLayoutTest, AStoredLayoutFindsOnlyTheParametersItHolds)
    {
        // A stored layout is outside input: its names may give a position past its members, or at another member.
        Layout layout;
        // The order gives roughness position 0 and metallic position 1, the two positions that the
        // rows below call right.
        layout.AddMaterialParameter<float>("roughness");
        layout.AddMaterialParameter<float>("metallic");
        VQ::SerializeContext context(true, false);
        VQ::Name::Reflect(&context);
        VQ::RHI::ReflectSystemComponent::Reflect(&context);
        Layout::Reflect(&context);
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &layout, VQ::VqTypeInfo<Layout>::Uuid(), &context));
        // Kept as it was saved; each row makes its own changed copy of it.
        const std::string xml(bytes.begin(), bytes.end());
        struct Case
        {
            uint32_t m_position;
            const char* m_name;
            bool m_found;
        };
        // Position 2 is one past the end, and 4000000000 is beyond what a signed 32-bit number
        // holds. Position 1 for roughness and 0 for metallic are in range but belong to the other
        // member, so a range check alone would accept them.
        for (const Case& c : { Case{ 2, "metallic", false }, Case{ 4000000000u, "roughness", false }, Case{ 1, "roughness", false },
                 Case{ 1, "metallic", true }, Case{ 0, "metallic", false }, Case{ 0, "roughness", true } })
        {
            // The group keeps everything up to the opening quote of the value, so that only the
            // digits after it are replaced. Being static, the expression is compiled once for all
            // rows.
            static const std::regex s_index(R"((field="m_index"[^>]*value=")\d+)");
            const std::string damaged = VqTest::WithPositions(xml, "field=\"m_names\"", "field=\"m_descriptors\"", s_index, c.m_position);
            // An empty text would mean that no position was replaced, and the row would test
            // nothing.
            ASSERT_FALSE(damaged.empty()) << xml;
            // The stream is given a pointer into the string, which is declared before it and so
            // lives longer.
            VQ::IO::MemoryStream in(damaged.data(), damaged.size());
            std::unique_ptr<Layout> loaded(VQ::Utils::LoadObjectFromStream<Layout>(in, &context));
            ASSERT_TRUE(loaded);
            const Layout::Index index = loaded->GetParameterIndex(c.m_name);
            const std::string at = c.m_name + std::string(" at ") + std::to_string(c.m_position);
            if (!c.m_found)
            {
                // Fetched for the message only, to show which member a wrongly accepted index
                // leads to; it may be null.
                const MaterialShaderParameterDescriptor* there = loaded->GetDescriptor(index);
                EXPECT_FALSE(index.IsValid()) << at << " found at " << index.GetIndex() << ", which holds '" << (there ? there->m_name.c_str() : "nothing") << "'";
                continue;
            }
            ASSERT_TRUE(index.IsValid()) << at;
            // The index has to be the stored position itself, and the descriptor there has to
            // carry the name asked for.
            EXPECT_EQ(index.GetIndex(), c.m_position) << at;
            EXPECT_EQ(loaded->GetDescriptor(index)->m_name, c.m_name) << at;
        }
        // Covers all six loads: entries that do not match are left out without an error being
        // reported.
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace
