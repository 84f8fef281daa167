/*
 * Runs a slice asset handler against byte buffers in memory: slices are built and saved by the
 * fixture, loaded into assets through the handler, and inspected or saved again. The fixture
 * registers one handler with the asset manager for both slice types and unregisters it before the
 * manager goes away. Refusals are tested as closely as successes, by return value, by the asserts
 * and errors recorded in a trace, and by what is left in the asset or output buffer. The last test
 * asks for type information over the bus instead of loading anything.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Slice/SliceAssetHandler.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using VQ::SliceAsset;
    using VQ::SliceComponent;
    using VQ::Data::AssetHandler;

    const VQ::Data::AssetId SliceId(VQ::Uuid::CreateString("{5A1D0000-0000-4000-8000-000000000001}"), 0);

    // The asset manager is a global instance, so each test creates it in the constructor and
    // destroys it in the destructor. The handler is a member: it already exists when the
    // constructor body registers it and is still alive when the destructor body takes it back.
    class SliceAssetHandlerTest : public VqSliceTest::SliceTest
    {
    protected:
        SliceAssetHandlerTest()
        {
            VQ::SliceMetadataInfoComponent::Reflect(&m_context);
            // The manager hands released assets back to the handler.
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            // The manager must exist before this call. The same handler is registered once per
            // asset type, while the single UnregisterHandler call in the destructor names only the
            // handler.
            VQ::Data::AssetManager::Instance().RegisterHandler(&m_handler, SliceAsset::RTTI_Type());
            VQ::Data::AssetManager::Instance().RegisterHandler(&m_handler, VQ::DynamicSliceAsset::RTTI_Type());
        }
        ~SliceAssetHandlerTest() override
        {
            // The manager would delete a handler it still holds.
            VQ::Data::AssetManager::Instance().UnregisterHandler(&m_handler);
            VQ::Data::AssetManager::Destroy();
        }

        // Opens the stream on a buffer built from the given range, so a load reads from memory and
        // no file is involved.
        std::shared_ptr<VQ::Data::AssetDataStream> StreamOf(const VqSliceTest::Bytes& bytes)
        {
            auto stream = std::make_shared<VQ::Data::AssetDataStream>();
            stream->Open(VQ::Data::AssetDataStream::Buffer(bytes.begin(), bytes.end()));
            return stream;
        }

        //! A fresh asset of the handler's making, held the way the manager holds one while it loads.
        VQ::Data::Asset<VQ::Data::AssetData> NewAsset(const VQ::Data::AssetType& type = SliceAsset::RTTI_Type())
        {
            return VQ::Data::Asset<VQ::Data::AssetData>(m_handler.CreateAsset(SliceId, type), VQ::Data::AssetLoadBehavior::Default);
        }

        //! A slice root with one own entity, as bytes of the given form.
        VqSliceTest::Bytes SliceBytes(VQ::DataStream::StreamType type)
        {
            VQ::Entity root("slice root");
            auto* component = new SliceComponent();
            root.AddComponent(component);
            // Id 42 and the name "own" are what the tests look for after loading, to prove that
            // the contents survived and not just the root.
            VQ::SliceComponentTestAccess::AddOwnEntity(*component, new VQ::Entity(VQ::EntityId(42), "own"));
            return Save(root, type);
        }

        VQ::SliceAssetHandler m_handler{ &m_context };
    };

    // The created assets are never wrapped in an Asset here, so unique_ptr has to free them.
    TEST_F(SliceAssetHandlerTest, CreatesBothSliceTypesAndRefusesOthers)
    {
        std::unique_ptr<VQ::Data::AssetData> dynamic(m_handler.CreateAsset(SliceId, VQ::DynamicSliceAsset::RTTI_Type()));
        ASSERT_NE(dynamic, nullptr);
        EXPECT_EQ(dynamic->RTTI_GetType(), VQ::DynamicSliceAsset::RTTI_Type());
        EXPECT_NE(VQ::RttiCast<SliceAsset>(dynamic.get()), nullptr) << "a dynamic slice is also a slice";
        EXPECT_EQ(dynamic->GetId(), SliceId);
        EXPECT_EQ(dynamic->GetStatus(), VQ::Data::AssetStatus::NotLoaded);
        std::unique_ptr<VQ::Data::AssetData> plain(m_handler.CreateAsset(SliceId, SliceAsset::RTTI_Type()));
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->RTTI_GetType(), SliceAsset::RTTI_Type());

        VqTest::RecordingTrace trace;
        // An entity type stands in for a type the handler does not deal with. The refusal has two
        // halves, a null result and an assert, and both are checked.
        EXPECT_EQ(m_handler.CreateAsset(SliceId, VQ::Entity::RTTI_Type()), nullptr);
        EXPECT_TRUE(trace.HasAssert("This handler deals only with SliceAsset type!"));

        VQ::Data::AssetTypeList types;
        m_handler.GetHandledAssetTypes(types);
        // The lists are compared in order, so the plain slice type has to be reported before the
        // dynamic one.
        EXPECT_EQ(types, (VQ::Data::AssetTypeList{ SliceAsset::RTTI_Type(), VQ::DynamicSliceAsset::RTTI_Type() }));
    }

    TEST_F(SliceAssetHandlerTest, LoadsEveryFormOfSliceFileIntoTheAssetAndTheComponentLearnsItsOwner)
    {
        for (VQ::DataStream::StreamType type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary, VQ::DataStream::StreamJson })
        {
            SCOPED_TRACE(static_cast<int>(type));
            VQ::Data::Asset<VQ::Data::AssetData> asset = NewAsset();
            // This filter turns down every dependency it is asked about; the slice itself must
            // still load completely.
            const VQ::Data::AssetFilterCB filter = [](const VQ::Data::AssetFilterInfo&) { return false; };
            m_handler.SetFilterFlags(0);
            // Created anew for each form, so the one error expected below is counted from zero. It
            // is already recording when SliceBytes runs in the load call, so building the bytes
            // must not raise an error either.
            VqTest::RecordingTrace trace;
            ASSERT_EQ(m_handler.LoadAssetData(asset, StreamOf(SliceBytes(type)), filter), AssetHandler::LoadResult::LoadComplete);
            auto* slice = VQ::RttiCast<SliceAsset>(asset.GetData());
            ASSERT_NE(slice->GetEntity(), nullptr);
            EXPECT_EQ(slice->GetEntity()->GetName(), "slice root");
            SliceComponent* component = slice->GetComponent();
            ASSERT_NE(component, nullptr);
            EXPECT_EQ(component->GetOwnerAsset(), slice);
            ASSERT_EQ(trace.Errors().size(), 1u) << "it has started listening, and no application gives it a context";
            // rfind with start position 0 can match only at the beginning, so this is a test for a
            // prefix and leaves the rest of the message open.
            EXPECT_EQ(trace.Errors().front().rfind("Slices: SliceComponent: No serialize context provided!", 0), 0u);
            ASSERT_EQ(component->GetNewEntities().size(), 1u);
            EXPECT_EQ(component->GetNewEntities().front()->GetId(), VQ::EntityId(42));
        }
    }

    TEST_F(SliceAssetHandlerTest, ASavedSliceIsXmlAndLoadsBack)
    {
        VQ::Data::Asset<VQ::Data::AssetData> asset = NewAsset();
        // The slice is loaded from binary on purpose: the XML found after saving then comes from
        // the handler's choice of format and not from the form of the input.
        ASSERT_EQ(m_handler.LoadAssetData(asset, StreamOf(SliceBytes(VQ::DataStream::StreamBinary)), {}), AssetHandler::LoadResult::LoadComplete);
        VqSliceTest::Bytes saved;
        VQ::IO::ByteContainerStream stream(&saved);
        ASSERT_TRUE(m_handler.SaveAssetData(asset, &stream));
        EXPECT_EQ(ToText(saved).rfind("<ObjectStream", 0), 0u) << ToText(saved).substr(0, 80);

        VQ::Data::Asset<VQ::Data::AssetData> again = NewAsset();
        ASSERT_EQ(m_handler.LoadAssetData(again, StreamOf(saved), {}), AssetHandler::LoadResult::LoadComplete);
        // Reaching the own entity by name shows that the saved text carries the component's
        // contents, beyond being well formed.
        EXPECT_EQ(VQ::RttiCast<SliceAsset>(again.GetData())->GetComponent()->GetNewEntities().front()->GetName(), "own");
    }

    // The XML form reaches the stream only when the object stream is finalized: a stream that takes
    // no bytes there is a failed save, not a saved slice.
    TEST_F(SliceAssetHandlerTest, ASaveThatCannotWriteItsBytesFails)
    {
        // Claims to be open and writable but accepts zero bytes per write, so the returned count
        // is the only sign that the data went nowhere. A save that ignores that count would report
        // success.
        struct RefusingStream : VQ::IO::GenericStream
        {
            bool IsOpen() const override { return true; }
            bool CanSeek() const override { return false; }
            bool CanRead() const override { return false; }
            bool CanWrite() const override { return true; }
            void Seek(VQ::IO::OffsetType, SeekMode) override {}
            VQ::IO::SizeType Read(VQ::IO::SizeType, void*) override { return 0; }
            VQ::IO::SizeType Write(VQ::IO::SizeType, const void*) override { return 0; }
            VQ::IO::SizeType GetCurPos() const override { return 0; }
            VQ::IO::SizeType GetLength() const override { return 0; }
        } refusing;
        VQ::Data::Asset<VQ::Data::AssetData> asset = NewAsset();
        ASSERT_EQ(m_handler.LoadAssetData(asset, StreamOf(SliceBytes(VQ::DataStream::StreamBinary)), {}), AssetHandler::LoadResult::LoadComplete);
        VqSliceTest::Bytes saved;
        VQ::IO::ByteContainerStream taking(&saved);
        // The control case: since this save works, the refusal on the next line can only come from
        // the stream and not from the slice.
        ASSERT_TRUE(m_handler.SaveAssetData(asset, &taking)) << "the same slice saves where the bytes are taken";
        EXPECT_FALSE(m_handler.SaveAssetData(asset, &refusing));

        // The save job hands over the save file even when it did not open: nothing may be written into it.
        VQ::IO::FileIOStream closed;
        // Drops what the earlier saves may have recorded, so the empty assert list below speaks
        // for the closed stream alone. That stream has to be turned down by the return value,
        // without an assert.
        m_trace.Clear();
        EXPECT_FALSE(m_handler.SaveAssetData(asset, &closed));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(SliceAssetHandlerTest, BadInputIsReportedAndLoadsNothing)
    {
        VQ::Entity plainRoot("no slice here");
        // Keeps the first 60 characters of a real slice file: it begins like a proper object
        // stream but breaks off before the root is complete.
        const std::string truncatedXml = ToText(SliceBytes(VQ::DataStream::StreamXml)).substr(0, 60);
        struct Case
        {
            const char* m_name;
            VqSliceTest::Bytes m_bytes;
        };
        // The cases fail at different depths. The first three never yield a complete object, the
        // fourth yields an entity that lacks the slice component, and the fifth yields the right
        // component but no entity around it.
        const Case cases[] = {
            { "empty", {} },
            { "not an object stream", FromText("just some text") },
            { "truncated", FromText(truncatedXml) },
            { "a root without slice component", Save(plainRoot, VQ::DataStream::StreamXml) },
            { "a slice component as the root", Save(SliceComponent(), VQ::DataStream::StreamXml) },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // A new asset per case keeps one case's outcome from reaching the next. Besides the
            // error result, the asset must still have neither root nor component, so a half-loaded
            // slice would be noticed.
            VQ::Data::Asset<VQ::Data::AssetData> asset = NewAsset();
            VqTest::RecordingTrace trace;
            EXPECT_EQ(m_handler.LoadAssetData(asset, StreamOf(c.m_bytes), {}), AssetHandler::LoadResult::Error);
            auto* slice = VQ::RttiCast<SliceAsset>(asset.GetData());
            EXPECT_EQ(slice->GetEntity(), nullptr);
            EXPECT_EQ(slice->GetComponent(), nullptr);
        }

        // Repeats the case of the root without a slice component, this time to pin down the exact
        // message.
        VQ::Data::Asset<VQ::Data::AssetData> asset = NewAsset();
        VqTest::RecordingTrace trace;
        m_handler.LoadAssetData(asset, StreamOf(Save(plainRoot, VQ::DataStream::StreamXml)), {});
        const std::string expected = "Slices: Slice entity 0x" + [&]()
        {
            char text[16];
            // The message shows the low 32 bits of the id as at least eight hex digits, so an id
            // of 42 would read 0000002a. Eight digits and the terminator fit the 16 characters.
            // The id is taken from the entity because the test does not choose it.
            std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(static_cast<VQ::u64>(plainRoot.GetId())));
            return std::string(text);
        }() + " (no slice here) doesn't have SliceComponent!";
        // Comparing the whole list also demands that this is the only error raised.
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ expected });
    }

    TEST_F(SliceAssetHandlerTest, AssetsOfOtherTypesAndMissingPartsAreRefused)
    {
        VqTest::RecordingTrace trace;
        // Holds no asset data at all, which the handler has to treat like an asset of a foreign
        // type.
        VQ::Data::Asset<VQ::Data::AssetData> none;
        EXPECT_EQ(m_handler.LoadAssetData(none, StreamOf(SliceBytes(VQ::DataStream::StreamXml)), {}), AssetHandler::LoadResult::Error);
        VqSliceTest::Bytes saved;
        VQ::IO::ByteContainerStream stream(&saved);
        EXPECT_FALSE(m_handler.SaveAssetData(none, &stream));
        // One assert from the load and one from the save.
        EXPECT_EQ(trace.Asserts().size(), 2u);
        EXPECT_TRUE(trace.HasAssert("This should be a slice asset, as this is the only type we process!"));

        // Here the type is right but nothing was loaded, so there is no root to write.
        VQ::Data::Asset<VQ::Data::AssetData> empty = NewAsset();
        EXPECT_FALSE(m_handler.SaveAssetData(empty, &stream)) << "no root entity";
        // Both refused saves were given this buffer, so its being empty proves that neither wrote
        // anything before failing.
        EXPECT_TRUE(saved.empty());
    }

    TEST_F(SliceAssetHandlerTest, WithoutAnySerializeContextTheHandlerReportsAndFails)
    {
        VqTest::RecordingTrace trace;
        // The missing context is reported during construction, before any asset is touched. The
        // handler stays usable as an object and can be given a context later.
        VQ::SliceAssetHandler handler(nullptr);
        EXPECT_EQ(handler.GetSerializeContext(), nullptr);
        EXPECT_EQ(trace.Errors(),
            std::vector<std::string>{ "Slices: SliceAssetHandler: No serialize context provided! We will not be able to process Slice Asset type" });
        VQ::Data::Asset<VQ::Data::AssetData> asset(handler.CreateAsset(SliceId, SliceAsset::RTTI_Type()), VQ::Data::AssetLoadBehavior::Default);
        // The bytes come from the fixture, which has a context, so the input is valid and the
        // failure is due to this handler's missing context.
        EXPECT_EQ(handler.LoadAssetData(asset, StreamOf(SliceBytes(VQ::DataStream::StreamXml)), {}), AssetHandler::LoadResult::Error);
        handler.SetSerializeContext(&m_context);
        EXPECT_EQ(handler.GetSerializeContext(), &m_context);
    }

    // One handler answers at two bus addresses, one per asset type. Display name and extensions
    // depend on the address used for the call, while asset type and group are the same at both.
    TEST_F(SliceAssetHandlerTest, AnswersTheTypeInformationOfEachAddress)
    {
        struct Case
        {
            VQ::Data::AssetType m_address;
            std::string m_displayName;
            VQStd::vector<VQStd::string> m_extensions;
        };
        const Case cases[] = {
            { SliceAsset::RTTI_Type(), "Slice", { "slice" } },
            { VQ::DynamicSliceAsset::RTTI_Type(), "Dynamic slice", { "dynamicslice" } },
        };
        for (const Case& c : cases)
        {
            VQ::Data::AssetType type;
            VQ::AssetTypeInfoBus::EventResult(type, c.m_address, &VQ::AssetTypeInfo::GetAssetType);
            EXPECT_EQ(type, SliceAsset::RTTI_Type()) << "the slice type at both addresses";
            // Starts as null so that a call nobody answers shows up as "(none)" in the comparison,
            // instead of building a string from a null pointer.
            const char* name = nullptr;
            VQ::AssetTypeInfoBus::EventResult(name, c.m_address, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
            EXPECT_EQ(std::string(name ? name : "(none)"), c.m_displayName);
            const char* group = nullptr;
            VQ::AssetTypeInfoBus::EventResult(group, c.m_address, &VQ::AssetTypeInfo::GetGroup);
            EXPECT_EQ(std::string(group ? group : "(none)"), "Slice");
            VQStd::vector<VQStd::string> extensions;
            // The extensions come back through an argument and not as a return value, hence Event
            // in place of EventResult.
            VQ::AssetTypeInfoBus::Event(c.m_address, &VQ::AssetTypeInfo::GetAssetTypeExtensions, extensions);
            EXPECT_EQ(extensions, c.m_extensions);
        }
        EXPECT_EQ(std::string(m_handler.GetAssetTypeDisplayName()), "") << "outside a bus call no address is current";
    }
} // namespace
