/*
 * Checks that an asset reference (id, type, hint and load behaviour) keeps its meaning through the
 * binary form, the text form and object streams, and is then resolved to the right data. The
 * format tests build a reference with Reference, turn it into bytes with Save, and alter or
 * convert those bytes before the serializer reads them back through a new stream. The fixture
 * tests need a running asset manager: they add text assets, load or clone objects that hold
 * references, and look at the data behind them. Each fixture test ends by dispatching until the
 * manager has no work left.
 */
#include "Asset/AssetTestFixture.h"

#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
    using namespace VQ::Data;
    using Bytes = VQ::IO::ByteContainerStream::Container;
    using VQ::AssetSerializer;
    using VqAssetTest::TextAsset;

    // Shared by the references built here, so the sub id alone tells two of them apart. The text
    // tests spell the same value out, so both places must change together.
    const VQ::Uuid Guid = VQ::Uuid::CreateString("{5D1E4F2A-9B3C-4D6E-8F70-A1B2C3D4E5F6}");

    // Builds a reference that names an asset without loading it. The type is TextAsset even though
    // the handle is the untyped Asset<AssetData>, which lets a test see that the stored type, not
    // the handle's type, comes back.
    Asset<AssetData> Reference(VQ::u32 subId, const std::string& hint, AssetLoadBehavior behavior)
    {
        Asset<AssetData> asset(AssetId(Guid, subId), TextAsset::RTTI_Type(), hint.c_str());
        asset.SetAutoLoadBehavior(behavior);
        return asset;
    }

    // Returns the whole binary element. The layout the tests index into is 48 bytes for id and
    // type, 8 bytes of hint length from offset 48, the hint's characters from offset 56 without a
    // terminator, and one last byte for the load behaviour.
    Bytes Save(const Asset<AssetData>& asset, bool bigEndian)
    {
        Bytes bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        AssetSerializer::s_serializer.Save(&asset, stream, bigEndian);
        return bytes;
    }

    TEST(AssetSerializer, BinaryFormInEitherByteOrder)
    {
        // The four bytes of the sub id differ from each other, so a swapped or shifted byte shows
        // up in the comparisons below.
        const Asset<AssetData> asset = Reference(0x01020304, "mesh.usda", AssetLoadBehavior::PreLoad);
        const Bytes big = Save(asset, true);
        const Bytes little = Save(asset, false);
        // 48 bytes of id and type plus 8 of hint length make 56, "mesh.usda" adds 9 and the load
        // behaviour 1, so 66 in total.
        ASSERT_EQ(big.size(), 56u + 9u + 1u);
        EXPECT_EQ(std::vector<VQ::u8>(big.begin() + 16, big.begin() + 20), (std::vector<VQ::u8>{ 1, 2, 3, 4 }));
        EXPECT_EQ(std::vector<VQ::u8>(little.begin() + 16, little.begin() + 20), (std::vector<VQ::u8>{ 4, 3, 2, 1 }));
        // The guid is a plain byte array: it reads the same in both byte orders, while the sub id
        // right after it at offset 16 is swapped.
        EXPECT_TRUE(std::equal(big.begin(), big.begin() + 16, Guid.m_data));
        EXPECT_TRUE(std::equal(little.begin(), little.begin() + 16, Guid.m_data));
        // PreLoad is stored as 0 in the last byte.
        EXPECT_EQ(big.back(), 0u);

        // Each form is loaded with the byte order it was saved with; the element itself holds no
        // mark that tells which one was used.
        for (bool bigEndian : { true, false })
        {
            Bytes bytes = bigEndian ? big : little;
            VQ::IO::ByteContainerStream stream(&bytes);
            Asset<AssetData> loaded;
            ASSERT_TRUE(AssetSerializer::s_serializer.Load(&loaded, stream, 3, bigEndian));
            EXPECT_EQ(loaded.GetId(), asset.GetId());
            EXPECT_EQ(loaded.GetType(), TextAsset::RTTI_Type());
            EXPECT_EQ(loaded.GetHint(), "mesh.usda");
            EXPECT_EQ(loaded.GetAutoLoadBehavior(), AssetLoadBehavior::PreLoad);
        }
    }

    TEST(AssetSerializer, OlderVersionsAndShortOrLongInput)
    {
        VqTest::RecordingTrace trace;
        Bytes bytes = Save(Reference(7, "hint", AssetLoadBehavior::NoLoad), false);
        // The saved element has 48 + 8 + 4 + 1 = 61 bytes. Cut to 48 it keeps just the id and
        // type, which is all that version 0 needs.
        bytes.resize(48);
        Asset<AssetData> loaded;
        // A value set beforehand shows whether the load touches the hint when the element has
        // none.
        loaded.SetHint("before");
        {
            // The stream gets its own block so that it is gone before the container under it is
            // resized below.
            VQ::IO::ByteContainerStream stream(&bytes);
            ASSERT_TRUE(AssetSerializer::s_serializer.Load(&loaded, stream, 0, false));
        }
        EXPECT_EQ(loaded.GetId(), AssetId(Guid, 7));
        EXPECT_EQ(loaded.GetHint(), "before"); // the element holds none
        EXPECT_EQ(loaded.GetAutoLoadBehavior(), AssetLoadBehavior::Default);
        // One byte less than id and type need: the load must report failure instead of filling the
        // rest in.
        bytes.resize(47);
        VQ::IO::ByteContainerStream shortStream(&bytes);
        EXPECT_FALSE(AssetSerializer::s_serializer.Load(&loaded, shortStream, 0, false));

        // A hint longer than the limit keeps its first 1024 characters; the behaviour byte follows them.
        Bytes longHint = Save(Reference(1, std::string(1030, 'h'), AssetLoadBehavior::QueueLoad), false);
        // Removes the last 6 of the 1030 characters but leaves the stored length at 1030. The
        // element is now 56 + 1024 + 1 = 1081 bytes, less than its length asks for, and must still
        // load because the 1024 characters that are kept and the behaviour byte are present.
        longHint.erase(longHint.begin() + 56 + 1024, longHint.begin() + 56 + 1030);
        // The saved behaviour was QueueLoad; overwriting it with 0 makes the expected PreLoad
        // provably come from this byte.
        longHint.back() = 0;
        VQ::IO::ByteContainerStream longStream(&longHint);
        ASSERT_TRUE(AssetSerializer::s_serializer.Load(&loaded, longStream, 3, false));
        EXPECT_EQ(loaded.GetHint().size(), 1024u);
        EXPECT_EQ(loaded.GetAutoLoadBehavior(), AssetLoadBehavior::PreLoad);
        EXPECT_EQ(trace.Warnings().back(), "Asset: Invalid asset hint, will be truncated");
    }

    // A stored hint length past the end of the element: the load took the behaviour byte and zero bytes for the
    // hint, reported success and left a reference that nobody had saved.
    TEST(AssetSerializer, AHintLengthPastTheEndIsRefusedAndLeavesTheReference)
    {
        // One stored length together with the element version under which it is read.
        struct Case
        {
            unsigned int m_version;
            VQ::u64 m_storedLength;
        };
        // With the hint "abc" the element has 60 bytes in version 3 and 59 in version 1, so 3
        // characters are really there. A length of 4 is the nearest miss: in version 3 it would
        // swallow the behaviour byte, in version 1 it ends one byte past the element. 1024 equals
        // the hint limit, 1025 and 5000 exceed it, and ~0 would wrap around if it were added to an
        // offset.
        const Case cases[] = { { 3, 4 }, { 3, 100 }, { 3, 1024 }, { 3, 5000 }, { 3, ~0ull }, { 1, 4 }, { 1, 1025 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_version) + " " + std::to_string(c.m_storedLength));
            VqTest::RecordingTrace trace;
            Bytes bytes = Save(Reference(7, "abc", AssetLoadBehavior::NoLoad), false);
            if (c.m_version < 2)
            {
                bytes.pop_back(); // no behaviour byte before version 2
            }
            // Overwrites the length field at offset 48 and leaves the characters alone. The value
            // is copied in the host's byte order, which has to agree with the little endian load
            // below.
            std::memcpy(bytes.data() + 48, &c.m_storedLength, sizeof(c.m_storedLength));
            VQ::IO::ByteContainerStream stream(&bytes);
            // Sub id, hint and behaviour all differ from the saved ones (7, "abc", NoLoad), so a
            // load that fails after writing part of the reference is noticed.
            Asset<AssetData> loaded = Reference(2, "before", AssetLoadBehavior::QueueLoad);
            EXPECT_FALSE(AssetSerializer::s_serializer.Load(&loaded, stream, c.m_version, false));
            EXPECT_EQ(loaded.GetId(), AssetId(Guid, 2));
            EXPECT_EQ(loaded.GetHint(), "before");
            EXPECT_EQ(loaded.GetAutoLoadBehavior(), AssetLoadBehavior::QueueLoad);
            // One bad length gives one assertion, not one for each field that could not be read.
            EXPECT_EQ(trace.Asserts().size(), 1u);
        }
    }

    TEST(AssetSerializer, AHintPastTheLimitKeepsTheSavedLoadBehavior)
    {
        // Save writes a hint whole; a load that kept only its first 1024 characters took the next character of
        // the hint for the load behaviour, so the reference came back with a behaviour nobody had saved.
        const std::string hint = std::string(1024, 'h') + "overflow";
        // The first character past the limit is the 'o' of "overflow", 111 as a byte, which
        // matches neither of the two behaviours tried here. Reading the behaviour from the wrong
        // place therefore fails in each pass.
        for (bool bigEndian : { false, true })
        {
            for (AssetLoadBehavior behavior : { AssetLoadBehavior::PreLoad, AssetLoadBehavior::NoLoad })
            {
                VqTest::RecordingTrace trace;
                Bytes bytes = Save(Reference(3, hint, behavior), bigEndian);
                VQ::IO::ByteContainerStream stream(&bytes);
                Asset<AssetData> loaded;
                ASSERT_TRUE(AssetSerializer::s_serializer.Load(&loaded, stream, 3, bigEndian));
                // The limit counts characters from the front: 1024 times 'h' stay and "overflow"
                // is dropped.
                EXPECT_EQ(loaded.GetHint(), VQStd::string(hint.substr(0, 1024).c_str()));
                EXPECT_EQ(loaded.GetAutoLoadBehavior(), behavior) << static_cast<int>(loaded.GetAutoLoadBehavior());
                EXPECT_TRUE(trace.Asserts().empty());
                // The trace is made anew in each pass, so this counts the one truncation warning
                // of this load.
                EXPECT_EQ(trace.Warnings().size(), 1u);

                // The first stream has been read through by the load, so the conversion to text
                // starts with a new one over the same bytes.
                VQ::IO::ByteContainerStream in(&bytes);
                Bytes textBytes;
                VQ::IO::ByteContainerStream out(&textBytes);
                AssetSerializer::s_serializer.DataToText(in, out, bigEndian);
                const std::string text(textBytes.begin(), textBytes.end());
                // The closing brace of the hint is part of the expected ending. It shows that the
                // text goes straight from the hint to the behaviour with no left-over characters
                // between them.
                const std::string ending = "},loadBehavior=" + std::to_string(static_cast<int>(behavior));
                // Taking the smaller of the two sizes keeps the start position from wrapping below
                // zero when the text is shorter than the ending.
                EXPECT_EQ(text.substr(text.size() - std::min(text.size(), ending.size())), ending) << text.substr(text.size() - 40);
            }
        }
    }

    // The text form must give back the same bytes, accept the older form without a load behaviour,
    // and two references count as equal when their ids are equal.
    TEST(AssetSerializer, TextFormRoundTripsAndComparesById)
    {
        // Sub id 26 is written in hexadecimal, so the text must contain "1a"; the empty hint must
        // still leave its braces.
        Bytes bytes = Save(Reference(26, "", AssetLoadBehavior::PreLoad), false);
        VQ::IO::ByteContainerStream in(&bytes);
        Bytes textBytes;
        VQ::IO::ByteContainerStream out(&textBytes);
        AssetSerializer::s_serializer.DataToText(in, out, false);
        const std::string text(textBytes.begin(), textBytes.end());
        EXPECT_EQ(text, "id={5D1E4F2A-9B3C-4D6E-8F70-A1B2C3D4E5F6}:1a,type=" + std::string(TextAsset::RTTI_Type().ToFixedString().c_str()) +
                ",hint={},loadBehavior=0");

        Bytes again;
        VQ::IO::ByteContainerStream againStream(&again);
        AssetSerializer::s_serializer.TextToData(text.c_str(), 2, againStream, false);
        // Comparing bytes covers the fields at once, including the zero length of the empty hint.
        EXPECT_EQ(again, bytes);

        Bytes oldForm;
        VQ::IO::ByteContainerStream oldStream(&oldForm);
        // As version 0 the text is read without its load behaviour: "loadBehavior=0junk" is
        // neither refused nor taken as PreLoad, and the reference gets QueueLoad instead.
        AssetSerializer::s_serializer.TextToData((text + "junk").c_str(), 0, oldStream, false);
        Asset<AssetData> loaded;
        VQ::IO::ByteContainerStream readOld(&oldForm);
        // The text was of version 0, but the bytes made from it are in the current layout with a
        // behaviour byte, so they are loaded as version 3.
        ASSERT_TRUE(AssetSerializer::s_serializer.Load(&loaded, readOld, 3, false));
        EXPECT_EQ(loaded.GetAutoLoadBehavior(), AssetLoadBehavior::QueueLoad);
        EXPECT_TRUE(loaded.GetHint().empty());

        const Asset<AssetData> a = Reference(3, "one", AssetLoadBehavior::PreLoad);
        Asset<AssetData> b = Reference(3, "two", AssetLoadBehavior::NoLoad);
        // Now hint, behaviour and type of the two references differ while guid and sub id agree,
        // so equality can come from the id alone.
        b.SetType(VQ::Uuid::CreateName("other"));
        EXPECT_TRUE(AssetSerializer::s_serializer.CompareValueData(&a, &b));
        // The reverse case: hint, behaviour and type are those of the first reference and just the
        // sub id differs.
        const Asset<AssetData> c = Reference(4, "one", AssetLoadBehavior::PreLoad);
        EXPECT_FALSE(AssetSerializer::s_serializer.CompareValueData(&a, &c));
    }

    // Hints are paths written without escaping, so braces and equals signs inside one must not end it early.
    TEST(AssetSerializer, HintsWithBracesAndEqualsSurviveTheTextForm)
    {
        // Each hint holds characters that also delimit the text. The hint "}" for example is
        // written as "hint={}},loadBehavior=", where the first closing brace belongs to the hint
        // and the second one ends it.
        for (const std::string hint : { "levels/{dock}.usda", "x}=5", "a{b}c", "}", "k=v/{}" })
        {
            SCOPED_TRACE(hint);
            Bytes bytes = Save(Reference(9, hint, AssetLoadBehavior::NoLoad), false);
            VQ::IO::ByteContainerStream in(&bytes);
            Bytes textBytes;
            VQ::IO::ByteContainerStream out(&textBytes);
            AssetSerializer::s_serializer.DataToText(in, out, false);
            const std::string text(textBytes.begin(), textBytes.end());
            Bytes again;
            VQ::IO::ByteContainerStream againStream(&again);
            AssetSerializer::s_serializer.TextToData(text.c_str(), 2, againStream, false);
            Asset<AssetData> loaded;
            VQ::IO::ByteContainerStream readAgain(&again);
            ASSERT_TRUE(AssetSerializer::s_serializer.Load(&loaded, readAgain, 3, false));
            EXPECT_EQ(loaded.GetHint(), hint);
            EXPECT_EQ(loaded.GetAutoLoadBehavior(), AssetLoadBehavior::NoLoad);
            // Equal bytes mean that the stored length survived too, not just the characters.
            EXPECT_EQ(again, bytes);
        }
    }

    // A sub id or a load behaviour wider than its field would name another product once cut: the text
    // is refused with an assertion and nothing is written.
    TEST(AssetSerializer, TextWhoseNumbersDoNotFitTheirFieldsIsRefused)
    {
        const std::string type = TextAsset::RTTI_Type().ToFixedString().c_str();
        const std::string guid = "id={5D1E4F2A-9B3C-4D6E-8F70-A1B2C3D4E5F6}:";
        // The two numbers as they appear in the text, and whether the text made from them must be
        // accepted.
        struct Case
        {
            const char* m_subId;
            const char* m_behavior;
            bool m_valid;
        };
        // "ffffffff" is the largest sub id that fits 32 bits and must pass. "100000001" needs 33
        // bits and would become 1 once cut, and "-1" would turn into the largest sub id if it were
        // wrapped.
        const Case cases[] = { { "ffffffff", "2", true }, { "100000001", "0", false }, { "-1", "0", false }, { "1a", "101", false },
            // Digits with junk after them, or none at all, would name another product or load behaviour.
            { "zz", "0", false }, { "", "0", false }, { "1g", "0", false }, { "1a", "x", false }, { "1a", "2x", false } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_subId) + " " + c.m_behavior);
            VqTest::RecordingTrace trace;
            const std::string text = guid + c.m_subId + ",type=" + type + ",hint={},loadBehavior=" + c.m_behavior;
            Bytes bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            // The result is the number of bytes written, so 0 stands for refused text.
            const std::size_t written = AssetSerializer::s_serializer.TextToData(text.c_str(), 2, stream, false);
            EXPECT_EQ(written != 0, c.m_valid);
            EXPECT_EQ(trace.Asserts().size(), c.m_valid ? 0u : 1u);
        }
    }

    // Holds an untyped reference next to a plain number; the number shows that the rest of the
    // object is still read correctly after the reference.
    struct ReferenceHolder
    {
        VQ_TYPE_INFO(ReferenceHolder, "{3C0C4E8B-8E4D-4D55-9B5B-1F5D7C1A2B03}");
        Asset<AssetData> m_asset;
        int m_number = 0;
    };

    TEST(AssetSerializer, ReferencesAreFieldsOfObjectStreams)
    {
        VQ::SerializeContext context;
        VQ::AssetManagerComponent::Reflect(&context);
        context.Class<ReferenceHolder>()->Field("asset", &ReferenceHolder::m_asset)->Field("number", &ReferenceHolder::m_number);
        ReferenceHolder holder;
        holder.m_asset = Reference(26, "robot.usda", AssetLoadBehavior::NoLoad);
        holder.m_number = 5;
        // The same object goes through each stream type, since a reference has to come back alike
        // from the binary and the two text-based ones.
        for (auto type : { VQ::DataStream::StreamBinary, VQ::DataStream::StreamXml, VQ::DataStream::StreamJson })
        {
            Bytes bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &holder, VQ::VqTypeInfo<ReferenceHolder>::Uuid(), &context));
            VQ::IO::ByteContainerStream in(&bytes);
            ReferenceHolder loaded;
            ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<ReferenceHolder>::Uuid(), &loaded)) << type;
            EXPECT_EQ(loaded.m_asset.GetId(), holder.m_asset.GetId()) << type;
            EXPECT_EQ(loaded.m_asset.GetType(), TextAsset::RTTI_Type()) << type;
            EXPECT_EQ(loaded.m_asset.GetHint(), "robot.usda") << type;
            EXPECT_EQ(loaded.m_asset.GetAutoLoadBehavior(), AssetLoadBehavior::NoLoad) << type;
            EXPECT_EQ(loaded.m_number, 5) << type;
        }
    }

    struct TypedReferenceHolder
    {
        VQ_TYPE_INFO(TypedReferenceHolder, "{8E5B0F61-4C2D-4E3A-9A71-2B6C0D9E1F47}");
        Asset<TextAsset> m_text;
    };

    // A field of type Asset<T> makes its reference type known to the context by itself, and that
    // type shares serializer, version and generic id with other asset references.
    TEST(AssetSerializer, TypedReferencesAreStoredByValueWithoutTheirOwnRegistration)
    {
        VQ::SerializeContext context;
        VQ::AssetManagerComponent::Reflect(&context);
        context.Class<TypedReferenceHolder>()->Field("text", &TypedReferenceHolder::m_text);

        const VQ::Uuid typedId = VQ::VqTypeInfo<Asset<TextAsset>>::Uuid();
        const VQ::GenericClassInfo* info = context.FindGenericClassInfo(typedId);
        ASSERT_NE(info, nullptr) << "declaring the field registers the reference type";
        // The typed reference reports the id common to asset references, so code that looks for
        // them need not know T.
        EXPECT_EQ(info->GetGenericTypeId(), VQ::GetAssetClassId());
        const VQ::SerializeContext::ClassData* classData = context.FindClassData(typedId);
        ASSERT_NE(classData, nullptr);
        // The same version number that the tests above pass to Load for the current layout.
        EXPECT_EQ(classData->m_version, 3u);
        EXPECT_EQ(classData->m_serializer.get(), &AssetSerializer::s_serializer);
        {
            VqTest::RecordingTrace trace;
            // A reference lives inside its owner, so the factory must return null and report this
            // instead of making one on the heap. The trace has to exist before the call to catch
            // the message.
            EXPECT_EQ(classData->m_factory->Create(classData->m_name), nullptr);
            EXPECT_TRUE(trace.Saw(std::string("Asset<T> ") + classData->m_name + " should be stored by value!"));
        }
        // A field may change between the untyped reference and a typed one, as both have the same
        // stored form. A bare AssetId has no type or hint and is not accepted.
        EXPECT_TRUE(classData->CanConvertFromType(VQ::VqTypeInfo<Asset<AssetData>>::Uuid(), context));
        EXPECT_TRUE(classData->CanConvertFromType(VQ::GetAssetClassId(), context));
        EXPECT_FALSE(classData->CanConvertFromType(VQ::VqTypeInfo<AssetId>::Uuid(), context));

        TypedReferenceHolder holder;
        holder.m_text = Asset<TextAsset>(AssetId(Guid, 7), TextAsset::RTTI_Type(), "robot.txt");
        holder.m_text.SetAutoLoadBehavior(AssetLoadBehavior::NoLoad);
        for (auto type : { VQ::DataStream::StreamBinary, VQ::DataStream::StreamXml, VQ::DataStream::StreamJson })
        {
            Bytes bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &holder, VQ::VqTypeInfo<TypedReferenceHolder>::Uuid(), &context)) << type;
            VQ::IO::ByteContainerStream in(&bytes);
            TypedReferenceHolder loaded;
            ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<TypedReferenceHolder>::Uuid(), &loaded)) << type;
            EXPECT_EQ(loaded.m_text.GetId(), AssetId(Guid, 7)) << type;
            EXPECT_EQ(loaded.m_text.GetHint(), "robot.txt") << type;
            EXPECT_EQ(loaded.m_text.GetAutoLoadBehavior(), AssetLoadBehavior::NoLoad) << type;
        }

        // While removal is enabled the same reflect call takes the registration out instead of
        // adding it. Both info and classData point into what is removed here and are not used
        // afterwards.
        context.EnableRemoveReflection();
        VQ::ReflectAssetReference<TextAsset>(context);
        context.DisableRemoveReflection();
        EXPECT_EQ(context.FindGenericClassInfo(typedId), nullptr);
    }

    using AssetReferenceResolve = VqAssetTest::AssetFixture;

    TEST_F(AssetReferenceResolve, AnObjectStreamResolvesItsPreLoadReferencesWhileLoading)
    {
        // Makes the asset available to the manager without loading it, so the data seen at the end
        // must come from the stream load.
        const AssetId id = AddTextAsset("streamed.txt", "streamed");
        VQ::SerializeContext context;
        context.Class<TypedReferenceHolder>()->Field("text", &TypedReferenceHolder::m_text);
        TypedReferenceHolder holder;
        holder.m_text = Asset<TextAsset>(id, TextAsset::RTTI_Type());
        holder.m_text.SetAutoLoadBehavior(AssetLoadBehavior::PreLoad);
        Bytes bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &holder, VQ::VqTypeInfo<TypedReferenceHolder>::Uuid(), &context));

        VQ::IO::ByteContainerStream in(&bytes);
        TypedReferenceHolder loaded;
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<TypedReferenceHolder>::Uuid(), &loaded));
        // The object was saved with an id and no data; having data here means the load itself
        // fetched it.
        ASSERT_TRUE(loaded.m_text);
        EXPECT_TRUE(loaded.m_text.IsReady()) << "a PreLoad reference is loaded before the object's load returns";
        EXPECT_EQ(loaded.m_text->m_text, "streamed");
        // The references are released before dispatching, so that what the release sets off is
        // also finished before the fixture is torn down.
        loaded.m_text.Reset();
        holder.m_text.Reset();
        DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); });
    }

    // Its field can hold OtherAsset data, a class that AddTextAsset does not make.
    struct OtherReferenceHolder
    {
        VQ_TYPE_INFO(OtherReferenceHolder, "{2F6A9D13-7B4E-4C80-A5D2-6E1F3B8C0D59}");
        Asset<VqAssetTest::OtherAsset> m_other;
    };

    // A typed reference must hold data of its type: one stored with the id and type of an asset of another
    // kind would otherwise be resolved to that asset, which every user of the field reads as the wrong class.
    TEST_F(AssetReferenceResolve, AStoredReferenceToAnotherTypeResolvesToNoData)
    {
        const AssetId id = AddTextAsset("foreign.txt", "foreign");
        VQ::SerializeContext context;
        context.Class<OtherReferenceHolder>()->Field("other", &OtherReferenceHolder::m_other);
        OtherReferenceHolder holder;
        // The field's type and the stored type disagree on purpose: the id and type are those of a
        // text asset.
        holder.m_other = Asset<VqAssetTest::OtherAsset>(id, TextAsset::RTTI_Type());
        for (auto type : { VQ::DataStream::StreamBinary, VQ::DataStream::StreamXml })
        {
            Bytes bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &holder, VQ::VqTypeInfo<OtherReferenceHolder>::Uuid(), &context));
            VQ::IO::ByteContainerStream in(&bytes);
            OtherReferenceHolder loaded;
            // Made inside the loop so that the error is counted for each stream type separately.
            VqTest::RecordingTrace trace;
            // The return value is not looked at: what counts is the error reported and what the
            // field holds afterwards.
            VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<OtherReferenceHolder>::Uuid(), &loaded);
            const std::vector<std::string> errors = trace.Errors();
            EXPECT_EQ(std::count(errors.begin(), errors.end(),
                          "Serialization: Dependent asset (" + std::string(id.ToString().c_str()) + ") is a TextAsset, which its reference cannot hold."),
                1)
                << type << ::testing::PrintToString(errors);
            // Either no data at all or data of the field's own class is acceptable. The class is
            // asked through RTTI because the static type of the pointer would claim OtherAsset in
            // both cases.
            EXPECT_TRUE(!loaded.m_other.GetData() || loaded.m_other.GetData()->RTTI_IsTypeOf(VqAssetTest::OtherAsset::RTTI_Type()))
                << type << " holds a " << (loaded.m_other.GetData() ? loaded.m_other.GetData()->RTTI_GetTypeName() : "");
            // The id stays even though the data is refused, so the reference still tells which
            // asset was stored.
            EXPECT_EQ(loaded.m_other.GetId(), id) << type;
        }
        DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); });
    }

    // A clone holds the very asset its source holds: copied through the stored form it would keep the id only and
    // lose the loaded data (an asset made in memory could never be found again).
    TEST_F(AssetReferenceResolve, AClonedObjectHoldsTheSameLoadedAssetAsItsSource)
    {
        const AssetId id = AddTextAsset("cloned.txt", "cloned");
        VQ::SerializeContext context;
        context.Class<TypedReferenceHolder>()->Field("text", &TypedReferenceHolder::m_text);
        TypedReferenceHolder holder;
        // NoLoad concerns what happens when a stored reference is resolved; this explicit request
        // loads the asset anyway. A clone made through the stored form would thus come back
        // without data, which makes the difference visible.
        holder.m_text = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::NoLoad);
        ASSERT_EQ(BlockUntilReady(holder.m_text), AssetStatus::Ready);

        // Both ways of cloning are checked: a new object that the caller has to destroy, and a
        // copy into an existing one.
        auto* clone = static_cast<TypedReferenceHolder*>(context.CloneObject(&holder, VQ::VqTypeInfo<TypedReferenceHolder>::Uuid()));
        ASSERT_NE(clone, nullptr);
        TypedReferenceHolder inPlace;
        context.CloneObjectInplace(&inPlace, &holder, VQ::VqTypeInfo<TypedReferenceHolder>::Uuid());
        for (TypedReferenceHolder* copy : { clone, &inPlace })
        {
            EXPECT_EQ(copy->m_text.GetId(), id);
            // The same address, not equal contents: the copies share the loaded asset.
            EXPECT_EQ(copy->m_text.GetData(), holder.m_text.GetData());
            EXPECT_EQ(copy->m_text.GetAutoLoadBehavior(), AssetLoadBehavior::NoLoad);
            ASSERT_TRUE(copy->m_text.IsReady());
            EXPECT_EQ(copy->m_text->m_text, "cloned");
        }
        // The clone was made by the context and is destroyed through its class's factory. This
        // also releases its hold on the asset before the dispatch below.
        context.FindClassData(VQ::VqTypeInfo<TypedReferenceHolder>::Uuid())->m_factory->Destroy(clone);
        inPlace.m_text.Reset();
        holder.m_text.Reset();
        DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); });
    }

    // Resolves references directly, without a stream around them. An empty reference, NoLoad and a
    // refusing filter count as success without data; a PreLoad asset that cannot be loaded is the
    // failure.
    TEST_F(AssetReferenceResolve, PreLoadReferencesAreLoadedNoLoadOnlyRemapped)
    {
        const AssetId id = AddTextAsset("resolved.txt", "resolved");
        Asset<AssetData> nothing;
        EXPECT_TRUE(AssetSerializer::PostSerializeAssetReference(nothing, {}));

        // The old hint is there to be replaced: resolution looks the asset up and takes over its
        // current path although it loads nothing.
        Asset<AssetData> noLoad(id, TextAsset::RTTI_Type(), "old hint");
        noLoad.SetAutoLoadBehavior(AssetLoadBehavior::NoLoad);
        EXPECT_TRUE(AssetSerializer::PostSerializeAssetReference(noLoad, {}));
        EXPECT_FALSE(noLoad);
        EXPECT_EQ(noLoad.GetHint(), "resolved.txt");

        Asset<AssetData> refused(id, TextAsset::RTTI_Type());
        // A filter that declines the load is a decision, not an error, so the call returns true
        // and the reference stays without data.
        EXPECT_TRUE(AssetSerializer::PostSerializeAssetReference(refused, &AssetFilterNoAssetLoading));
        EXPECT_FALSE(refused);

        Asset<AssetData> preLoad(id, TextAsset::RTTI_Type());
        preLoad.SetAutoLoadBehavior(AssetLoadBehavior::PreLoad);
        EXPECT_TRUE(AssetSerializer::PostSerializeAssetReference(preLoad, {}));
        ASSERT_TRUE(preLoad);
        // The call returns after the load has finished; no dispatch is needed in between.
        EXPECT_TRUE(preLoad.IsReady());
        EXPECT_EQ(static_cast<TextAsset*>(preLoad.GetData())->m_text, "resolved");

        VqTest::RecordingTrace trace;
        // An asset with the text "fail" serves as one whose load ends in an error.
        const AssetId broken = AddTextAsset("broken_ref.txt", "fail");
        Asset<AssetData> failing(broken, TextAsset::RTTI_Type());
        // PreLoad is what makes the broken load count here, because the call waits for its
        // outcome.
        failing.SetAutoLoadBehavior(AssetLoadBehavior::PreLoad);
        EXPECT_FALSE(AssetSerializer::PostSerializeAssetReference(failing, {}));
        EXPECT_NE(trace.Errors().back().find("could not be loaded"), std::string::npos);
        DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); });
    }


    // Loaded in place, a field may already hold a loaded asset. The reference read names the asset it stands
    // for: data of another asset must not stay under the new id (resolution, finding data, would never ask for
    // the stored one), while data of the same asset stays as it is.
    TEST_F(AssetReferenceResolve, AnInPlaceLoadOverAnotherAssetsDataResolvesTheStoredOne)
    {
        const AssetId first = AddTextAsset("first.txt", "first");
        const AssetId second = AddTextAsset("second.txt", "second");
        VQ::SerializeContext context;
        context.Class<TypedReferenceHolder>()->Field("text", &TypedReferenceHolder::m_text);
        TypedReferenceHolder saved;
        saved.m_text = Asset<TextAsset>(second, TextAsset::RTTI_Type(), "second.txt");
        // PreLoad makes the in-place load below fetch the data of the second asset before it
        // returns.
        saved.m_text.SetAutoLoadBehavior(AssetLoadBehavior::PreLoad);
        Bytes bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamBinary, &saved, VQ::VqTypeInfo<TypedReferenceHolder>::Uuid(), &context));

        // First the field holds another asset than the stored one, then the stored one itself.
        // Each pass reads the same bytes through a new stream.
        for (const AssetId& held : { first, second })
        {
            TypedReferenceHolder holder;
            holder.m_text = AssetManager::Instance().GetAsset<TextAsset>(held, AssetLoadBehavior::NoLoad);
            ASSERT_EQ(BlockUntilReady(holder.m_text), AssetStatus::Ready);
            // Remembered to tell later whether the data was kept or fetched again.
            const AssetData* before = holder.m_text.GetData();
            VQ::IO::ByteContainerStream in(&bytes);
            ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<TypedReferenceHolder>::Uuid(), &holder));
            EXPECT_EQ(holder.m_text.GetId(), second);
            ASSERT_TRUE(holder.m_text);
            // Asks the data for its own id. The reference's id alone would be right even if the
            // data of the first asset were still held.
            EXPECT_EQ(holder.m_text.GetData()->GetId(), second);
            EXPECT_EQ(holder.m_text->m_text, "second");
            // When the field already held the stored asset, the very same data must remain in
            // place.
            if (held == second)
            {
                EXPECT_EQ(holder.m_text.GetData(), before);
            }
        }
        saved.m_text.Reset();
        DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); });
    }
} // namespace
