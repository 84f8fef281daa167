/*
 * Checks the variant that holds the value of a material property. It is converted from and to
 * VQStd::any, cast between alternatives, compared, and sent through an object stream. Type ids
 * tell which alternative a value holds, and most checks compare that as well as the content.
 * Converting from any also has to turn asset ids and references of other asset types into a typed
 * image reference, for which the asset catalog of the fixture is filled with one known id. An
 * input that has no matching alternative gives an empty value or comes back unchanged.
 */
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <Tests/RPI/ProductAssetFixture.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace RpiTest
{
    using VQ::VqTypeInfo;
    using Value = MaterialPropertyValue;

    // Adds nothing to Image: the tests only need separate objects to hold, count and compare.
    class TestImage : public Image
    {
    };

    class MaterialPropertyValueTest : public ProductAssetTest
    {
    protected:
        void SetUp() override
        {
            // The base fixture is set up first, because the reflection below needs the serialize
            // context to exist.
            ProductAssetTest::SetUp();
            MaterialPropertyValue::Reflect(Context());
            // Forgets reports of the set-up, so that the tests can expect an empty trace or
            // exactly one warning.
            m_trace.Clear();
        }
    };

    template<class T>
    VQ::Uuid Id()
    {
        return VqTypeInfo<T>::Uuid();
    }

    TEST_F(MaterialPropertyValueTest, EmptyValueAndAnyRoundTrips)
    {
        // An empty value is not without a type: it holds std::monostate and reports the id of that
        // type.
        EXPECT_EQ(Value().GetTypeId(), Id<std::monostate>());
        EXPECT_FALSE(Value().IsValid());
        EXPECT_FALSE(Value::ToAny(Value()).has_value());
        EXPECT_FALSE(Value::FromAny(VQStd::any()).IsValid());

        const VQ::Data::Instance<Image> image(new TestImage());
        const Value values[] = { Value(true), Value(int32_t(-3)), Value(uint32_t(7)), Value(1.5f), Value(VQ::Vector2(1, 2)),
            Value(VQ::Vector3(1, 2, 3)), Value(VQ::Vector4(1, 2, 3, 4)), Value(VQ::Color(0.1f, 0.2f, 0.3f, 0.4f)),
            Value(image), Value(VQStd::string("text")), Value(VQ::RHI::SamplerState::CreateAnisotropic(4, VQ::RHI::AddressMode::Clamp)) };
        for (const Value& value : values)
        {
            const Value back = Value::FromAny(Value::ToAny(value));
            EXPECT_EQ(back, value) << value.GetTypeId().ToString<VQStd::string>().c_str();
            // Equal content is not enough: an int32_t that came back as uint32_t would be another
            // alternative.
            EXPECT_EQ(back.GetTypeId(), value.GetTypeId());
        }
        // Each pass of the loop destroys its any and its copy. One local and one list entry make
        // 2, so a count of 3 or more would mean that a conversion kept a reference.
        EXPECT_EQ(image->GetUseCount(), 2) << "the local and the value in the list: the round trips keep no reference";
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(MaterialPropertyValueTest, FromAnyNarrowsDoublesAndRefusesOtherTypes)
    {
        // 0.1 is a double, which is no alternative of its own and is stored as float. The result
        // equals 0.1f, the same number rounded to float.
        const Value narrowed = Value::FromAny(VQStd::any(0.1));
        ASSERT_TRUE(narrowed.Is<float>());
        EXPECT_EQ(narrowed.GetValue<float>(), 0.1f);

        // A type without an alternative gives an empty value and one warning, not an assert or an
        // error.
        const Value refused = Value::FromAny(VQStd::any(VQStd::vector<int>{ 1 }));
        EXPECT_FALSE(refused.IsValid());
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        // Only the start of the text is compared, since the type id follows it.
        EXPECT_EQ(m_trace.Warnings()[0].rfind("MaterialPropertyValue: Cannot convert any to variant. Type in any is: {", 0), 0u)
            << m_trace.Warnings()[0];
    }

    TEST_F(MaterialPropertyValueTest, FromAnyTypesImageReferences)
    {
        const AssetId known(VQ::Uuid::CreateRandom(), 1000);
        m_catalog->Add(known, (m_folder / "wood.streamingimage").string(), Id<AttachmentImageAsset>());
        // Left out of the catalog on purpose; its references have to do without a type and path
        // from there.
        const AssetId unknown(VQ::Uuid::CreateRandom(), 1000);

        // A bare id carries no asset type. The catalog supplies it, along with the hint, which is
        // the path relative to the asset folder and not the full path registered above.
        const Value fromKnownId = Value::FromAny(VQStd::any(known));
        ASSERT_TRUE(fromKnownId.Is<Asset<ImageAsset>>());
        EXPECT_EQ(fromKnownId.GetValue<Asset<ImageAsset>>().GetId(), known);
        EXPECT_EQ(fromKnownId.GetValue<Asset<ImageAsset>>().GetType(), Id<AttachmentImageAsset>());
        EXPECT_EQ(fromKnownId.GetValue<Asset<ImageAsset>>().GetHint(), "wood.streamingimage");
        EXPECT_EQ(fromKnownId.GetValue<Asset<ImageAsset>>().GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::QueueLoad);

        // Without a catalog entry the type falls back to StreamingImageAsset and the hint stays
        // empty.
        const Value fromUnknownId = Value::FromAny(VQStd::any(unknown));
        EXPECT_EQ(fromUnknownId.GetValue<Asset<ImageAsset>>().GetType(), Id<StreamingImageAsset>());
        EXPECT_EQ(fromUnknownId.GetValue<Asset<ImageAsset>>().GetHint(), "");

        // The catalog has nothing for this id, so the reference keeps the type and the hint it
        // came with.
        const Asset<AttachmentImageAsset> attachment(unknown, Id<AttachmentImageAsset>(), "target");
        const Value fromAttachment = Value::FromAny(VQStd::any(attachment));
        EXPECT_EQ(fromAttachment.GetValue<Asset<ImageAsset>>().GetType(), Id<AttachmentImageAsset>());
        EXPECT_EQ(fromAttachment.GetValue<Asset<ImageAsset>>().GetHint(), "target");

        // This reference names a type and a hint that differ from the catalog's entry for the same
        // id; both are replaced.
        const Asset<AssetData> generic(known, Id<StreamingImageAsset>(), "other");
        const Value fromGeneric = Value::FromAny(VQStd::any(generic));
        EXPECT_EQ(fromGeneric.GetValue<Asset<ImageAsset>>().GetType(), Id<AttachmentImageAsset>()) << "the catalog's type wins";
        EXPECT_EQ(fromGeneric.GetValue<Asset<ImageAsset>>().GetHint(), "wood.streamingimage");
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(MaterialPropertyValueTest, CastFollowsTheConversionTable)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // An expected value equal to the source means that there is no conversion. Numbers are
        // truncated toward zero, so -2.9 gives -2, and integers wrap, so -1 gives 4294967295. NaN
        // becomes true because it differs from zero. Vector2 to Vector3 fills z with 0 and Vector3
        // to Color sets alpha to 1, but Vector2 to Color is left as it is. Vector4 can be cut to
        // Vector2 while Color cannot.
        const struct
        {
            Value m_source;
            VQ::Uuid m_target;
            Value m_expected;
        } cases[] = {
            { Value(-0.0f), Id<bool>(), Value(false) },
            { Value(nan), Id<bool>(), Value(true) },
            { Value(uint32_t(2)), Id<bool>(), Value(true) },
            { Value(true), Id<int32_t>(), Value(int32_t(1)) },
            { Value(2.9f), Id<int32_t>(), Value(int32_t(2)) },
            { Value(-2.9f), Id<int32_t>(), Value(int32_t(-2)) },
            { Value(uint32_t(4294967295u)), Id<int32_t>(), Value(int32_t(-1)) },
            { Value(int32_t(-1)), Id<uint32_t>(), Value(uint32_t(4294967295u)) },
            { Value(-1.0f), Id<uint32_t>(), Value(uint32_t(4294967295u)) },
            { Value(int32_t(-5)), Id<float>(), Value(-5.0f) },
            { Value(VQ::Vector3(0.2f, 0.4f, 0.6f)), Id<VQ::Color>(), Value(VQ::Color(0.2f, 0.4f, 0.6f, 1.0f)) },
            { Value(VQ::Vector2(1, 2)), Id<VQ::Color>(), Value(VQ::Vector2(1, 2)) },
            { Value(VQ::Color(1, 0, 0, 0.5f)), Id<VQ::Vector4>(), Value(VQ::Vector4(1, 0, 0, 0.5f)) },
            { Value(VQ::Vector2(1, 2)), Id<VQ::Vector3>(), Value(VQ::Vector3(1, 2, 0)) },
            { Value(VQ::Color(1, 2, 3, 4)), Id<VQ::Vector2>(), Value(VQ::Color(1, 2, 3, 4)) },
            { Value(VQ::Vector4(1, 2, 3, 4)), Id<VQ::Vector2>(), Value(VQ::Vector2(1, 2)) },
            { Value(VQStd::string("7")), Id<int32_t>(), Value(VQStd::string("7")) },
            { Value(int32_t(7)), Id<VQStd::string>(), Value(int32_t(7)) },
            { Value(VQ::Vector2(1, 2)), Id<float>(), Value(VQ::Vector2(1, 2)) },
        };
        for (const auto& c : cases)
        {
            const Value cast = c.m_source.CastToType(c.m_target);
            EXPECT_EQ(cast, c.m_expected) << c.m_source.GetTypeId().ToString<VQStd::string>().c_str() << " to "
                                          << c.m_target.ToString<VQStd::string>().c_str();
        }
    }

    TEST_F(MaterialPropertyValueTest, EqualityComparesAlternativeAndPayload)
    {
        const AssetId id(VQ::Uuid::CreateRandom(), 0);
        EXPECT_EQ(Value(), Value());
        // The same number in two alternatives is not equal.
        EXPECT_NE(Value(int32_t(1)), Value(uint32_t(1)));
        EXPECT_NE(Value(1.0f), Value(2.0f));
        // Asset references are equal when their ids are, even with another type and hint.
        EXPECT_EQ(Value(Asset<ImageAsset>(id, Id<StreamingImageAsset>(), "a")), Value(Asset<ImageAsset>(id, Id<AttachmentImageAsset>(), "b")));
        const VQ::Data::Instance<Image> first(new TestImage());
        const VQ::Data::Instance<Image> second(new TestImage());
        EXPECT_EQ(Value(first), Value(first));
        // Instances are compared by object: two images made the same way still differ.
        EXPECT_NE(Value(first), Value(second));
    }

    TEST_F(MaterialPropertyValueTest, ObjectStreamKeepsEachStoredAlternative)
    {
        const AssetId id(VQ::Uuid::CreateRandom(), 1000);
        // Has an asset reference where the list for any has an image instance. False and the empty
        // string are included because they must not come back as an empty value.
        const Value values[] = { Value(), Value(false), Value(int32_t(-9)), Value(uint32_t(9)), Value(0.25f), Value(VQ::Vector2(1, 2)),
            Value(VQ::Vector3(1, 2, 3)), Value(VQ::Vector4(1, 2, 3, 4)), Value(VQ::Color(0.5f, 0.25f, 1, 1)),
            Value(Asset<ImageAsset>(id, Id<StreamingImageAsset>())), Value(VQStd::string("")),
            Value(VQ::RHI::SamplerState::CreateAnisotropic(8, VQ::RHI::AddressMode::Mirror)) };
        for (const Value& value : values)
        {
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &value, Id<Value>(), Context()));
            const std::string xml(bytes.begin(), bytes.end());
            // The element is named after the alternative's index plus one, so the empty value at
            // index 0 is stored as "Value1". The order of the alternatives is therefore part of
            // the stored form. The quotes in the search keep "Value1" from matching "Value10".
            const std::string element = "Value" + std::to_string(value.GetVariant().index() + 1);
            EXPECT_NE(xml.find("\"" + element + "\""), std::string::npos) << xml;
            stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
            std::unique_ptr<Value> loaded(VQ::Utils::LoadObjectFromStream<Value>(stream, Context()));
            ASSERT_TRUE(loaded);
            EXPECT_EQ(*loaded, value) << xml;
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace RpiTest
