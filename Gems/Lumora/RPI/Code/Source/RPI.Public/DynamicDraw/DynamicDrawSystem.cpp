#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawSystem.h>
#include <Lumora/RPI.Public/View.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    DynamicDrawSystem::~DynamicDrawSystem()
    {
        // Gone without a stop, it lets its contexts go as a stop does: their owners would go on recording into them,
        // through whichever system is registered next, draws that read its freed buffers and that no frame end clears.
        Shutdown();
    }

    void DynamicDrawSystem::Init(const DynamicDrawSystemDescriptor& descriptor)
    {
        // The buffers handed out this frame point at their allocator: a second one would free it under them.
        if (m_bufferAlloc)
        {
            if (!m_bufferAlloc->IsInitialized())
            {
                // The earlier start mapped nothing (no buffer system, a refused map), so no buffer points at the
                // allocator yet: kept unmapped, the system would hand out no scratch memory until a stop.
                std::lock_guard<std::mutex> lock(m_bufferAllocMutex);
                m_bufferAlloc->Init(descriptor.m_dynamicBufferPoolSize);
            }
            else
            {
                VQ_Warning("RPI", false, "DynamicDrawSystem::Init called while initialized; it keeps its allocator");
            }
            // A start whose registration was refused tries it again: the system registered then may be gone.
            if (m_registered)
            {
                return;
            }
        }
        else
        {
            // Mapped first and then handed over under the lock that recording threads ask for scratch memory with.
            auto allocator = std::make_unique<DynamicBufferAllocator>();
            allocator->Init(descriptor.m_dynamicBufferPoolSize);
            std::lock_guard<std::mutex> lock(m_bufferAllocMutex);
            m_bufferAlloc = std::move(allocator);
        }
        const auto registered = VQ::Interface<DynamicDrawInterface>::Register(this);
        if (registered.IsSuccess())
        {
            m_registered = true;
        }
        else
        {
            VQ_Assert(false, "%s", registered.GetError().c_str());
        }
    }

    void DynamicDrawSystem::Shutdown()
    {
        if (m_bufferAlloc)
        {
            // One whose registration was refused has nothing to unregister: the registered system is another's.
            if (m_registered)
            {
                const auto unregistered = VQ::Interface<DynamicDrawInterface>::Unregister(this);
                VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.IsSuccess() ? "" : unregistered.GetError().c_str());
                m_registered = false;
            }
            // Under the lock the recording threads allocate with: one inside Allocate would otherwise go on in an
            // allocator freed under it.
            std::lock_guard<std::mutex> lock(m_bufferAllocMutex);
            m_bufferAlloc->Shutdown();
            m_bufferAlloc.reset();
        }
        {
            std::lock_guard<std::mutex> lock(m_drawContextMutex);
            // Their owners may keep them and submit them to views: the draws of the frame the stop ended read scratch
            // buffers it has just freed. No later frame end reaches them, so they take no more draws either.
            for (const RHI::Ptr<DynamicDrawContext>& context : m_dynamicDrawContexts)
            {
                context->OnSystemStopped();
            }
            m_dynamicDrawContexts.clear();
        }
        // Packets of a frame the stop ended: after a new start they would go to the views of a scene that may be gone,
        // or another scene at its address.
        std::lock_guard<std::mutex> lock(m_drawPacketMutex);
        m_drawPackets.clear();
    }

    RHI::Ptr<DynamicDrawContext> DynamicDrawSystem::CreateDynamicDrawContext()
    {
        RHI::Ptr<DynamicDrawContext> context = new DynamicDrawContext();
        std::lock_guard<std::mutex> lock(m_drawContextMutex);
        m_dynamicDrawContexts.push_back(context);
        return context;
    }

    RHI::Ptr<DynamicBuffer> DynamicDrawSystem::GetDynamicBuffer(uint32_t size, uint32_t alignment)
    {
        std::lock_guard<std::mutex> lock(m_bufferAllocMutex);
        return m_bufferAlloc ? m_bufferAlloc->Allocate(size, alignment) : nullptr;
    }

    void DynamicDrawSystem::DrawGeometry(VQ::Data::Instance<Material>, const GeometryData&, std::shared_ptr<Scene>)
    {
        VQ_Error("RPI", false, "Unimplemented function");
    }

    void DynamicDrawSystem::AddDrawPacket(Scene* scene, std::unique_ptr<const RHI::DrawPacket> drawPacket)
    {
        // The counted reference cannot point at a constant packet; the system only ever reads it.
        AddDrawPacket(scene, RHI::Ptr<RHI::DrawPacket>(const_cast<RHI::DrawPacket*>(drawPacket.release())));
    }

    void DynamicDrawSystem::AddDrawPacket(Scene* scene, RHI::Ptr<RHI::DrawPacket> drawPacket)
    {
        std::lock_guard<std::mutex> lock(m_drawPacketMutex);
        m_drawPackets[scene].push_back(std::move(drawPacket));
    }

    VQStd::vector<DynamicDrawInterface::DrawList> DynamicDrawSystem::GetDrawListsForPass(const RasterPass* pass)
    {
        VQStd::vector<DrawList> drawLists;
        std::lock_guard<std::mutex> lock(m_drawContextMutex);
        for (const RHI::Ptr<DynamicDrawContext>& context : m_dynamicDrawContexts)
        {
            if (context->GetOutputPass() == pass)
            {
                context->FinalizeDrawList();
                if (!context->GetDrawList().empty())
                {
                    drawLists.push_back(context->GetDrawList());
                }
            }
        }
        return drawLists;
    }

    void DynamicDrawSystem::SubmitDrawData(Scene* scene, const VQStd::vector<std::shared_ptr<View>>& views)
    {
        {
            std::lock_guard<std::mutex> lock(m_drawContextMutex);
            for (const RHI::Ptr<DynamicDrawContext>& context : m_dynamicDrawContexts)
            {
                if (context->GetOutputScene() == scene)
                {
                    context->FinalizeDrawList();
                    for (const std::shared_ptr<View>& view : views)
                    {
                        context->SubmitDrawList(view);
                    }
                }
            }
        }
        std::lock_guard<std::mutex> lock(m_drawPacketMutex);
        for (const RHI::Ptr<RHI::DrawPacket>& drawPacket : m_drawPackets[scene])
        {
            for (const std::shared_ptr<View>& view : views)
            {
                view->AddDrawPacket(drawPacket.get(), 0.0f);
            }
        }
    }

    void DynamicDrawSystem::FrameEnd()
    {
        {
            // Tested under the lock: a stop on another thread may free the allocator between the test and the call.
            std::lock_guard<std::mutex> lock(m_bufferAllocMutex);
            if (m_bufferAlloc)
            {
                m_bufferAlloc->FrameEnd();
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_drawContextMutex);
            // A context only the system still holds was dropped by its owner.
            m_dynamicDrawContexts.remove_if([](const RHI::Ptr<DynamicDrawContext>& context) { return context->use_count() == 1; });
            for (const RHI::Ptr<DynamicDrawContext>& context : m_dynamicDrawContexts)
            {
                context->FrameEnd();
            }
        }
        std::lock_guard<std::mutex> lock(m_drawPacketMutex);
        m_drawPackets.clear();
    }

    void DynamicDrawSystem::OnSceneDestroyed(Scene* scene)
    {
        {
            std::lock_guard<std::mutex> lock(m_drawContextMutex);
            for (const RHI::Ptr<DynamicDrawContext>& context : m_dynamicDrawContexts)
            {
                context->OnOutputSceneDestroyed(scene);
            }
        }
        std::lock_guard<std::mutex> lock(m_drawPacketMutex);
        m_drawPackets.erase(scene);
    }

    void DynamicDrawSystem::OnRasterPassDestroyed(const RasterPass* pass)
    {
        std::lock_guard<std::mutex> lock(m_drawContextMutex);
        for (const RHI::Ptr<DynamicDrawContext>& context : m_dynamicDrawContexts)
        {
            context->OnOutputPassDestroyed(pass);
        }
    }
} // namespace VQ::RPI
