/*
 * Saves shader option layouts, variant ids and bake hints to object streams, reads them back and
 * checks what the loaded objects answer. The fixture registers the classes in a serialize context
 * of its own, and both Save and Load go through that context. The tests move from the stored form
 * outwards: field names and versions first, then round trips, then streams that are cut or
 * altered. Objects are loaded in place, so a layout is created empty before Load fills it.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupHints.h>

#include <Tests/Common/StoredPositions.h>
#include <Tests/RPI/ShaderOptionTestFixture.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    class ShaderOptionStreamTest : public RpiTest::ShaderOptionTest
    {
    protected:
        // ShaderOptionValue and ShaderOptionIndex are looked up by a test below although they are
        // not named here, so one of these calls has to register them as well.
        ShaderOptionStreamTest()
        {
            VQ::Name::Reflect(&m_serialize);
            ShaderVariantId::Reflect(&m_serialize);
            ShaderOptionGroupLayout::Reflect(&m_serialize);
            ShaderOptionGroupHints::Reflect(&m_serialize);
        }

        // The type id comes from the static type T, so Load has to be called with the same T. A
        // failed save is recorded but does not stop the test, and whatever bytes were written are
        // returned.
        template<class T>
        std::string Save(const T& object, VQ::DataStream::StreamType type)
        {
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &object, VQ::VqTypeInfo<T>::Uuid(), &m_serialize));
            return std::string(bytes.begin(), bytes.end());
        }

        // Reads from the memory of the string, which may be a temporary returned by Save because
        // it lives until the whole expression ends. The result is handed back unchecked, since
        // some tests expect a refusal.
        template<class T>
        bool Load(const std::string& stream, T& target)
        {
            VQ::IO::MemoryStream in(stream.data(), stream.size());
            return VQ::Utils::LoadObjectFromStreamInPlace(in, &m_serialize, VQ::VqTypeInfo<T>::Uuid(), &target);
        }

        // Gives the stored names in the order in which the class data lists them. If the class is
        // not found, version keeps the caller's value and the list is empty. The failure is
        // recorded with ADD_FAILURE because the ASSERT macros cannot be used in a function that
        // returns a value.
        std::vector<std::string> Fields(const VQ::Uuid& typeId, unsigned int& version) const
        {
            std::vector<std::string> fields;
            const VQ::Serialize::ClassData* classData = m_serialize.FindClassData(typeId);
            if (!classData)
            {
                ADD_FAILURE() << "not reflected";
                return fields;
            }
            version = classData->m_version;
            for (const VQ::Serialize::ClassElement& element : classData->m_elements)
            {
                fields.emplace_back(element.m_name);
            }
            return fields;
        }

        VQ::SerializeContext m_serialize;
    };

    TEST_F(ShaderOptionStreamTest, StoredClassesKeepTheirFieldsAndVersions)
    {
        struct Case
        {
            VQ::Uuid m_typeId;
            unsigned int m_version;
            std::vector<std::string> m_fields;
        };
        // Whole vectors are compared, so a field that moves fails just as one that is renamed. The
        // names are those of the stored form and can differ from the C++ members: ShaderVariantId
        // stores Key and Mask, while its members are m_key and m_mask.
        const Case cases[] = {
            { VQ::VqTypeInfo<ShaderOptionDescriptor>::Uuid(), 6,
                { "m_name", "m_type", "m_defaultValue", "m_minValue", "m_maxValue", "m_bitOffset", "m_bitCount", "m_order", "m_costEstimate",
                    "m_bitMask", "m_bitMaskNot", "m_hash", "m_nameReflectionForValues", "m_specializationId" } },
            { VQ::VqTypeInfo<ShaderOptionGroupLayout>::Uuid(), 3,
                { "m_bitMask", "m_options", "m_nameReflectionForOptions", "m_hash", "m_isFullySpecialized", "m_useSpecializationConstants" } },
            { VQ::VqTypeInfo<ShaderVariantId>::Uuid(), 0, { "Key", "Mask" } },
            { VQ::VqTypeInfo<ShaderOptionGroupHints>::Uuid(), 4, { "BakePrecedingVariants", "BakeEmptyAsDefault" } },
            { VQ::VqTypeInfo<ShaderOptionValue>::Uuid(), 1, { "m_index" } },
            { VQ::VqTypeInfo<ShaderOptionIndex>::Uuid(), 1, { "m_index" } },
        };
        for (const Case& c : cases)
        {
            // No case expects 99, so a lookup that leaves version unset fails the second check
            // too.
            unsigned int version = 99;
            EXPECT_EQ(Fields(c.m_typeId, version), c.m_fields);
            EXPECT_EQ(version, c.m_version);
        }
        // The cases above look classes up by whatever id they have now, so a changed id would pass
        // them. Comparing with a literal pins the id of the layout itself.
        EXPECT_EQ(VQ::VqTypeInfo<ShaderOptionGroupLayout>::Uuid(), VQ::Uuid::CreateString("{32E269DE-12A2-4B65-B4F8-BAE93DD39D7E}"));
    }

    TEST_F(ShaderOptionStreamTest, ALoadedLayoutIsFinalizedAndAnswersLookups)
    {
        // The options take bits 0-1, 2-3 and 4: three enum values need two bits, the four numbers
        // 10 to 13 need two, and the bool needs one.
        const auto layout = Layout({ Enum("mode", 0, 0, { "A", "B", "C" }), Range("level", 2, 1, 10, 13), Bool("flag", 4, 2, 0) });
        for (VQ::DataStream::StreamType type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary })
        {
            auto loaded = ShaderOptionGroupLayout::Create();
            ASSERT_TRUE(Load(Save(*layout, type), *loaded)) << type;
            EXPECT_TRUE(loaded->IsFinalized());
            EXPECT_EQ(loaded->GetHash(), layout->GetHash());
            EXPECT_EQ(loaded->GetBitMask(), layout->GetBitMask());
            EXPECT_TRUE(loaded->UseSpecializationConstants());
            ASSERT_EQ(loaded->GetShaderOptionCount(), 3u);
            EXPECT_EQ(loaded->FindValue(VQ::Name("mode"), VQ::Name("C")).GetIndex(), 2u);
            EXPECT_EQ(loaded->GetShaderOptions()[1].GetMinValue().GetIndex(), 10u);
            EXPECT_EQ(loaded->GetShaderOptions()[2].GetSpecializationId(), 0);

            ShaderOptionGroup group(ShaderOptionGroup::LayoutPtr(loaded.get()));
            // A range is stored as its distance from the minimum: 12 - 10 = 2, moved up to bit 2,
            // gives the key 8. Going through a group shows that the loaded layout can encode
            // values as well as list them.
            EXPECT_TRUE(group.SetValue(VQ::Name("level"), VQ::Name("12")));
            EXPECT_EQ(group.GetShaderVariantKey(), MakeShaderVariantKey(2u << 2));
        }

        // Bit 127 is set in both the key and the mask, so losing the highest word would show as
        // clearly as losing the lowest.
        ShaderVariantId id(MakeShaderVariantKey(5, 0, 0, 0x80000000u), MakeShaderVariantKey(7, 0, 0, 0x80000000u));
        ShaderVariantId loadedId;
        ASSERT_TRUE(Load(Save(id, VQ::DataStream::StreamBinary), loadedId));
        EXPECT_EQ(loadedId.m_key, id.m_key);
        EXPECT_EQ(loadedId.m_mask, id.m_mask);

        ShaderOptionGroupHints hints;
        // One flag is set and the other left at its default, so a swap of the two stored fields
        // would be noticed.
        hints.m_bakeEmptyAsDefault = true;
        ShaderOptionGroupHints loadedHints;
        ASSERT_TRUE(Load(Save(hints, VQ::DataStream::StreamXml), loadedHints));
        EXPECT_FALSE(loadedHints.m_bakePrecedingVariants);
        EXPECT_TRUE(loadedHints.m_bakeEmptyAsDefault);
    }

    TEST_F(ShaderOptionStreamTest, DamagedStreamsAreRefused)
    {
        const auto layout = Layout({ Enum("mode", 0, 0, { "A", "B", "C" }) });
        const std::string xml = Save(*layout, VQ::DataStream::StreamXml);
        const std::string binary = Save(*layout, VQ::DataStream::StreamBinary);
        std::string badBits = xml;
        // One option with three values gives a mask that ends in binary 11. The search takes the
        // first hit, and m_bitMask is listed ahead of m_options, whose descriptors carry masks
        // too, so the hit is in the mask of the group. Without a hit, replace would throw, hence
        // the ASSERT.
        const std::size_t bits = badBits.find("0000000000000011");
        ASSERT_NE(bits, std::string::npos);
        badBits.replace(bits, 2, "2x");
        // The last input passes its length because it begins with a zero byte, where a conversion
        // from a plain literal would stop.
        const std::string inputs[] = { "", "<ObjectStream", xml.substr(0, xml.size() / 2), binary.substr(0, binary.size() / 2),
            std::string("\x00\x01\x02\x03", 4) };
        for (const std::string& input : inputs)
        {
            auto loaded = ShaderOptionGroupLayout::Create();
            EXPECT_FALSE(Load(input, *loaded)) << input.size();
        }

        // A mask that is not binary text is reported and not taken.
        m_trace.Clear();
        auto loaded = ShaderOptionGroupLayout::Create();
        // The return value is left alone: what is fixed here is the single report and the empty
        // mask, not whether the load as a whole succeeds.
        Load(badBits, *loaded);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_NE(m_trace.Errors()[0].find("Serializer failed for VQStd::bitset<128> 'm_bitMask'"), std::string::npos);
        EXPECT_TRUE(loaded->GetBitMask().none());
    }

    TEST_F(ShaderOptionStreamTest, AStoredLayoutFindsOnlyTheOptionsItHolds)
    {
        // A stored layout is outside input: its name map may give a position past its options, or at another option.
        const auto layout = Layout({ Enum("mode", 0, 0, { "A", "B", "C" }), Range("level", 2, 1, 10, 13), Bool("flag", 4, 2, 0) });
        const std::string xml = Save(*layout, VQ::DataStream::StreamXml);
        struct Case
        {
            uint32_t m_position;
            const char* m_name;
            bool m_found;
        };
        // In the intact layout mode is at 0, level at 1 and flag at 2. Each case writes one
        // position into all entries of the map, so a name is found just when that position is its
        // own: 1 finds level but not mode, while 3 and 4000000000 lie past the end.
        for (const Case& c : { Case{ 3, "flag", false }, Case{ 4000000000u, "mode", false }, Case{ 1, "mode", false },
                 Case{ 0, "flag", false }, Case{ 1, "level", true }, Case{ 2, "level", false }, Case{ 2, "flag", true } })
        {
            // Every position the map stores, set to the case's.
            static const std::regex s_index(R"((field="m_index"[^>]*value=")\d+)");
            // The first group of the pattern keeps the text up to the digits, and [^>]* holds the
            // match inside one tag, so just the number is exchanged. An empty result would mean
            // that nothing usable was produced, and the case would test nothing.
            const std::string damaged = VqTest::WithPositions(xml, "m_nameReflectionForOptions", "m_hash", s_index, c.m_position);
            ASSERT_FALSE(damaged.empty()) << xml;

            auto loaded = ShaderOptionGroupLayout::Create();
            // A wrong position does not make the load fail, and the layout still counts as
            // finalized. The mismatch therefore has to be caught at lookup.
            ASSERT_TRUE(Load(damaged, *loaded));
            ASSERT_TRUE(loaded->IsFinalized());
            const ShaderOptionIndex index = loaded->FindShaderOptionIndex(VQ::Name(c.m_name));
            const std::string at = c.m_name + std::string(" at ") + std::to_string(c.m_position);
            if (!c.m_found)
            {
                EXPECT_TRUE(index.IsNull()) << at << " found at " << index.GetIndex();
                // A name the layout does not hold at its position sets nothing, as an unknown name.
                ShaderOptionGroup group(ShaderOptionGroup::LayoutPtr(loaded.get()));
                m_trace.Clear();
                // The value is one the option could really take, 11 within 10 to 13 for level and
                // 1 for the others, so the refusal comes from the name and not from the range.
                EXPECT_FALSE(group.SetValue(VQ::Name(c.m_name), ShaderOptionValue(c.m_name == std::string("level") ? 11 : 1))) << at;
                EXPECT_TRUE(group.GetShaderVariantKey().none()) << at;
                EXPECT_TRUE(m_trace.Asserts().empty()) << at;
                continue;
            }
            ASSERT_FALSE(index.IsNull()) << at;
            EXPECT_EQ(index.GetIndex(), c.m_position) << at;
            EXPECT_EQ(loaded->GetShaderOption(index).GetName(), VQ::Name(c.m_name)) << at;
        }
    }
} // namespace
