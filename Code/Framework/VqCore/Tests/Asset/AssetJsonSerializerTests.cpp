/*
 * Tests how references to assets are written to JSON and read back, mostly by calling the
 * serializer directly and in places through the Store and Load entry points. A load reads over a
 * starting reference, takes what the document gives, and looks for the manager's data under the
 * resulting id. Tests judge the outcome by the reference that comes back and by the messages the
 * issue callback collected. A tracker put in the settings' metadata records references in both
 * directions, so it has to be added before the store or load it is meant to see. One test drives
 * the tracker alone, without a manager.
 */
#include "Asset/AssetTestFixture.h"

#include <VqCore/Asset/AssetJsonSerializer.h>
#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Asset/SerializedAssetTracker.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace
{
    using namespace VQ::Data;
    using VqAssetTest::OtherAsset;
    using VqAssetTest::TextAsset;

    // The load settings point at the two contexts held here, and the store tests build their own
    // settings around the same pair, so both directions work from one set of reflected types.
    class AssetJson : public VqAssetTest::AssetFixture
    {
    protected:
        void SetUp() override
        {
            AssetFixture::SetUp();
            // The same component is reflected into both contexts. The second call leaves the
            // serializer for Asset<T> registered in the JSON context, which
            // UnknownIdsMissingIdsAndNonObjects checks at its end.
            VQ::AssetManagerComponent::Reflect(&m_serialize);
            VQ::AssetManagerComponent::Reflect(&m_json);
            m_loadSettings.m_serializeContext = &m_serialize;
            m_loadSettings.m_registrationContext = &m_json;
            // Returning the code unchanged keeps the callback a pure observer: it notes the
            // message and leaves the outcome of the load as the serializer decided it. The path is
            // dropped here, so tests can compare messages word for word.
            m_loadSettings.m_issueCallback = [this](VQStd::string_view message, VQ::JsonSerializationResult::ResultCode code, VQStd::string_view) {
                m_messages.emplace_back(message);
                return code;
            };
        }

        void TearDown() override
        {
            // A tracker in the metadata holds strong references, which go before the manager does.
            m_loadSettings.m_metadata = VQ::JsonSerializationMetadata();
            AssetFixture::TearDown();
        }

        // Loads over a copy of start, which plays the part of a field's default, and returns that
        // copy. Whatever the document leaves out can therefore still be seen in the result. The
        // result code is not passed on, so a test that expects a refusal looks at m_messages. The
        // text has to be valid JSON, as the parse result is not checked here.
        Asset<AssetData> LoadFrom(const char* text, Asset<AssetData> start = Asset<AssetData>())
        {
            rapidjson::Document document;
            document.Parse(text);
            VQ::JsonDeserializerContext context(m_loadSettings);
            m_serializer.Load(&start, VQ::VqTypeInfo<Asset<AssetData>>::Uuid(), document, context);
            return start;
        }

        VQ::SerializeContext m_serialize;
        VQ::JsonRegistrationContext m_json;
        VQ::JsonDeserializerSettings m_loadSettings;
        AssetJsonSerializer m_serializer;
        // Messages pile up over the whole test, from stores as well as loads where the store
        // settings have a callback, so back() is only meaningful right after the call it is meant
        // to check.
        std::vector<std::string> m_messages;
    };

    TEST_F(AssetJson, StoresOnlyWhatDiffersAndFindsTheManagersDataOnLoad)
    {
        const AssetId id = AddTextAsset("json.txt", "json", 26);
        Asset<AssetData> asset(id, TextAsset::RTTI_Type(), "json.txt");
        asset.SetAutoLoadBehavior(AssetLoadBehavior::PreLoad);

        rapidjson::Document document;
        VQ::JsonSerializerSettings storeSettings;
        // Unlike the load callback this one puts the path in front, because its messages serve as
        // failure output and are not compared.
        storeSettings.m_issueCallback = [this](VQStd::string_view message, VQ::JsonSerializationResult::ResultCode code, VQStd::string_view path) {
            m_messages.emplace_back(std::string(path) + ": " + std::string(message));
            return code;
        };
        storeSettings.m_serializeContext = &m_serialize;
        storeSettings.m_registrationContext = &m_json;
        VQ::JsonSerializerContext storeContext(storeSettings, document.GetAllocator());
        rapidjson::Value stored;
        // With no default to compare against, the id is written in full. PreLoad appears as the
        // number 0, so a reader must not take a 0 here for a missing value.
        m_serializer.Store(stored, &asset, nullptr, VQ::VqTypeInfo<Asset<AssetData>>::Uuid(), storeContext);
        ASSERT_TRUE(stored.IsObject());
        ASSERT_TRUE(stored.HasMember("assetId")) << ::testing::PrintToString(m_messages);
        EXPECT_EQ(stored["assetId"]["subId"].GetUint(), 26u);
        EXPECT_EQ(stored["loadBehavior"].GetUint(), 0u);
        EXPECT_STREQ(stored["assetHint"].GetString(), "json.txt");

        // Passing the asset as its own default means nothing differs. The checks accept either a
        // value that is no object or an object without these members, since only the absence of
        // the members matters.
        rapidjson::Value same;
        m_serializer.Store(same, &asset, &asset, VQ::VqTypeInfo<Asset<AssetData>>::Uuid(), storeContext);
        EXPECT_FALSE(same.IsObject() && same.HasMember("assetId"));
        EXPECT_FALSE(same.IsObject() && same.HasMember("loadBehavior"));

        // The document is written by hand, not taken from the store above, so an error made the
        // same way in both directions cannot cancel itself out.
        const std::string text = "{\"assetId\":{\"guid\":\"" + std::string(id.m_guid.ToFixedString().c_str()) +
            "\",\"subId\":26},\"loadBehavior\":0,\"assetHint\":\"json.txt\"}";
        Asset<AssetData> loaded = LoadFrom(text.c_str());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded.GetId(), id);
        // The reference already has its data object, yet nothing has been read into it: even with
        // PreLoad, this direct load only connects the reference to the data and does not start
        // reading the asset.
        EXPECT_EQ(loaded.GetStatus(), AssetStatus::NotLoaded);
        EXPECT_EQ(loaded.GetAutoLoadBehavior(), AssetLoadBehavior::PreLoad);
        EXPECT_EQ(loaded.GetData(), AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).GetData());
        EXPECT_EQ(m_messages.back(), "Successfully loaded information and created instance of Asset<T>.");
    }

    // Gives the load a reflected field whose declared type is Asset<OtherAsset>. LoadFrom cannot
    // stand in for it, as it works on Asset<AssetData>, which takes any asset.
    struct OtherHolder
    {
        VQ_TYPE_INFO(OtherHolder, "{4B7D2E90-6A13-4C58-8F21-9E3D5C7A0B46}")
        Asset<OtherAsset> m_other;
    };

    // A typed reference must hold data of its type: a document naming an asset of another type would
    // otherwise hand the field data that every use of it reads as the wrong class.
    TEST_F(AssetJson, AnIdOfAnotherTypeGivesATypedReferenceNoData)
    {
        m_serialize.Class<OtherHolder>()->Field("other", &OtherHolder::m_other);
        const AssetId id = AddTextAsset("other.txt", "text");
        // The key must match the field name reflected above. The substr further down depends on it
        // too: it skips the 9 characters of {"other": and takes 10 fewer than the whole, which
        // also drops the last brace and leaves the bare reference object. A longer key would need
        // both numbers changed.
        const std::string text = "{\"other\":{\"assetId\":{\"guid\":\"" + std::string(id.m_guid.ToFixedString().c_str()) + "\",\"subId\":0}}}";
        rapidjson::Document document;
        document.Parse(text.c_str());
        OtherHolder holder;
        VQ::JsonSerialization::Load(&holder, VQ::VqTypeInfo<OtherHolder>::Uuid(), document, m_loadSettings);
        // Null data passes as well as data of the right type. The id is still kept as the document
        // gave it, and the type stays the field's own and does not become that of the asset found.
        EXPECT_TRUE(!holder.m_other.GetData() || holder.m_other.GetData()->RTTI_IsTypeOf(OtherAsset::RTTI_Type()))
            << "holds a " << (holder.m_other.GetData() ? holder.m_other.GetData()->RTTI_GetTypeName() : "");
        EXPECT_EQ(holder.m_other.GetId(), id);
        EXPECT_EQ(holder.m_other.GetType(), OtherAsset::RTTI_Type());
        // Searches the whole list, so the check does not depend on this being the last message
        // reported while the holder is loaded.
        EXPECT_NE(std::find(m_messages.begin(), m_messages.end(), "Asset Info was found in the Asset Catalog, but its Asset Type is not one Asset<T> can hold."),
            m_messages.end()) << ::testing::PrintToString(m_messages);

        // The untyped reference holds any asset.
        Asset<AssetData> untyped = LoadFrom(text.substr(9, text.size() - 10).c_str());
        ASSERT_TRUE(untyped.GetData());
        EXPECT_TRUE(untyped.GetData()->RTTI_IsTypeOf(TextAsset::RTTI_Type()));
    }

    TEST_F(AssetJson, UnknownIdsMissingIdsAndNonObjects)
    {
        const AssetId unknown(VQ::Uuid::CreateName("unknown json"), 1);
        // Starts with a null id but a known type. The load replaces the id, and since the manager
        // has nothing under the new one, the type can only have come from this starting reference.
        Asset<AssetData> typed(AssetId(), TextAsset::RTTI_Type());
        const std::string text = "{\"assetId\":{\"guid\":\"" + std::string(unknown.m_guid.ToFixedString().c_str()) + "\",\"subId\":1}}";
        Asset<AssetData> loaded = LoadFrom(text.c_str(), typed);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(loaded.GetId(), unknown);
        EXPECT_EQ(loaded.GetType(), TextAsset::RTTI_Type());

        LoadFrom("{\"assetHint\":\"x\"}");
        EXPECT_EQ(m_messages.back(), "A default id was provided for Asset<T>, so no instance could be created.");

        // A JSON string is refused before anything is changed, so the hint given here has to come
        // back as it was.
        Asset<AssetData> untouched(unknown, TextAsset::RTTI_Type(), "keep");
        Asset<AssetData> same = LoadFrom("\"a string\"", untouched);
        EXPECT_EQ(same.GetHint(), "keep");
        EXPECT_EQ(m_messages.back(), "Unsupported type. Asset<T> can only be read from an object.");

        // A second reflection keeps the first registration.
        VQ::BaseJsonSerializer* first = m_json.GetSerializerForType(Asset<AssetData>::TYPEINFO_TemplateUuid());
        // Without this check two null pointers would compare equal below, and the test would pass
        // with no serializer registered at all.
        ASSERT_NE(first, nullptr);
        VQ::AssetManagerComponent::Reflect(&m_json);
        EXPECT_EQ(m_json.GetSerializerForType(Asset<AssetData>::TYPEINFO_TemplateUuid()), first);
    }

    TEST_F(AssetJson, TrackerRecordsEachReferenceAfterItsFixUpInTheOrderMet)
    {
        const AssetId known = AddTextAsset("tracked.txt", "tracked", 3);
        const AssetId unknown(VQ::Uuid::CreateName("tracked unknown"), 9);
        // Builds a reference object holding nothing but an id, so any hint seen later cannot have
        // come from these documents.
        auto idText = [](const AssetId& id) {
            return "{\"assetId\":{\"guid\":\"" + std::string(id.m_guid.ToFixedString().c_str()) + "\",\"subId\":" +
                std::to_string(id.m_subId) + "}}";
        };

        SerializedAssetTracker tracker;
        std::vector<AssetId> seenByFixUp;
        tracker.SetAssetFixUp([&seenByFixUp](Asset<AssetData>& asset) {
            seenByFixUp.push_back(asset.GetId());
            asset.SetHint("fixed");
        });
        // The fix-up is set before the tracker goes into the metadata, and the records are read
        // back through Find and not from the local tracker. Each LoadFrom makes a context of its
        // own, yet the three records gather in the one tracker kept by the settings.
        ASSERT_TRUE(m_loadSettings.m_metadata.Add(SerializedAssetTracker::RTTI_Type(), tracker));

        LoadFrom(idText(unknown).c_str());
        LoadFrom(idText(known).c_str());
        LoadFrom("{\"assetHint\":\"no id\"}");

        const auto* recorded = m_loadSettings.m_metadata.Find<SerializedAssetTracker>(SerializedAssetTracker::RTTI_Type());
        ASSERT_NE(recorded, nullptr);
        const auto& tracked = recorded->GetTrackedAssets();
        // A reference is recorded whether or not its id leads to data: index 0 is the unknown id,
        // 1 the known one, and 2 the document without an id.
        ASSERT_EQ(tracked.size(), 3u);
        EXPECT_EQ(tracked[0].GetId(), unknown);
        EXPECT_EQ(tracked[1].GetId(), known);
        EXPECT_FALSE(tracked[2].GetId().IsValid());
        // The fix-up ran on every reference before it was recorded; the last one's
        // own hint was read first and then replaced by the fix-up.
        EXPECT_EQ(seenByFixUp, (std::vector<AssetId>{ unknown, known, AssetId() }));
        for (const auto& asset : tracked)
        {
            EXPECT_EQ(asset.GetHint(), "fixed");
        }
        // A tracked reference is strong: it holds the manager's data.
        EXPECT_EQ(tracked[1].GetData(), AssetManager::Instance().FindAsset(known, AssetLoadBehavior::Default).GetData());

        // Storing records the reference only when the store completed.
        rapidjson::Document document;
        VQ::JsonSerializerSettings storeSettings;
        storeSettings.m_serializeContext = &m_serialize;
        storeSettings.m_registrationContext = &m_json;
        // Storing gets a fresh tracker without a fix-up, so the single record expected below can
        // only come from this store.
        ASSERT_TRUE(storeSettings.m_metadata.Add(SerializedAssetTracker::RTTI_Type(), SerializedAssetTracker()));
        VQ::JsonSerializerContext storeContext(storeSettings, document.GetAllocator());
        rapidjson::Value stored;
        Asset<AssetData> asset(known, TextAsset::RTTI_Type(), "tracked.txt");
        m_serializer.Store(stored, &asset, nullptr, VQ::VqTypeInfo<Asset<AssetData>>::Uuid(), storeContext);
        const auto* storeTracker = storeSettings.m_metadata.Find<SerializedAssetTracker>(SerializedAssetTracker::RTTI_Type());
        ASSERT_NE(storeTracker, nullptr);
        ASSERT_EQ(storeTracker->GetTrackedAssets().size(), 1u);
        EXPECT_EQ(storeTracker->GetTrackedAssets()[0].GetId(), known);
    }
    // A fix-up may hand over to another or drop itself while it runs: what it captured stays alive
    // until it returns, and the next reference gets whatever it left set. Nothing captured is read
    // after the hand-over, so only the sentinel's own flag tells when the capture went.
    bool s_fixUpCaptureGone = false;

    // Needs no fixture, since the references it passes are default ones and the tracker is called
    // directly.
    TEST(SerializedAssetTrackerFixUp, AFixUpThatReplacesItselfRunsToItsEndAndTheNextReferenceGetsTheNewOne)
    {
        // Kept behind a shared pointer so that copying or moving the fix-up does not run the
        // destructor. The flag is raised only when the last copy of the capture goes.
        struct Sentinel
        {
            ~Sentinel() { s_fixUpCaptureGone = true; }
        };
        struct Case
        {
            const char* m_name;
            bool m_replace;
            const char* m_nextHint;
        };
        // In the first case the running fix-up installs one that writes "second", which the next
        // reference then shows. In the second it installs an empty one, so the next reference
        // keeps its empty hint.
        const Case cases[] = { { "handed over", true, "second" }, { "dropped", false, "" } };
        for (const Case& c : cases)
        {
            SerializedAssetTracker tracker;
            s_fixUpCaptureGone = false;
            // Starts as true so that a fix-up that never ran fails the check instead of passing it
            // unnoticed.
            bool goneWhileRunning = true;
            bool* const seen = &goneWhileRunning;
            tracker.SetAssetFixUp([&tracker, replace = c.m_replace, seen, sentinel = std::make_shared<Sentinel>()](Asset<AssetData>& asset) {
                // The pointer is copied to the stack before the hand-over, because the captures
                // may be gone afterwards. The replace flag is read while the new fix-up is being
                // built, which is also before the hand-over, and asset is a parameter, not a
                // capture.
                bool* const report = seen;
                tracker.SetAssetFixUp(replace ? SerializedAssetTracker::AssetFixUp([](Asset<AssetData>& next) { next.SetHint("second"); })
                                              : SerializedAssetTracker::AssetFixUp());
                *report = s_fixUpCaptureGone;
                asset.SetHint("first");
            });
            Asset<AssetData> one;
            tracker.FixUpAsset(one);
            EXPECT_FALSE(goneWhileRunning) << c.m_name;
            EXPECT_EQ(one.GetHint(), "first") << c.m_name;
            EXPECT_TRUE(s_fixUpCaptureGone) << c.m_name << ": the replaced fix-up is let go once it returned";
            Asset<AssetData> two;
            tracker.FixUpAsset(two);
            EXPECT_EQ(two.GetHint(), c.m_nextHint) << c.m_name;
        }
    }

    TEST_F(AssetJson, TheEntryPointsHandTrackedAssetsBackInTheCallersMetadata)
    {
        // No asset is added under this id, so both directions have to track a reference that has
        // no data behind it.
        const Asset<AssetData> asset(AssetId(VQ::Uuid::CreateName("tracked"), 4), TextAsset::RTTI_Type(), "tracked.txt");
        const VQ::Uuid type = VQ::VqTypeInfo<Asset<AssetData>>::Uuid();

        rapidjson::Document document;
        VQ::JsonSerializerSettings storeSettings;
        storeSettings.m_serializeContext = &m_serialize;
        storeSettings.m_registrationContext = &m_json;
        ASSERT_TRUE(storeSettings.m_metadata.Add(SerializedAssetTracker::RTTI_Type(), SerializedAssetTracker()));
        VQ::JsonSerialization::Store(document, document.GetAllocator(), &asset, nullptr, type, storeSettings);
        const auto* stored = storeSettings.m_metadata.Find<SerializedAssetTracker>(SerializedAssetTracker::RTTI_Type());
        ASSERT_NE(stored, nullptr);
        ASSERT_EQ(stored->GetTrackedAssets().size(), 1u);
        EXPECT_EQ(stored->GetTrackedAssets().front().GetId(), asset.GetId());

        // The load has a tracker separate from the store's, so its count of one is not mixed with
        // the record made while storing.
        ASSERT_TRUE(m_loadSettings.m_metadata.Add(SerializedAssetTracker::RTTI_Type(), SerializedAssetTracker()));
        Asset<AssetData> loaded;
        VQ::JsonSerialization::Load(&loaded, type, document, m_loadSettings);
        EXPECT_EQ(loaded.GetId(), asset.GetId());
        const auto* read = m_loadSettings.m_metadata.Find<SerializedAssetTracker>(SerializedAssetTracker::RTTI_Type());
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetTrackedAssets().size(), 1u);
        EXPECT_EQ(read->GetTrackedAssets().front().GetId(), asset.GetId());
    }

    TEST_F(AssetJson, AHintIsStoredWholeEvenWithANulInside)
    {
        // A hint read from a binary object stream is any bytes.
        const VQStd::string hint("models/a\0b.txt", 14);
        // The hint's length of 14 is given explicitly and counts the NUL. Built from the literal
        // alone, the string would end after the 8 characters of "models/a" and the test would
        // prove nothing.
        const Asset<AssetData> asset(AssetId(VQ::Uuid::CreateName("nul hint"), 1), TextAsset::RTTI_Type(), hint);
        rapidjson::Document document;
        VQ::JsonSerializerSettings storeSettings;
        storeSettings.m_serializeContext = &m_serialize;
        storeSettings.m_registrationContext = &m_json;
        VQ::JsonSerializerContext storeContext(storeSettings, document.GetAllocator());
        rapidjson::Value stored;
        m_serializer.Store(stored, &asset, nullptr, VQ::VqTypeInfo<Asset<AssetData>>::Uuid(), storeContext);
        ASSERT_TRUE(stored.IsObject() && stored.HasMember("assetHint"));
        // Compares by the stored length, since reading the value as a C string would stop at the
        // NUL and hide whether the rest was kept.
        EXPECT_EQ(VQStd::string(stored["assetHint"].GetString(), stored["assetHint"].GetStringLength()), hint);
    }

    TEST_F(AssetJson, AnIdStoredAgainstADefaultReadsBackOverThatDefault)
    {
        // Store leaves out the parts of the id that equal the default's; a field is loaded over its default, so
        // the parts left out must come from there. Read from a fresh id instead, they came back null.
        const VQ::Uuid guid = VQ::Uuid::CreateName("json default");
        const Asset<AssetData> defaultAsset(AssetId(guid, 7), TextAsset::RTTI_Type());
        struct Case
        {
            const char* m_name;
            AssetId m_id;
        };
        // Against the default of guid and 7, the first case differs only in the product number, so
        // just 5 is written and the guid is left out. The second differs only in the guid, so the
        // 7 is left out.
        const Case cases[] = {
            { "another product of the default's source", AssetId(guid, 5) },
            { "another source, same product number", AssetId(VQ::Uuid::CreateName("json other"), 7) },
        };
        for (const Case& c : cases)
        {
            const Asset<AssetData> asset(c.m_id, TextAsset::RTTI_Type());
            rapidjson::Document document;
            VQ::JsonSerializerSettings storeSettings;
            storeSettings.m_serializeContext = &m_serialize;
            storeSettings.m_registrationContext = &m_json;
            VQ::JsonSerializerContext storeContext(storeSettings, document.GetAllocator());
            rapidjson::Value stored;
            m_serializer.Store(stored, &asset, &defaultAsset, VQ::VqTypeInfo<Asset<AssetData>>::Uuid(), storeContext);
            ASSERT_TRUE(stored.IsObject() && stored.HasMember("assetId")) << c.m_name;
            // One member shows that the equal half really was left out. With both written, the
            // load below would succeed without ever needing the default.
            EXPECT_EQ(stored["assetId"].MemberCount(), 1u) << c.m_name;

            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            stored.Accept(writer);
            // Loads over the same default the store compared with. The first case reads 5 from the
            // text and takes the guid from the default; a different default here would give a
            // different id.
            const Asset<AssetData> loaded = LoadFrom(buffer.GetString(), defaultAsset);
            EXPECT_EQ(loaded.GetId(), c.m_id) << c.m_name << ": " << buffer.GetString();
        }
    }
} // namespace
