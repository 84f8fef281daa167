/*
 * Checks the hashes and the stored form of the shader input and output contracts. Small builders
 * turn literal lists into contracts, which the first test hashes and compares. The second test
 * reflects the types into a serialize context of its own, compares the registered versions and
 * field names with fixed values, and then saves an input contract and loads it back.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderInputContract.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOutputContract.h>

#include <Tests/RPI/ShaderOptionTestFixture.h>

#include <Lumora/RHI.Reflect/HandleReflect.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <string>

namespace
{
    using namespace VQ::RPI;
    using Channel = ShaderInputContract::StreamChannelInfo;

    // The defaults suit tests that care only about the semantic and the component count, since the
    // other two fields do not affect the hash.
    Channel MakeChannel(const char* semantic, uint32_t index, uint32_t components, bool optional = false, uint32_t indicator = 0xFFFFFFFF)
    {
        Channel channel;
        channel.m_semantic = VQ::RHI::ShaderSemantic(VQ::Name(semantic), index);
        channel.m_componentCount = components;
        channel.m_isOptional = optional;
        channel.m_streamBoundIndicatorIndex = ShaderOptionIndex(indicator);
        return channel;
    }

    ShaderInputContract Input(std::initializer_list<Channel> channels)
    {
        ShaderInputContract contract;
        contract.m_streamChannels.assign(channels.begin(), channels.end());
        return contract;
    }

    ShaderOutputContract Output(std::initializer_list<uint32_t> counts)
    {
        ShaderOutputContract contract;
        // Each count becomes one attachment in list order, so { 4, 2 } gives two attachments, the
        // first with four components and the second with two.
        for (uint32_t count : counts)
        {
            contract.m_requiredColorAttachments.push_back({ count });
        }
        return contract;
    }

    using ShaderContractTest = RpiTest::ShaderOptionTest;

    TEST_F(ShaderContractTest, HashesFollowSemanticsAndCountsInOrder)
    {
        // Empty contracts hash to 0, which is why the filled ones below are also checked to be
        // non-zero.
        EXPECT_EQ(ShaderInputContract().GetHash(), 0u);
        EXPECT_EQ(ShaderOutputContract().GetHash(), 0u);
        EXPECT_FALSE(Channel().m_streamBoundIndicatorIndex.IsValid());

        const ShaderInputContract base = Input({ MakeChannel("POSITION", 0, 3), MakeChannel("UV", 1, 2) });
        EXPECT_NE(base.GetHash(), 0u);
        // The optional flags and indicator indices differ here, yet the hash is the same. Equal
        // hashes therefore do not mean that two contracts agree in every field.
        EXPECT_EQ(base.GetHash(), Input({ MakeChannel("POSITION", 0, 3, true, 4), MakeChannel("UV", 1, 2, false, 1) }).GetHash());
        // Each row changes one thing in base: the order of the channels, a component count, a
        // semantic index (UV from 1 to 0), or the number of channels.
        const ShaderInputContract different[] = {
            Input({ MakeChannel("UV", 1, 2), MakeChannel("POSITION", 0, 3) }),
            Input({ MakeChannel("POSITION", 0, 4), MakeChannel("UV", 1, 2) }),
            Input({ MakeChannel("POSITION", 0, 3), MakeChannel("UV", 0, 2) }),
            Input({ MakeChannel("POSITION", 0, 3) }),
        };
        for (const ShaderInputContract& contract : different)
        {
            EXPECT_NE(contract.GetHash(), base.GetHash());
        }

        EXPECT_EQ(Output({ 4, 2 }).GetHash(), Output({ 4, 2 }).GetHash());
        EXPECT_NE(Output({ 4, 2 }).GetHash(), Output({ 2, 4 }).GetHash());
        EXPECT_NE(Output({ 4 }).GetHash(), 0u);
    }

    TEST_F(ShaderContractTest, ContractsKeepTheirStoredFormAcrossASaveAndALoad)
    {
        VQ::SerializeContext context;
        // The contracts hold names, semantics and option indices as fields, so those types are
        // reflected into the same context.
        VQ::Name::Reflect(&context);
        VQ::RHI::ShaderSemantic::Reflect(&context);
        ShaderOptionIndex::Reflect(&context);
        ShaderInputContract::Reflect(&context);
        ShaderOutputContract::Reflect(&context);
        struct Case
        {
            const char* m_type;
            unsigned int m_version;
            std::vector<std::string> m_fields;
        };
        // Stored data is matched by these type ids and field names, so they are written out as
        // literals: a change to a reflected type then fails here instead of going unnoticed.
        const Case cases[] = {
            { "{7C86110E-2455-45D0-8362-C31CAF6FEE9B}", 1, { "streamChannels" } },
            { "{94E66FF9-CF6D-414B-B257-BF2D39CE9220}", 1, { "semantic", "componentCount", "isOptional", "streamBoundIndicatorIndex" } },
            { "{CE2A07A4-9911-4F98-AA1E-3391D80E6526}", 0, { "m_requiredColorAttachments" } },
            { "{BDFDB9E7-1DF2-441D-BCC5-23E806F845DF}", 0, { "m_componentCount" } },
        };
        for (const Case& c : cases)
        {
            const VQ::Serialize::ClassData* data = context.FindClassData(VQ::Uuid::CreateString(c.m_type));
            ASSERT_NE(data, nullptr) << c.m_type;
            std::vector<std::string> fields;
            for (const VQ::Serialize::ClassElement& element : data->m_elements)
            {
                fields.emplace_back(element.m_name);
            }
            // Whole vectors are compared, so the order in which the fields were registered counts
            // as well as their names.
            EXPECT_EQ(fields, c.m_fields);
            EXPECT_EQ(data->m_version, c.m_version);
        }

        // The second channel sets the optional flag and the indicator index to values other than
        // the defaults. After loading they are compared one by one, because equal hashes would not
        // reveal their loss.
        const ShaderInputContract input = Input({ MakeChannel("POSITION", 0, 3), MakeChannel("COLOR", 2, 4, true, 5) });
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &input, VQ::VqTypeInfo<ShaderInputContract>::Uuid(), &context));
        ShaderInputContract loaded;
        VQ::IO::MemoryStream in(bytes.data(), bytes.size());
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<ShaderInputContract>::Uuid(), &loaded));
        ASSERT_EQ(loaded.m_streamChannels.size(), 2u);
        EXPECT_EQ(loaded.m_streamChannels[1].m_semantic, input.m_streamChannels[1].m_semantic);
        EXPECT_TRUE(loaded.m_streamChannels[1].m_isOptional);
        EXPECT_EQ(loaded.m_streamChannels[1].m_streamBoundIndicatorIndex.GetIndex(), 5u);
        EXPECT_EQ(loaded.GetHash(), input.GetHash());
    }
} // namespace
