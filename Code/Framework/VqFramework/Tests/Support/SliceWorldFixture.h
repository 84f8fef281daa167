#pragma once
// A component application (which knows slices) that knows transforms, with an asset
// manager that loads slices: the world the game entity context and its
// ownership service live in. Queued tick functions left by a test run before
// the world goes.

#include <Tests/Support/EntityApplicationFixture.h>

#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Entity/GameEntityContextBus.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Slice/SliceAssetHandler.h>
#include <VqCore/Slice/SliceComponent.h>

#include <functional>
#include <memory>

namespace VqComponentTest
{
    class SliceWorldFixture : public EntityApplicationFixture
    {
    protected:
        explicit SliceWorldFixture(std::vector<VQ::ComponentDescriptor*> descriptors = {})
            : EntityApplicationFixture(AndTransform(std::move(descriptors)))
        {
            VQ::SerializeContext* context = m_application.GetSerializeContext();
            VQ::DataPatch::Reflect(context);
            VQ::EntityUtils::Reflect(context);
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            m_sliceHandler = std::make_unique<VQ::SliceAssetHandler>(context);
            VQ::Data::AssetManager::Instance().RegisterHandler(m_sliceHandler.get(), VQ::SliceAsset::RTTI_Type());
        }

        ~SliceWorldFixture() override
        {
            VQ::TickBus::ExecuteQueuedEvents();
            VQ::TickBus::ClearQueuedEvents();
            VQ::Data::AssetManager::Instance().UnregisterHandler(m_sliceHandler.get());
            VQ::Data::AssetManager::Destroy();
        }

        //! A ready slice asset in the manager whose entities are made by the callback (ids as given).
        template<class MakeEntities>
        VQ::Data::Asset<VQ::Data::AssetData> ReadySlice(const VQ::Data::AssetId& id, MakeEntities&& makeEntities)
        {
            VQ::Data::Asset<VQ::SliceAsset> asset =
                VQ::Data::AssetManager::Instance().CreateAsset(id, VQ::SliceAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
            auto* root = new VQ::Entity("slice root");
            auto* component = new VQ::SliceComponent();
            root->AddComponent(component);
            makeEntities(*component);
            component->SetSerializeContext(m_application.GetSerializeContext());
            component->SetOwnerAsset(asset.Get());
            asset.Get()->SetData(root, component);
            return asset;
        }

        //! An entity with a transform at the local translation, under the parent when one is given.
        static VQ::Entity* WithTransform(VQ::EntityId id, const char* name, float x, VQ::EntityId parent = VQ::EntityId())
        {
            auto* entity = new VQ::Entity(id, name);
            auto* transform = entity->CreateComponent<VqFramework::TransformComponent>();
            VQ::TransformConfig config(VQ::Transform::CreateTranslation(VQ::Vector3(x, 0.0f, 0.0f)));
            config.m_parentId = parent;
            transform->SetConfiguration(config);
            return entity;
        }

        //! A saved level: a root entity whose slice holds one entity with a transform, as a level file holds it.
        VQ::IO::ByteContainerStream::Container LevelBytes(VQ::EntityId id, const char* name)
        {
            VQ::Entity level("level");
            auto* levelSlice = new VQ::SliceComponent();
            level.AddComponent(levelSlice);
            levelSlice->SetSerializeContext(m_application.GetSerializeContext());
            levelSlice->AddEntity(WithTransform(id, name, 0.0f));
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &level, VQ::Entity::RTTI_Type(), m_application.GetSerializeContext()));
            return bytes;
        }

        std::unique_ptr<VQ::SliceAssetHandler> m_sliceHandler;

    private:
        static std::vector<VQ::ComponentDescriptor*> AndTransform(std::vector<VQ::ComponentDescriptor*> descriptors)
        {
            descriptors.insert(descriptors.begin(), VqFramework::TransformComponent::CreateDescriptor());
            return descriptors;
        }
    };

    //! Runs its action when it hears the game reset, or its entities about to start (a level's load).
    struct GameListener : VqFramework::GameEntityContextEventBus::Handler
    {
        GameListener(std::function<void()> onReset, std::function<void()> onPreStart)
            : m_onReset(std::move(onReset))
            , m_onPreStart(std::move(onPreStart))
        {
            BusConnect();
        }
        ~GameListener() override { BusDisconnect(); }
        void OnGameEntitiesReset() override
        {
            if (m_onReset)
            {
                m_onReset();
            }
        }
        void OnPreGameEntitiesStarted() override
        {
            if (m_onPreStart)
            {
                m_onPreStart();
            }
        }
        std::function<void()> m_onReset;
        std::function<void()> m_onPreStart;
    };
} // namespace VqComponentTest
