#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawSystem.h>

namespace VQ::RPI
{
    void DynamicDrawSystem::Init(const DynamicDrawSystemDescriptor& descriptor)
    {
        m_bufferAlloc = std::make_unique<DynamicBufferAllocator>();
        m_bufferAlloc->Init(descriptor.m_dynamicBufferPoolSize);
    }

    void DynamicDrawSystem::Shutdown()
    {
        if (m_bufferAlloc)
        {
            m_bufferAlloc->Shutdown();
            m_bufferAlloc.reset();
        }
        m_dynamicDrawContexts.clear();
    }

    RHI::Ptr<DynamicDrawContext> DynamicDrawSystem::CreateDynamicDrawContext()
    {
        RHI::Ptr<DynamicDrawContext> context(new DynamicDrawContext());
        std::lock_guard<std::mutex> lock(m_drawContextMutex);
        m_dynamicDrawContexts.push_back(context);
        return context;
    }

    RHI::Ptr<DynamicBuffer> DynamicDrawSystem::GetDynamicBuffer(uint32_t size, uint32_t alignment)
    {
        std::lock_guard<std::mutex> lock(m_bufferAllocMutex);
        return m_bufferAlloc ? m_bufferAlloc->Allocate(size, alignment) : nullptr;
    }

    void DynamicDrawSystem::AddDrawPacket(Scene* scene, std::unique_ptr<const RHI::DrawPacket> drawPacket)
    {
        AddDrawPacket(scene, RHI::Ptr<RHI::DrawPacket>(const_cast<RHI::DrawPacket*>(drawPacket.release())));
    }

    void DynamicDrawSystem::AddDrawPacket(Scene* scene, RHI::Ptr<RHI::DrawPacket> drawPacket)
    {
        std::lock_guard<std::mutex> lock(m_drawPacketMutex);
        m_drawPackets[scene].push_back(std::move(drawPacket));
    }

    void DynamicDrawSystem::SubmitDrawData(Scene* scene, const VQStd::vector<ViewPtr>& views)
    {
        std::lock_guard<std::mutex> lock(m_drawPacketMutex);
        for (const RHI::Ptr<RHI::DrawPacket>& drawPacket : m_drawPackets[scene])
        {
            for (const ViewPtr& view : views)
            {
                view->AddDrawPacket(drawPacket.get(), 0.0f);
            }
        }
    }

    void DynamicDrawSystem::FrameEnd()
    {
        {
            std::lock_guard<std::mutex> lock(m_bufferAllocMutex);
            if (m_bufferAlloc)
            {
                m_bufferAlloc->FrameEnd();
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_drawContextMutex);
            // A context only the system still refers to was let go by its owner.
            m_dynamicDrawContexts.remove_if([](const RHI::Ptr<DynamicDrawContext>& context) { return context->use_count() == 1; });
            for (const RHI::Ptr<DynamicDrawContext>& context : m_dynamicDrawContexts)
            {
                context->FrameEnd();
            }
        }
        std::lock_guard<std::mutex> lock(m_drawPacketMutex);
        m_drawPackets.clear();
    }

    size_t DynamicDrawSystem::GetDynamicDrawContextCount() const
    {
        std::lock_guard<std::mutex> lock(m_drawContextMutex);
        return m_dynamicDrawContexts.size();
    }
} // namespace VQ::RPI
