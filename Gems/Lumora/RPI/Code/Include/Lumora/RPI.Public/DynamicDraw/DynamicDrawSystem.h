#pragma once
// The service behind immediate-mode drawing: it owns the per-frame dynamic
// buffer allocator, keeps the dynamic draw contexts it made, collects loose
// draw packets per scene for the frame, hands those packets to a scene's
// views when the scene submits its draw data, and resets it all at the end
// of each frame, dropping the contexts nobody else holds any more.
//
// Three independent locks (buffers, contexts, packets); no operation holds
// two at once. GetDynamicBuffer, AddDrawPacket and CreateDynamicDrawContext
// may be called from any thread; Init and Shutdown take no lock and must not
// overlap other calls. The members are torn down in reverse declaration
// order: the packets, then the contexts, then the allocator.

#include <Lumora/RPI.Public/DynamicDraw/DynamicBuffer.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicBufferAllocator.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawContext.h>
#include <Lumora/RPI.Public/View.h>
#include <Lumora/RPI.Reflect/System/SystemDescriptors.h>

#include <Lumora/RHI/DrawPacket.h>
#include <Lumora/RHI/Ptr.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace VQ::RPI
{
    class Scene;

    class DynamicDrawSystem final
    {
    public:
        VQ_CLASS_ALLOCATOR(DynamicDrawSystem, VQ::SystemAllocator);

        DynamicDrawSystem() = default;
        DynamicDrawSystem(const DynamicDrawSystem&) = delete;
        DynamicDrawSystem& operator=(const DynamicDrawSystem&) = delete;

        //! Makes a new buffer allocator of the descriptor's pool size, replacing any earlier one.
        void Init(const DynamicDrawSystemDescriptor& descriptor);
        //! Shuts the allocator down and destroys it, and lets go of every context; contexts their owners still hold
        //! live on unserved. The frame's packets stay until the next FrameEnd or the destructor.
        void Shutdown();

        //! A new context, kept by the system until only the system holds it.
        RHI::Ptr<DynamicDrawContext> CreateDynamicDrawContext();
        //! Scratch memory of this frame; null before Init, after Shutdown, or when the frame's buffer is full.
        RHI::Ptr<DynamicBuffer> GetDynamicBuffer(uint32_t size, uint32_t alignment);

        //! Queues the packet for the scene's views this frame; the system takes over the packet.
        void AddDrawPacket(Scene* scene, std::unique_ptr<const RHI::DrawPacket> drawPacket);
        //! Queues the packet for the scene's views this frame; the system adds a reference and never changes the packet.
        void AddDrawPacket(Scene* scene, RHI::Ptr<RHI::DrawPacket> drawPacket);

        //! Adds every packet queued for the scene to each of the views, in queue order, at depth 0.
        void SubmitDrawData(Scene* scene, const VQStd::vector<ViewPtr>& views);

        //! Moves the allocator to its next buffer, drops the contexts only the system still holds and resets the
        //! others, and empties every scene's packets.
        void FrameEnd();

        //! The number of contexts the system keeps.
        size_t GetDynamicDrawContextCount() const;

    private:
        std::mutex m_bufferAllocMutex;
        std::unique_ptr<DynamicBufferAllocator> m_bufferAlloc;
        mutable std::mutex m_drawContextMutex;
        VQStd::list<RHI::Ptr<DynamicDrawContext>> m_dynamicDrawContexts;
        std::mutex m_drawPacketMutex;
        // The count lives in the packet and is changed through a non-const object, so the references are not const.
        VQStd::map<Scene*, VQStd::vector<RHI::Ptr<RHI::DrawPacket>>> m_drawPackets;
    };
} // namespace VQ::RPI
