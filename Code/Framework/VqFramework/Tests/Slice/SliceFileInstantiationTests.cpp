// Slices instantiated straight from their files, as the tools that have no
// asset manager do: a path map takes each referenced slice's hint to its file.

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceAssetHandler.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace VQ
{
    // Puts an entity straight into the component's own list, so that a slice owning an entity can
    // be built in memory and written out without any asset behind it.
    struct SliceComponentTestAccess
    {
        static void AddOwnEntity(SliceComponent& component, Entity* entity) { component.m_entities.push_back(entity); }
    };
} // namespace VQ

namespace
{
    using VQ::EntityId;
    using VQ::SliceComponent;

    // The id stored in the slice file. The test later uses it as the key into the instance's id
    // map and checks that the copy does not carry it.
    const EntityId BaseEntity(7);

    // Sets up what reading a slice from disk needs: a file IO, an asset manager with a slice
    // handler, and a serialize context that knows the reflected types. The same context writes the
    // file and reads it back.
    class SliceFileInstantiationTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            VQ::Data::AssetManager::Instance().RegisterHandler(new VQ::SliceAssetHandler(&m_context), VQ::SliceAsset::RTTI_Type());
            VQ::Entity::Reflect(&m_context);
            VQ::DataPatch::Reflect(&m_context);
            VQ::SliceComponent::Reflect(&m_context);
            VQ::SliceMetadataInfoComponent::Reflect(&m_context);
        }
        void TearDown() override
        {
            // Undoes SetUp in reverse: the manager goes while the file IO and the serialize
            // context used by its handler still exist.
            VQ::Data::AssetManager::Destroy();
            VQ::IO::FileIOBase::SetInstance(nullptr);
        }

        //! Writes a slice file whose component owns one entity named "from the file".
        std::string WriteBaseSlice()
        {
            VQ::Entity root("root");
            auto* component = new SliceComponent();
            root.AddComponent(component);
            // The entity belongs to the slice component, not to root, so it comes back from the
            // file as one of the slice's new entities.
            VQ::SliceComponentTestAccess::AddOwnEntity(*component, new VQ::Entity(BaseEntity, "from the file"));
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &root, VQ::Entity::RTTI_Type(), &m_context));
            const std::string path = m_temp.Path("base.slice");
            // The unnamed stream is closed at the end of the statement, so the file is complete
            // before its path is returned.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            return path;
        }

        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        VQ::SerializeContext m_context;
    };

    TEST_F(SliceFileInstantiationTest, AReferenceReadsItsSliceFromTheMappedFileAndInstantiatesIt)
    {
        const std::string path = WriteBaseSlice();
        // The asset starts with an id but no component. Only Instantiate can fill it, which is why
        // a non-null GetComponent() later proves that the file was read.
        auto* referencedData = new VQ::SliceAsset(VQ::Data::AssetId(VQ::Uuid::CreateString("{F11E0000-0000-4000-8000-000000000001}"), 0));
        VQ::Data::Asset<VQ::SliceAsset> referenced(referencedData, VQ::Data::AssetLoadBehavior::Default);
        referenced.SetHint("base.slice");

        SliceComponent owner;
        owner.SetSerializeContext(&m_context);
        // This refers to an element inside the owner's container, so no further slice may be added
        // while it is in use.
        SliceComponent::SliceReference& reference = owner.GetSlices().emplace_back();
        reference.m_asset = referenced;
        // The instance exists before Instantiate but has no entities yet; the call has to fill it
        // rather than create one.
        reference.CreateEmptyInstance();
        // The key must equal the hint set above: "base.slice" leads to the full path in the
        // temporary folder.
        SliceComponent::SliceAssetToSliceAssetPathMap paths{ { "base.slice", path } };

        // Recording starts only now, so the errors checked below come from Instantiate and not
        // from writing the file.
        VqTest::RecordingTrace trace;
        ASSERT_EQ(owner.Instantiate(&m_context, &paths), SliceComponent::InstantiateResult::Succeeded)
            << (trace.Errors().empty() ? std::string() : trace.Errors().front());
        ASSERT_NE(referencedData->GetComponent(), nullptr) << "the referenced asset now holds the slice read from the file";
        ASSERT_EQ(referencedData->GetComponent()->GetNewEntities().size(), 1u);
        EXPECT_EQ(referencedData->GetComponent()->GetNewEntities().front()->GetId(), BaseEntity);

        ASSERT_EQ(reference.GetInstances().size(), 1u) << "the instance is filled, not dropped as empty";
        const SliceComponent::SliceInstance* instance = &*reference.GetInstances().begin();
        ASSERT_NE(instance->GetInstantiated(), nullptr);
        ASSERT_EQ(instance->GetInstantiated()->m_entities.size(), 1u);
        const VQ::Entity& copy = *instance->GetInstantiated()->m_entities.front();
        EXPECT_EQ(copy.GetName(), "from the file");
        // The map leads from the id in the file to the id in this instance: looking up 7 gives the
        // id of the copy, which must differ from 7.
        EXPECT_EQ(copy.GetId(), instance->GetEntityIdMap().at(BaseEntity));
        EXPECT_NE(copy.GetId(), BaseEntity) << "copied under a fresh id";
        // The message is built only when the check fails, and then the list has a first element to
        // show.
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
    }
} // namespace
