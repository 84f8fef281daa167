#pragma once
// A running asset system over a test renderer with a buffer system between
// Init and Shutdown, and helpers that build buffer and pool assets in memory.
// Derived fixtures choose the number of devices.

#include <Tests/RPI/ProductAssetFixture.h>

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Buffer/BufferPool.h>
#include <Lumora/RPI.Public/Buffer/BufferSystem.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAssetCreator.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <RHI/TestBufferPool.h>
#include <RHI/TestRhiEnvironment.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace RpiTest
{
    class BufferTest : public ProductAssetTest
    {
    protected:
        virtual int DeviceCount() const { return 1; }

        void SetUp() override
        {
            ProductAssetTest::SetUp();
            m_rhi = std::make_unique<VqTest::Rhi::TestRhiEnvironment>(DeviceCount());
            m_system = std::make_unique<BufferSystem>();
            m_system->Init();
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_system->Shutdown();
            m_system.reset();
            m_rhi.reset();
            ProductAssetTest::TearDown();
        }

        static VQ::RHI::BufferDescriptor Descriptor(uint64_t byteCount, VQ::RHI::BufferBindFlags bindFlags)
        {
            VQ::RHI::BufferDescriptor descriptor;
            descriptor.m_byteCount = byteCount;
            descriptor.m_bindFlags = bindFlags;
            return descriptor;
        }

        //! A ready buffer asset; empty bytes give an asset without initial data. Its view runs from the element
        //! offset to the end of the buffer.
        static Asset<BufferAsset> MakeAsset(const std::string& name, const VQ::RHI::BufferDescriptor& descriptor,
            const std::vector<uint8_t>& bytes, CommonBufferPoolType poolType, const Asset<ResourcePoolAsset>& poolAsset = {},
            uint32_t elementSize = 4, uint32_t elementOffset = 0)
        {
            BufferAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetBufferName(name);
            creator.SetBuffer(bytes.empty() ? nullptr : bytes.data(), bytes.size(), descriptor);
            creator.SetBufferViewDescriptor(VQ::RHI::BufferViewDescriptor::CreateStructured(
                elementOffset, static_cast<uint32_t>(descriptor.m_byteCount / elementSize) - elementOffset, elementSize));
            if (poolAsset.GetId().IsValid())
            {
                creator.SetPoolAsset(poolAsset);
            }
            creator.SetUseCommonPool(poolType);
            Asset<BufferAsset> result;
            EXPECT_TRUE(creator.End(result)) << name;
            return result;
        }

        //! A ready pool asset; a null descriptor gives an asset without one.
        static Asset<ResourcePoolAsset> MakePoolAsset(const std::string& name, std::unique_ptr<VQ::RHI::ResourcePoolDescriptor> descriptor)
        {
            ResourcePoolAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetPoolName(name);
            if (descriptor)
            {
                creator.SetPoolDescriptor(std::move(descriptor));
            }
            Asset<ResourcePoolAsset> result;
            EXPECT_TRUE(creator.End(result)) << name;
            return result;
        }

        static std::unique_ptr<VQ::RHI::BufferPoolDescriptor> PoolDescriptor(VQ::RHI::BufferBindFlags bindFlags, VQ::RHI::HeapMemoryLevel heap)
        {
            auto descriptor = std::make_unique<VQ::RHI::BufferPoolDescriptor>();
            descriptor->m_bindFlags = bindFlags;
            descriptor->m_heapMemoryLevel = heap;
            return descriptor;
        }

        //! The test back end's device pool of a hardware pool.
        static VqTest::Rhi::TestDeviceBufferPool& DevicePool(const VQ::RHI::BufferPool& pool, int deviceIndex = 0)
        {
            return static_cast<VqTest::Rhi::TestDeviceBufferPool&>(*pool.GetDeviceBufferPool(deviceIndex));
        }
        VqTest::Rhi::TestDeviceBufferPool& CommonDevicePool(CommonBufferPoolType type, int deviceIndex = 0)
        {
            return DevicePool(*m_system->GetCommonBufferPool(type), deviceIndex);
        }
        //! The static input-assembly pool's device pool, set to stream and to hold each stream's end until
        //! CompleteHeldStreams, as a GPU copy still under way.
        VqTest::Rhi::TestDeviceBufferPool& HoldStaticInputAssemblyStreams()
        {
            VqTest::Rhi::TestDeviceBufferPool& devicePool = CommonDevicePool(CommonBufferPoolType::StaticInputAssembly);
            devicePool.SetStreamingSupported(true);
            devicePool.SetStreamCompletionHeld(true);
            return devicePool;
        }
        //! A ready asset of the bytes for the static input-assembly pool: past the inline limit, they are streamed.
        static Asset<BufferAsset> MakeStaticInputAssemblyAsset(const std::string& name, const std::vector<uint8_t>& bytes)
        {
            const VQ::RHI::BufferDescriptor descriptor =
                Descriptor(bytes.size(), VQ::RHI::BufferBindFlags::InputAssembly | VQ::RHI::BufferBindFlags::ShaderRead);
            return MakeAsset(name, descriptor, bytes, CommonBufferPoolType::StaticInputAssembly);
        }
        //! The bytes of the buffer's memory on the device.
        std::vector<uint8_t> Memory(Buffer& buffer, const VQ::RHI::BufferPool& pool, int deviceIndex = 0)
        {
            return DevicePool(pool, deviceIndex).Memory(*buffer.GetRHIBuffer()->GetDeviceBuffer(deviceIndex));
        }

        //! Waits up to a few seconds for the condition, which another thread makes true.
        template<class Condition>
        static bool Eventually(Condition&& condition)
        {
            for (int attempt = 0; attempt < 400 && !condition(); ++attempt)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return condition();
        }

        std::unique_ptr<VqTest::Rhi::TestRhiEnvironment> m_rhi;
        std::unique_ptr<BufferSystem> m_system;
    };
} // namespace RpiTest
