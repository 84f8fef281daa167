#pragma once
// The dynamic draw service: it owns the per-frame buffer allocator, keeps the
// dynamic draw contexts it made, collects loose draw packets per scene, pushes
// all of it into a scene's views (SubmitDrawData) or a raster pass
// (GetDrawListsForPass), and resets it at FrameEnd, dropping the contexts that
// only it still holds.
//
// Registered as the DynamicDrawInterface from Init to Shutdown. Three
// independent mutexes guard the buffers, the contexts and the packets; no
// call holds two at once. GetDynamicBuffer, AddDrawPacket and
// CreateDynamicDrawContext may come from any thread; Shutdown must not
// overlap other calls.

#include <Lumora/RPI.Public/DynamicDraw/DynamicBufferAllocator.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawContext.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawInterface.h>
#include <Lumora/RPI.Reflect/System/SystemDescriptors.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace VQ::RPI
{
    class View;

    class DynamicDrawSystem final : public DynamicDrawInterface
    {
    public:
        VQ_RTTI(DynamicDrawSystem, "{7A1D3E5B-9C2F-4B68-8E40-1F6A2D9C3B57}", DynamicDrawInterface)
        VQ_CLASS_ALLOCATOR(DynamicDrawSystem, VQ::SystemAllocator)

        DynamicDrawSystem() = default;
        ~DynamicDrawSystem() override;
        DynamicDrawSystem(const DynamicDrawSystem&) = delete;
        DynamicDrawSystem& operator=(const DynamicDrawSystem&) = delete;

        //! Makes an allocator of the descriptor's size unless it has one, and registers the system as the interface;
        //! one whose registration was refused tries again.
        void Init(const DynamicDrawSystemDescriptor& descriptor);
        //! Unregisters and frees the buffers; contexts their owners still hold stay alive, their frame ended, but are no
        //! longer served.
        void Shutdown();

        // DynamicDrawInterface
        RHI::Ptr<DynamicDrawContext> CreateDynamicDrawContext() override;
        RHI::Ptr<DynamicBuffer> GetDynamicBuffer(uint32_t size, uint32_t alignment) override;
        //! Reports "Unimplemented function".
        void DrawGeometry(VQ::Data::Instance<Material> material, const GeometryData& geometry, std::shared_ptr<Scene> scene) override;
        void AddDrawPacket(Scene* scene, std::unique_ptr<const RHI::DrawPacket> drawPacket) override;
        void AddDrawPacket(Scene* scene, RHI::Ptr<RHI::DrawPacket> drawPacket) override;
        VQStd::vector<DrawList> GetDrawListsForPass(const RasterPass* pass) override;

        //! Finalises and submits the draw lists of the scene's contexts and the scene's packets to every view.
        void SubmitDrawData(Scene* scene, const VQStd::vector<std::shared_ptr<View>>& views);
        void FrameEnd();
        //! The scene or pass is being destroyed: what was aimed at it is dropped before its address can serve another.
        void OnSceneDestroyed(Scene* scene);
        void OnRasterPassDestroyed(const RasterPass* pass);

    private:
        std::mutex m_bufferAllocMutex;
        std::unique_ptr<DynamicBufferAllocator> m_bufferAlloc;
        std::mutex m_drawContextMutex;
        std::list<RHI::Ptr<DynamicDrawContext>> m_dynamicDrawContexts;
        std::mutex m_drawPacketMutex;
        std::map<Scene*, VQStd::vector<RHI::Ptr<RHI::DrawPacket>>> m_drawPackets;
        bool m_registered = false;
    };
} // namespace VQ::RPI
