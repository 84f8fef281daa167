#pragma once
// The renderer's buffer system running over an asset manager of its own, for
// tests that make buffers from the common pools without a whole asset system:
// buffers are products built in memory and released through the manager.
// Needs the test hardware interface while it lives; make it after it.

#include <Lumora/RPI.Public/Buffer/BufferSystem.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>
#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <VqCore/Asset/AssetManager.h>

namespace VqTest::Rpi
{
    class RunningBufferSystem
    {
    public:
        //! Without an asset manager, one of its own is made and destroyed with it.
        RunningBufferSystem()
            : m_ownsAssetManager(!VQ::Data::AssetManager::IsReady())
        {
            if (m_ownsAssetManager)
            {
                VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            }
            VQ::Data::AssetManager::Instance().RegisterHandler(new VQ::RPI::AssetHandler<VQ::RPI::BufferAsset>(), VQ::RPI::BufferAsset::RTTI_Type());
            VQ::Data::AssetManager::Instance().RegisterHandler(
                new VQ::RPI::AssetHandler<VQ::RPI::ResourcePoolAsset>(), VQ::RPI::ResourcePoolAsset::RTTI_Type());
            m_system.Init();
        }
        ~RunningBufferSystem()
        {
            m_system.Shutdown();
            if (m_ownsAssetManager)
            {
                VQ::Data::AssetManager::Destroy();
            }
        }
        RunningBufferSystem(const RunningBufferSystem&) = delete;
        RunningBufferSystem& operator=(const RunningBufferSystem&) = delete;

        VQ::RPI::BufferSystem& System() { return m_system; }

    private:
        bool m_ownsAssetManager;
        VQ::RPI::BufferSystem m_system;
    };
} // namespace VqTest::Rpi
