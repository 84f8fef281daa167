/*
 * Checks the shader input descriptors as plain values and as stored records. The fixture registers
 * the descriptors with the serialize context before every test, since the layout, round-trip and
 * JSON checks read that registration. The value tests cover defaults, index handles, hashes and
 * the names used in messages, and need no storage. The last test compares the registered ids,
 * versions and field lists with literals, then sends descriptors through storage and expects the
 * same fields and hash back. A change to a stored id, field order or hash chain therefore shows up
 * here first.
 */
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include "ReflectedRecordTest.h"
#include "ShaderInputReflection.h"

#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    class ShaderInputDescriptorsTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        // GoogleTest builds a new fixture for every test, so the registration made here starts
        // afresh each time and no test depends on what another one registered.
        void SetUp() override
        {
            RhiTest::ReflectShaderInputs(&m_serialize);
        }
    };

    TEST_F(ShaderInputDescriptorsTest, DefaultsAndHandles)
    {
        const ShaderInputBufferDescriptor buffer;
        EXPECT_EQ(buffer.m_type, ShaderInputBufferType::Unknown);
        EXPECT_EQ(buffer.m_access, ShaderInputBufferAccess::Read);
        // One sum covers two unsigned fields: it is 0 when count and stride are both 0, so a new
        // default in either of them makes it fail.
        EXPECT_EQ(buffer.m_count + buffer.m_strideSize, 0u);
        // All bits set marks a register or space that has not been assigned. Zero could not serve
        // as that mark, because register 0 and space 0 are ordinary values that other tests here
        // pass in.
        EXPECT_EQ(buffer.m_registerId, 0xFFFFFFFFu);
        EXPECT_EQ(buffer.m_spaceId, 0xFFFFFFFFu);
        EXPECT_EQ(ShaderInputStaticSamplerDescriptor().m_samplerState, SamplerState());
        EXPECT_EQ(ShaderInputConstantDescriptor().m_spaceId, 0xFFFFFFFFu);

        // A default handle holds the all-ones index and reports itself invalid. Giving it 3 makes
        // it valid, so validity follows from the index value.
        ShaderInputImageIndex index;
        EXPECT_FALSE(index.IsValid());
        EXPECT_EQ(index.GetIndex(), 0xFFFFFFFFu);
        index = ShaderInputImageIndex(3);
        EXPECT_TRUE(index.IsValid());
        EXPECT_EQ(index.GetIndex(), 3u);
        // Handles for images and buffers wrap the same integer, yet they need separate type ids,
        // or the two could not be told apart in a context that looks classes up by id.
        EXPECT_NE(VQ::VqTypeInfo<ShaderInputImageIndex>::Uuid(), VQ::VqTypeInfo<ShaderInputBufferIndex>::Uuid());
        // The template's id followed by the combined ids of the index type and the namespace.
        const VQ::Uuid expected = VQ::Uuid::CreateString("{273A36DB-D62B-45EB-9E05-E097EE9743BB}") +
            (VQ::VqTypeInfo<uint32_t>::Uuid() + VQ::Uuid::CreateString("{913DBF3C-5556-4524-B928-174A42516D31}"));
        // The expected id is built by hand from its parts. The grouping matters: index type and
        // namespace are combined first, and the result is then added to the template's id. Stored
        // data refers to these ids, so a different order of combining would no longer match it.
        EXPECT_EQ(VQ::VqTypeInfo<ShaderInputImageIndex>::Uuid(), expected);
        EXPECT_STREQ(VQ::VqTypeInfo<Handle<>>::Name(), "Handle<unsigned int, DefaultNamespaceType>");
    }

    TEST_F(ShaderInputDescriptorsTest, HashesCoverTheirFieldsButNotTheSpace)
    {
        const VQ::Name name("Lights");
        const ShaderInputBufferDescriptor a(name, ShaderInputBufferAccess::Read, ShaderInputBufferType::Structured, 1, 16, 2, 0);
        ShaderInputBufferDescriptor b = a;
        // The copy differs in nothing but its space, 5 against 0, so equal hashes show that the
        // space stays out of the hash.
        b.m_spaceId = 5;
        EXPECT_EQ(a.GetHash(0), b.GetHash(0));
        // The argument of GetHash is a seed: the same descriptor gives another value when it is
        // chained after something else.
        EXPECT_NE(a.GetHash(0), a.GetHash(1));
        // Two copies with one changed field each. Comparing each with the original keeps a missed
        // access from hiding behind a hashed type, or the other way round.
        ShaderInputBufferDescriptor access = a;
        access.m_access = ShaderInputBufferAccess::ReadWrite;
        ShaderInputBufferDescriptor type = a;
        type.m_type = ShaderInputBufferType::Typed;
        EXPECT_NE(a.GetHash(0), access.GetHash(0));
        EXPECT_NE(a.GetHash(0), type.GetHash(0));

        // Access enters before type: the chain is name hash, access, type, count, stride, register.
        VQ::HashValue64 chained = 0;
        // After the name hash come 1 for Read, 2 for Structured, 1 for the count, 16 for the
        // stride and 2 for the register. The seventh constructor argument, the space, has no word
        // here.
        const uint32_t words[] = { name.GetHash(), 1, 2, 1, 16, 2 };
        for (uint32_t word : words)
        {
            // Each word is hashed as its four raw bytes with the previous result as seed, so the
            // outcome depends on the order of the words. Starting from 0 matches the GetHash(0)
            // call it is compared with.
            chained = VQ::TypeHash64(reinterpret_cast<const VQ::u8*>(&word), 4, chained);
        }
        EXPECT_EQ(a.GetHash(0), chained);

        const ShaderInputStaticSamplerDescriptor sampler(VQ::Name("Linear"), SamplerState::CreateAnisotropic(8, AddressMode::Clamp), 1, 0);
        ShaderInputStaticSamplerDescriptor otherSampler = sampler;
        // Lowering the anisotropy from 8 to 4 changes nothing but the nested sampler state, which
        // shows that the state takes part in the sampler's hash.
        otherSampler.m_samplerState.m_anisotropyMax = 4;
        EXPECT_NE(sampler.GetHash(0), otherSampler.GetHash(0));
        otherSampler = sampler;
        otherSampler.m_spaceId = 9;
        EXPECT_EQ(sampler.GetHash(0), otherSampler.GetHash(0));
        // The two constants share name, size and register and differ in byte offset, 0 against 16,
        // so the offset has to be part of the hash.
        EXPECT_NE(ShaderInputConstantDescriptor(name, 0, 16, 0, 0).GetHash(0), ShaderInputConstantDescriptor(name, 16, 16, 0, 0).GetHash(0));
    }

    TEST_F(ShaderInputDescriptorsTest, NamesForMessages)
    {
        // EXPECT_STREQ tells an empty string from a null pointer, so these checks also require a
        // printable result for a type that has no name to show.
        EXPECT_STREQ(GetShaderInputTypeName(ShaderInputBufferType::Constant), "");
        EXPECT_STREQ(GetShaderInputTypeName(ShaderInputBufferType::Unknown), "");
        EXPECT_STREQ(GetShaderInputTypeName(ShaderInputBufferType::AccelerationStructure), "AccelerationStructure");
        // Values outside the enum get the empty string as well: 9 for buffer types, 11 for image
        // types, 3 for buffer access and 2 for image access.
        EXPECT_STREQ(GetShaderInputTypeName(static_cast<ShaderInputBufferType>(9)), "");
        EXPECT_STREQ(GetShaderInputTypeName(ShaderInputImageType::Image2DMultisampleArray), "Image2DMultisampleArray");
        EXPECT_STREQ(GetShaderInputTypeName(ShaderInputImageType::SubpassInput), "SubpassInput");
        EXPECT_STREQ(GetShaderInputTypeName(static_cast<ShaderInputImageType>(11)), "");
        EXPECT_STREQ(GetShaderInputAccessName(ShaderInputBufferAccess::Constant), "BufferConstant");
        EXPECT_STREQ(GetShaderInputAccessName(static_cast<ShaderInputBufferAccess>(3)), "");
        EXPECT_STREQ(GetShaderInputAccessName(ShaderInputImageAccess::ReadWrite), "ImageReadWrite");
        EXPECT_STREQ(GetShaderInputAccessName(static_cast<ShaderInputImageAccess>(2)), "");
    }

    TEST_F(ShaderInputDescriptorsTest, StoredLayoutsAndRoundTrips)
    {
        struct Case
        {
            const char* m_id;
            ClassLayout m_layout;
        };
        // Each row pairs a literal type id with the class name, version and ordered field list
        // expected under it. The ids are written out instead of being taken from the types, so
        // changing an id in a descriptor makes the lookup miss its row.
        const Case cases[] = {
            { "{19D329BD-FCE7-43CC-A376-E2BD43EA5175}", { "ShaderInputBufferDescriptor", 5, { "m_name", "m_type", "m_access", "m_count",
                "m_strideSize", "m_registerId", "m_spaceId" } } },
            { "{913DBF3C-5556-4524-B928-174A42516D31}", { "ShaderInputImageDescriptor", 4, { "m_name", "m_type", "m_access", "m_count",
                "m_registerId", "m_spaceId" } } },
            { "{7B355E06-DABA-4F49-834E-DEA26691C8DF}", { "ShaderInputBufferUnboundedArrayDescriptor", 2, { "m_name", "m_type", "m_access",
                "m_strideSize", "m_registerId", "m_spaceId" } } },
            { "{943E4C4A-E5FE-4993-93D5-EFB67565284B}", { "ShaderInputImageUnboundedArrayDescriptor", 2, { "m_name", "m_type", "m_access",
                "m_registerId", "m_spaceId" } } },
            { "{F42E989D-002E-42B3-A396-062CB0DB6644}", { "ShaderInputSamplerDescriptor", 4, { "m_name", "m_count", "m_registerId", "m_spaceId" } } },
            { "{C8DC7D2D-CCA0-45AD-9430-52C06B69325C}", { "ShaderInputConstantDescriptor", 4, { "m_name", "m_constantByteOffset",
                "m_constantByteCount", "m_registerId", "m_spaceId" } } },
            { "{A4D3C5AC-1624-4F78-9543-0E37DC93F491}", { "ShaderInputStaticSamplerDescriptor", 2, { "m_name", "m_samplerState", "m_registerId",
                "m_spaceId" } } },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Layout(VQ::Uuid::CreateString(c.m_id)), c.m_layout);
        }
        // The enum is registered as a plain 32-bit unsigned integer, which is why the JSON further
        // down gives types and accesses as numbers.
        EXPECT_EQ(FieldTypeId(VQ::VqTypeInfo<ShaderInputImageDescriptor>::Uuid(), "m_type"), VQ::VqTypeInfo<uint32_t>::Uuid());
        EXPECT_EQ(Layout(VQ::VqTypeInfo<ShaderInputConstantIndex>::Uuid()).m_fields, std::vector<std::string>{ "m_index" });
        EXPECT_EQ(Layout(VQ::VqTypeInfo<ShaderInputConstantIndex>::Uuid()).m_version, 1u);

        // Every argument differs from the descriptor's default or from its neighbours, so a field
        // that is dropped or swapped while storing shows up in the comparisons.
        const ShaderInputImageDescriptor image(VQ::Name("Albedo"), ShaderInputImageAccess::ReadWrite, ShaderInputImageType::ImageCubeArray, 4, 7, 1);
        for (const ShaderInputImageDescriptor& loaded : RoundTrips(image))
        {
            EXPECT_EQ(loaded.m_name, image.m_name);
            EXPECT_EQ(loaded.m_type, ShaderInputImageType::ImageCubeArray);
            EXPECT_EQ(loaded.m_access, ShaderInputImageAccess::ReadWrite);
            EXPECT_EQ(loaded.m_count, 4u);
            EXPECT_EQ(loaded.m_spaceId, 1u);
            // The hash is computed from the loaded fields, and it covers the register, which has
            // no comparison of its own in this loop.
            EXPECT_EQ(loaded.GetHash(0), image.GetHash(0));
        }
        ShaderInputStaticSamplerDescriptor sampler;
        // The sampler state in this text names a single field. Loading still succeeds, so a
        // partial nested record is accepted, and the address mode is given by its name instead of
        // a number.
        EXPECT_TRUE(LoadJson(R"({"m_name": "Clamp", "m_samplerState": {"m_addressU": "Clamp"}, "m_registerId": 3, "m_spaceId": 0})", sampler));
        EXPECT_EQ(sampler.m_name, VQ::Name("Clamp"));
        EXPECT_EQ(sampler.m_samplerState.m_addressU, AddressMode::Clamp);
        EXPECT_EQ(sampler.m_registerId, 3u);
        ShaderInputBufferDescriptor buffer;
        // Type 2 is Structured and access 2 is ReadWrite. The register is left out of the text,
        // and the descriptor keeps its undefined default instead of becoming 0.
        EXPECT_TRUE(LoadJson(R"({"m_name": "Bones", "m_type": 2, "m_access": 2, "m_strideSize": 64})", buffer));
        EXPECT_EQ(buffer.m_type, ShaderInputBufferType::Structured);
        EXPECT_EQ(buffer.m_access, ShaderInputBufferAccess::ReadWrite);
        EXPECT_EQ(buffer.m_registerId, UndefinedRegisterSlot);

        VQ::BehaviorContext behavior;
        // The same Reflect function takes a behavior context too, and reflecting the buffer
        // descriptor also registers its index handle there. That is why the handle's class can be
        // looked up on the next line.
        ShaderInputBufferDescriptor::Reflect(&behavior);
        VQ::BehaviorClass* handle = behavior.FindClassByTypeId(VQ::VqTypeInfo<ShaderInputBufferIndex>::Uuid());
        ASSERT_NE(handle, nullptr);
        // The counts add up to 2 when both methods are registered once under these names.
        EXPECT_EQ(handle->m_methods.count("IsValid") + handle->m_methods.count("GetIndex"), 2u);
    }
} // namespace
