/*
 * Checks that a value of a reflected type can be wrapped in an AnyAsset, saved, loaded back and
 * read only as the type it holds. The fixture registers two payload types, a handler and a
 * catalog; tests make assets in memory with ReadyAsset, turn them into text with Save and feed
 * text back with LoadBytes. Both of those call the handler directly, so no file or load job is
 * involved. Only the on-demand test goes through the catalog and a file on disk. Failures are
 * checked through the return value and the messages recorded in m_trace.
 */
#include <Lumora/RPI.Reflect/System/AnyAsset.h>
#include <Lumora/RPI.Reflect/System/AssetAliases.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/ReflectionApplicationStub.h>

#include <fstream>
#include <string>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::Data::AssetId;

    // Holds an integer and a string, so a round trip has to carry two different kinds of field.
    struct Payload
    {
        VQ_TYPE_INFO(Payload, "{5D0B7C51-3E44-4F0A-9B1E-77C2A6E1D0F3}")
        int m_count = 0;
        VQStd::string m_label;
    };

    // Differs from Payload in its type id, which is what a typed lookup must tell apart. It also
    // serves as the old value of assets that are about to be loaded over.
    struct OtherPayload
    {
        VQ_TYPE_INFO(OtherPayload, "{0F9B1C2D-6A7E-4B3C-8D5E-2F1A0B9C8D7E}")
        float m_value = 0.0f;
    };

    class AnyAssetTest : public VqAssetTest::AssetFixture
    {
    protected:
        void SetUp() override
        {
            // The base set-up runs first and the base tear-down last, so the handler is registered
            // only while the base fixture is up.
            AssetFixture::SetUp();
            VQ::SerializeContext& serialize = m_application.Serialize();
            // Only members named by a Field call travel through the stream; one left out would
            // come back with its default value.
            serialize.Class<Payload>()->Version(3)->Field("Count", &Payload::m_count)->Field("Label", &Payload::m_label);
            serialize.Class<OtherPayload>()->Field("Value", &OtherPayload::m_value);
            m_anyHandler = new AnyAssetHandler();
            VQ::Data::AssetManager::Instance().RegisterHandler(m_anyHandler, AnyAsset::RTTI_Type());
            VQ::Data::AssetManager::Instance().RegisterCatalog(m_catalog, AnyAsset::RTTI_Type());
        }
        void TearDown() override
        {
            // Left before it is destroyed: its own destructor leaves the manager only once the handler class's part
            // is gone, while a load job may still be releasing an asset through it.
            VQ::Data::AssetManager::Instance().UnregisterHandler(m_anyHandler);
            delete m_anyHandler;
            AssetFixture::TearDown();
        }

        // Both values differ from the member defaults, 0 and an empty string, so a payload that
        // was never filled cannot pass the comparisons.
        static Payload MakePayload()
        {
            Payload payload;
            payload.m_count = 42;
            payload.m_label = "forward pipeline";
            return payload;
        }

        // Returns the bytes written, even after a failure, and leaves the handler's verdict in
        // m_lastSave. The next Save overwrites it, so it is read right after the call.
        std::string Save(const Asset<AnyAsset>& asset)
        {
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            m_lastSave = m_anyHandler->SaveAssetData(asset, &out);
            return std::string(bytes.begin(), bytes.end());
        }

        // Copies the text into a buffer owned by the stream and lets the handler fill the asset
        // passed in, which is why callers prepare that asset with ReadyAsset first.
        VQ::Data::AssetHandler::LoadResult LoadBytes(const Asset<AnyAsset>& asset, const std::string& text)
        {
            auto stream = std::make_shared<VQ::Data::AssetDataStream>();
            stream->Open(VQ::Data::AssetDataStream::Buffer(text.begin(), text.end()));
            return m_anyHandler->LoadAssetData(asset, stream, {});
        }

        //! An asset of the manager holding the payload, made ready in memory.
        Asset<AnyAsset> ReadyAsset(const char* name, const VQStd::any& value)
        {
            Asset<AnyAsset> asset;
            // The id is derived from the name, so two live assets of one test need different
            // names: a second one with the same name would be refused as a duplicate id.
            EXPECT_TRUE(AnyAssetCreator::CreateAnyAsset(value, AssetId(VQ::Uuid::CreateName(name), 0), asset));
            // ASSERT_TRUE cannot be used in a function that returns a value, so after a failed
            // creation the code carries on and this check avoids a null dereference.
            if (asset.Get())
            {
                asset->SetReady();
            }
            return asset;
        }

        // Members are destroyed in reverse order, so the name dictionary outlives the trace
        // recorder and the application stub.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        AnyAssetHandler* m_anyHandler = nullptr;
        bool m_lastSave = false;
    };

    TEST_F(AnyAssetTest, CreatedAssetKeepsItsStatusUntilSetReady)
    {
        Asset<AnyAsset> asset;
        ASSERT_TRUE(AnyAssetCreator::CreateAnyAsset(VQStd::any(MakePayload()), AssetId(VQ::Uuid::CreateName("created"), 0), asset));
        ASSERT_NE(asset.Get(), nullptr);
        // Creation alone does not make the asset ready; that is a separate step for the caller,
        // which ReadyAsset takes for the other tests.
        EXPECT_FALSE(asset->IsReady());
        asset->SetReady();
        EXPECT_EQ(asset->GetStatus(), VQ::Data::AssetStatus::Ready);
        const Payload* payload = GetDataFromAnyAsset<Payload>(asset);
        ASSERT_NE(payload, nullptr);
        EXPECT_EQ(payload->m_count, 42);
        EXPECT_EQ(payload->m_label, "forward pipeline");
    }

    TEST_F(AnyAssetTest, RefusedIdLeavesTheResultEmpty)
    {
        const AssetId id(VQ::Uuid::CreateName("taken"), 0);
        Asset<AnyAsset> first;
        ASSERT_TRUE(AnyAssetCreator::CreateAnyAsset(VQStd::any(MakePayload()), id, first));
        // The output starts as a copy of a filled reference, here and for the invalid id below. A
        // null result therefore proves that the creator cleared it and did not merely leave it
        // alone. The first reference stays alive, which keeps the id taken.
        Asset<AnyAsset> second = first;
        EXPECT_FALSE(AnyAssetCreator::CreateAnyAsset(VQStd::any(MakePayload()), id, second));
        EXPECT_EQ(second.Get(), nullptr);
        Asset<AnyAsset> invalid = first;
        EXPECT_FALSE(AnyAssetCreator::CreateAnyAsset(VQStd::any(MakePayload()), AssetId(), invalid));
        EXPECT_EQ(invalid.Get(), nullptr);
    }

    TEST_F(AnyAssetTest, SavedProductIsAnXmlStreamOfThePayloadThatLoadsBackEqual)
    {
        Asset<AnyAsset> asset = ReadyAsset("saved", VQStd::any(MakePayload()));
        const std::string text = Save(asset);
        ASSERT_TRUE(m_lastSave);
        // A search with rfind from position 0 can match only at index 0, so this tests the prefix
        // without scanning the whole text.
        EXPECT_EQ(text.rfind("<ObjectStream", 0), 0u) << text;
        EXPECT_NE(text.find(Payload::TYPEINFO_Uuid().ToFixedString().c_str()), std::string::npos) << text;
        EXPECT_EQ(text.find(AnyAsset::RTTI_Type().ToFixedString().c_str()), std::string::npos) << "no wrapper record";

        // The target begins with a payload of the other type, so finding a Payload afterwards
        // shows that the load replaced both the value and its type.
        Asset<AnyAsset> target = ReadyAsset("target", VQStd::any(OtherPayload()));
        ASSERT_EQ(LoadBytes(target, text), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        const Payload* payload = GetDataFromAnyAsset<Payload>(target);
        ASSERT_NE(payload, nullptr);
        EXPECT_EQ(payload->m_count, 42);
        EXPECT_EQ(payload->m_label, "forward pipeline");
    }

    TEST_F(AnyAssetTest, UnreadableProductIsAnErrorAndKeepsTheValue)
    {
        Asset<AnyAsset> asset = ReadyAsset("kept", VQStd::any(MakePayload()));
        const std::string valid = Save(asset);
        ASSERT_TRUE(m_lastSave);
        // Four kinds of bad input: no bytes, text that is no stream, a valid stream cut off
        // halfway, and a well-formed stream whose class id is not registered.
        const std::string inputs[] = {
            "",
            "not an object stream",
            valid.substr(0, valid.size() / 2),
            "<ObjectStream version=\"3\"><Class name=\"Unknown\" type=\"{11111111-2222-3333-4444-555555555555}\"/></ObjectStream>",
        };
        for (const std::string& input : inputs)
        {
            // The same asset is used for all inputs, so a failed load that damaged the value would
            // also show in the passes after it.
            EXPECT_EQ(LoadBytes(asset, input), VQ::Data::AssetHandler::LoadResult::Error) << input;
            const Payload* payload = GetDataFromAnyAsset<Payload>(asset);
            ASSERT_NE(payload, nullptr) << input;
            EXPECT_EQ(payload->m_count, 42);
        }
    }

    TEST_F(AnyAssetTest, WrongAssetTypeAndEmptyValueAreRefused)
    {
        const Asset<VQ::Data::AssetData> notAny = VQ::Data::AssetManager::Instance().CreateAsset(
            AssetId(VQ::Uuid::CreateName("text"), 0), VqAssetTest::TextAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::PreLoad);
        // The asset really holds data, so the refusals below are due to its type and not to a null
        // pointer.
        ASSERT_NE(notAny.GetData(), nullptr);
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        EXPECT_FALSE(m_anyHandler->SaveAssetData(notAny, &out));
        EXPECT_TRUE(m_trace.HasAssert("Asset is of the wrong type."));
        auto stream = std::make_shared<VQ::Data::AssetDataStream>();
        stream->Open(VQ::Data::AssetDataStream::Buffer{ 'x' });
        EXPECT_EQ(m_anyHandler->LoadAssetData(notAny, stream, {}), VQ::Data::AssetHandler::LoadResult::Error);

        // An empty value can be wrapped and made ready; it is refused only when it is saved, with
        // nothing written.
        Asset<AnyAsset> empty = ReadyAsset("empty", VQStd::any());
        EXPECT_TRUE(Save(empty).empty());
        EXPECT_FALSE(m_lastSave);
        EXPECT_TRUE(m_trace.HasAssert("SaveObjectToStream: classPtr is null, object cannot be serialized."));
    }

    TEST_F(AnyAssetTest, PayloadOfAnotherTypeIsNullWithAnError)
    {
        Asset<AnyAsset> asset = ReadyAsset("other", VQStd::any(OtherPayload()));
        EXPECT_EQ(GetDataFromAnyAsset<Payload>(asset), nullptr);
        const auto errors = m_trace.Errors();
        ASSERT_FALSE(errors.empty());
        // Only the fixed text on either side of the asset's name is compared, so the test does not
        // depend on how an asset made in memory is named.
        EXPECT_EQ(errors.back().rfind("AnyAsset: Asset [", 0), 0u) << errors.back();
        EXPECT_NE(errors.back().find("] doesn't have expected data"), std::string::npos);
        // The failed lookup leaves the asset usable: asking for the type it does hold still works.
        EXPECT_NE(GetDataFromAnyAsset<OtherPayload>(asset), nullptr);
    }

    TEST_F(AnyAssetTest, UnloadedReferenceIsLoadedOnDemand)
    {
        const std::string text = Save(ReadyAsset("source", VQStd::any(MakePayload())));
        ASSERT_TRUE(m_lastSave);
        const std::string path = (m_folder / "pipeline.vqasset").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the load opens it. Binary mode keeps the bytes as saved.
        std::ofstream(path, std::ios::binary) << text;
        const AssetId id(VQ::Uuid::CreateName("pipeline.vqasset"), 0);
        m_catalog->Add(id, path, AnyAsset::RTTI_Type());

        Asset<AnyAsset> reference(id, AnyAsset::RTTI_Type(), "pipeline.vqasset");
        const Payload* payload = GetDataFromAnyAsset<Payload>(reference);
        ASSERT_NE(payload, nullptr);
        EXPECT_EQ(payload->m_count, 42);
        // The caller's reference keeps the loaded data, so the pointer stays valid.
        ASSERT_NE(reference.Get(), nullptr);
        EXPECT_TRUE(reference->IsReady());

        // Loaded on demand and then found to hold another type, it is still named as the caller named it.
        Asset<AnyAsset> other(id, AnyAsset::RTTI_Type(), "pipeline.vqasset");
        // Releases the loaded asset so that the next lookup has to load it again instead of
        // finding it in memory. The payload pointer from above must not be used after this.
        reference = {};
        // The check below compares the whole list of errors, so it has to start empty.
        m_trace.Clear();
        EXPECT_EQ(GetDataFromAnyAsset<OtherPayload>(other), nullptr);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "AnyAsset: Asset [pipeline.vqasset] doesn't have expected data" });
        EXPECT_EQ(other.GetHint(), "pipeline.vqasset");

        Asset<AnyAsset> missing(AssetId(VQ::Uuid::CreateName("missing"), 0), AnyAsset::RTTI_Type(), "missing.vqasset");
        EXPECT_EQ(GetDataFromAnyAsset<Payload>(missing), nullptr);
        const auto errors = m_trace.Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), "AnyAsset: Failed to load asset [missing.vqasset]");
    }

    TEST_F(AnyAssetTest, AliasTableTravelsAsAnAnyAssetPayload)
    {
        // SetUp reflects only the two payload types, so the alias table and the asset id type are
        // added here, before Save needs them.
        VQ::Data::AssetId::Reflect(&m_application.Serialize());
        AssetAliases::Reflect(&m_application.Serialize());
        Asset<AnyAsset> asset = ReadyAsset("aliases", VQStd::any(AssetAliases()));
        Asset<AnyAsset> target = ReadyAsset("aliases2", VQStd::any(OtherPayload()));
        ASSERT_EQ(LoadBytes(target, Save(asset)), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        const AssetAliases* aliases = GetDataFromAnyAsset<AssetAliases>(target);
        ASSERT_NE(aliases, nullptr);
        EXPECT_TRUE(aliases->GetAssetMapping().empty());
        // Looking up a name in an empty table gives an invalid id.
        EXPECT_FALSE(aliases->FindAssetId(VQ::Name("MainPipeline")).IsValid());
    }
} // namespace
