/*
 * Builds the objects of the test back end, with one call log shared between them. Each creator
 * first passes its own name to Fails, which writes the log entry and decides between null and a
 * new object; most then hand the same log on, so the factory's entries and those of the objects it
 * made stand in one sequence. Fences, compilers and executers keep a reference to that log, so the
 * factory must outlive them. Settings for devices and images are applied at creation and don't
 * reach objects already handed out.
 */
#include <RHI/TestDevice.h>
#include <RHI/TestFactory.h>
#include <RHI/TestFence.h>
#include <RHI/TestFrameGraph.h>
#include <RHI/TestImagePool.h>
#include <RHI/TestQuery.h>
#include <RHI/TestScope.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestIndirectBuffers.h>
#include <RHI/TestPipelineState.h>
#include <RHI/TestShaderResourceGroup.h>
#include <RHI/TestRayTracing.h>
#include <RHI/TestSwapChain.h>
#include <RHI/TestTransientAttachmentPool.h>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    // The strings are taken by value and moved into the members, so a caller's temporaries are not
    // copied again. The log, the format list and the feature set start empty, and both switches
    // start off.
    TestFactory::TestFactory(std::vector<std::string> adapterDescriptions, std::string apiName, uint32_t apiUniqueIndex)
        : m_adapterDescriptions(std::move(adapterDescriptions))
        , m_apiName(std::move(apiName))
        , m_apiUniqueIndex(apiUniqueIndex)
    {
    }

    // Made afresh from the string given at construction, which nothing here changes later, so the
    // name stays the same for the factory's whole life.
    VQ::Name TestFactory::GetName()
    {
        return VQ::Name(m_apiName);
    }

    VQStd::vector<Ptr<PhysicalDevice>> TestFactory::EnumeratePhysicalDevices()
    {
        // The result of this record is dropped: a failure requested for this entry leaves the list
        // of adapters as it is, unlike in the creators.
        m_log.Record("Factory.EnumeratePhysicalDevices");
        VQStd::vector<Ptr<PhysicalDevice>> adapters;
        for (const std::string& description : m_adapterDescriptions)
        {
            // Each call makes new adapter objects, so two enumerations never share pointers. With
            // no descriptions the list comes back empty, which lets a test play a machine without
            // adapters.
            adapters.emplace_back(new TestPhysicalDevice(description));
        }
        return adapters;
    }

    // Turns the creator's name into a log entry, so "CreateFence" becomes "Factory.CreateFence",
    // and treats any result but Success as a refusal. The entry is written on refusal too. Call it
    // exactly once per creation, since every call adds an entry.
    bool TestFactory::Fails(const char* creator)
    {
        return m_log.Record(std::string("Factory.") + creator) != ResultCode::Success;
    }

    Ptr<DeviceBuffer> TestFactory::CreateBuffer()
    {
        // The condition runs before either branch, so a refused creation never constructs the
        // object. The name is a plain literal, not tied to the method: renaming a creator means
        // changing it here and in the tests that look for it. The buffer is given no log.
        return Fails("CreateBuffer") ? nullptr : Ptr<DeviceBuffer>(new TestDeviceBuffer);
    }

    Ptr<DeviceBufferView> TestFactory::CreateBufferView()
    {
        return Fails("CreateBufferView") ? nullptr : Ptr<DeviceBufferView>(new TestDeviceBufferView(m_log));
    }

    Ptr<Device> TestFactory::CreateDevice()
    {
        // A refusal leaves before the stored formats and features are looked at, so they remain in
        // place for the next device.
        if (Fails("CreateDevice"))
        {
            return nullptr;
        }
        // Held as the concrete type because the set-up calls below belong to the test device.
        Ptr<TestDevice> device(new TestDevice(m_log));
        // Replays the stored formats in the order they were added. A format added twice is passed
        // on twice, as the list doesn't merge duplicates.
        for (const auto& [format, capabilities] : m_newDeviceFormats)
        {
            device->SupportFormat(format, capabilities);
        }
        // Unset means no test chose any features; the device then keeps those it was constructed
        // with.
        if (m_newDeviceFeatures)
        {
            device->SetFeatures(*m_newDeviceFeatures);
        }
        // Wraps the same raw pointer a second time, which works only because the reference count
        // lives in the object. The new reference is taken before the local one is released, so the
        // device survives the return.
        return Ptr<Device>(device.get());
    }

    Ptr<DeviceImage> TestFactory::CreateImage()
    {
        if (Fails("CreateImage"))
        {
            return nullptr;
        }
        auto* image = new TestDeviceImage;
        // Copies the switch as it stands now; flipping it later changes only images made
        // afterwards.
        image->SetStreamable(m_imagesStreamable);
        return Ptr<DeviceImage>(image);
    }

    Ptr<DeviceImageView> TestFactory::CreateImageView()
    {
        return Fails("CreateImageView") ? nullptr : Ptr<DeviceImageView>(new TestDeviceImageView(m_log));
    }

    Ptr<DeviceImagePool> TestFactory::CreateImagePool()
    {
        return Fails("CreateImagePool") ? nullptr : Ptr<DeviceImagePool>(new TestDeviceImagePool(m_log));
    }

    Ptr<DeviceStreamingImagePool> TestFactory::CreateStreamingImagePool()
    {
        return Fails("CreateStreamingImagePool") ? nullptr : Ptr<DeviceStreamingImagePool>(new TestDeviceStreamingImagePool(m_log));
    }

    Ptr<DevicePipelineState> TestFactory::CreatePipelineState()
    {
        return Fails("CreatePipelineState") ? nullptr : Ptr<DevicePipelineState>(new TestDevicePipelineState(m_log));
    }

    Ptr<DeviceIndirectBufferSignature> TestFactory::CreateIndirectBufferSignature()
    {
        return Fails("CreateIndirectBufferSignature") ? nullptr : Ptr<DeviceIndirectBufferSignature>(new TestDeviceIndirectBufferSignature(m_log));
    }

    Ptr<DeviceIndirectBufferWriter> TestFactory::CreateIndirectBufferWriter()
    {
        return Fails("CreateIndirectBufferWriter") ? nullptr : Ptr<DeviceIndirectBufferWriter>(new TestDeviceIndirectBufferWriter(m_log));
    }

    Ptr<DevicePipelineLibrary> TestFactory::CreatePipelineLibrary()
    {
        return Fails("CreatePipelineLibrary") ? nullptr : Ptr<DevicePipelineLibrary>(new TestDevicePipelineLibrary(m_log));
    }

    Ptr<DeviceShaderResourceGroup> TestFactory::CreateShaderResourceGroup()
    {
        // Takes no log, so creation is the only thing about this group that the factory's log
        // shows.
        return Fails("CreateShaderResourceGroup") ? nullptr : Ptr<DeviceShaderResourceGroup>(new TestDeviceShaderResourceGroup);
    }

    Ptr<DeviceBufferPool> TestFactory::CreateBufferPool()
    {
        return Fails("CreateBufferPool") ? nullptr : Ptr<DeviceBufferPool>(new TestDeviceBufferPool(m_log));
    }

    Ptr<DeviceRayTracingBufferPools> TestFactory::CreateRayTracingBufferPools()
    {
        return Fails("CreateRayTracingBufferPools") ? nullptr : Ptr<DeviceRayTracingBufferPools>(new TestDeviceRayTracingBufferPools());
    }

    Ptr<DeviceRayTracingBlas> TestFactory::CreateRayTracingBlas()
    {
        return Fails("CreateRayTracingBlas") ? nullptr : Ptr<DeviceRayTracingBlas>(new TestDeviceRayTracingBlas(m_log));
    }

    Ptr<DeviceRayTracingClusterBlas> TestFactory::CreateRayTracingClusterBlas()
    {
        return Fails("CreateRayTracingClusterBlas") ? nullptr : Ptr<DeviceRayTracingClusterBlas>(new TestDeviceRayTracingClusterBlas(m_log));
    }

    Ptr<DeviceRayTracingTlas> TestFactory::CreateRayTracingTlas()
    {
        return Fails("CreateRayTracingTlas") ? nullptr : Ptr<DeviceRayTracingTlas>(new TestDeviceRayTracingTlas(m_log));
    }

    Ptr<DeviceRayTracingCompactionQueryPool> TestFactory::CreateRayTracingCompactionQueryPool()
    {
        return Fails("CreateRayTracingCompactionQueryPool") ? nullptr : Ptr<DeviceRayTracingCompactionQueryPool>(new TestDeviceRayTracingCompactionQueryPool(m_log));
    }

    Ptr<DeviceRayTracingCompactionQuery> TestFactory::CreateRayTracingCompactionQuery()
    {
        return Fails("CreateRayTracingCompactionQuery") ? nullptr : Ptr<DeviceRayTracingCompactionQuery>(new TestDeviceRayTracingCompactionQuery(m_log));
    }

    Ptr<DeviceTransientAttachmentPool> TestFactory::CreateTransientAttachmentPool()
    {
        return Fails("CreateTransientAttachmentPool") ? nullptr : Ptr<DeviceTransientAttachmentPool>(new TestDeviceTransientAttachmentPool(m_log));
    }

    Ptr<DeviceSwapChain> TestFactory::CreateSwapChain()
    {
        return Fails("CreateSwapChain") ? nullptr : Ptr<DeviceSwapChain>(new TestDeviceSwapChain(m_log));
    }

    Ptr<DeviceRayTracingPipelineState> TestFactory::CreateRayTracingPipelineState()
    {
        return Fails("CreateRayTracingPipelineState") ? nullptr : Ptr<DeviceRayTracingPipelineState>(new TestDeviceRayTracingPipelineState(m_log));
    }

    Ptr<DeviceShaderResourceGroupPool> TestFactory::CreateShaderResourceGroupPool()
    {
        return Fails("CreateShaderResourceGroupPool") ? nullptr : Ptr<DeviceShaderResourceGroupPool>(new TestDeviceShaderResourceGroupPool(m_log));
    }

    Ptr<DeviceRayTracingShaderTable> TestFactory::CreateRayTracingShaderTable()
    {
        return Fails("CreateRayTracingShaderTable") ? nullptr : Ptr<DeviceRayTracingShaderTable>(new TestDeviceRayTracingShaderTable(m_log));
    }

    Ptr<DeviceDispatchRaysIndirectBuffer> TestFactory::CreateDispatchRaysIndirectBuffer()
    {
        return Fails("CreateDispatchRaysIndirectBuffer") ? nullptr
                                                         : Ptr<DeviceDispatchRaysIndirectBuffer>(new TestDeviceDispatchRaysIndirectBuffer(m_log));
    }

    Ptr<DeviceFence> TestFactory::CreateFence()
    {
        // The fence starts with an unsignaled flag of its own; its initialisation hooks then set
        // that flag or swap it for another fence's.
        return Fails("CreateFence") ? nullptr : Ptr<DeviceFence>(new TestDeviceFence(m_log));
    }

    Ptr<DeviceQuery> TestFactory::CreateQuery()
    {
        return Fails("CreateQuery") ? nullptr : Ptr<DeviceQuery>(new TestDeviceQuery(m_log));
    }

    Ptr<DeviceQueryPool> TestFactory::CreateQueryPool()
    {
        return Fails("CreateQueryPool") ? nullptr : Ptr<DeviceQueryPool>(new TestDeviceQueryPool(m_log));
    }

    Ptr<Scope> TestFactory::CreateScope()
    {
        return Fails("CreateScope") ? nullptr : Ptr<Scope>(new TestScope(m_log));
    }

    Ptr<FrameGraphCompiler> TestFactory::CreateFrameGraphCompiler()
    {
        // TestFrameGraphRun::Compile reaches this through the registered factory and reports "no
        // compiler" when it gets null, so refusing here tests that path. A new compiler keeps all
        // bits of its view cache keys.
        return Fails("CreateFrameGraphCompiler") ? nullptr : Ptr<FrameGraphCompiler>(new TestFrameGraphCompiler(m_log));
    }

    Ptr<FrameGraphExecuter> TestFactory::CreateFrameGraphExecuter()
    {
        // The executer starts with one command list per scope and the serial job policy; a test
        // that wants a split must set its public fields before the frame begins.
        return Fails("CreateFrameGraphExecuter") ? nullptr : Ptr<FrameGraphExecuter>(new TestFrameGraphExecuter(m_log));
    }
} // namespace VqTest::Rhi
