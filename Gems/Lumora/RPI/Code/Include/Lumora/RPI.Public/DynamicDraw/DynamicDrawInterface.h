#pragma once
// The process-wide service behind immediate-mode drawing, as the rest of the
// renderer reaches it through the interface registry: it makes dynamic draw
// contexts, hands out per-frame scratch buffers, takes loose draw packets per
// scene and gives raster passes the draw lists of the contexts that draw into
// them. Null from Get while no system is registered.

#include <Lumora/RPI.Public/DynamicDraw/DynamicBuffer.h>
#include <Lumora/RPI.Public/Material/Material.h>

#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/DrawPacket.h>
#include <Lumora/RHI/Ptr.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <cstdint>
#include <memory>
#include <span>

namespace VQ::RPI
{
    class DynamicDrawContext;
    class RasterPass;
    class Scene;

    //! Geometry for DrawGeometry, which has no behaviour yet.
    struct GeometryData
    {
    };

    class DynamicDrawInterface
    {
    public:
        VQ_RTTI(DynamicDrawInterface, "{2E7B4C91-5A3D-4F60-8B1E-9C4D7A2F6E35}")

        using DrawList = std::span<const RHI::DrawItemProperties>;

        //! The registered instance, or null.
        static DynamicDrawInterface* Get() { return VQ::Interface<DynamicDrawInterface>::Get(); }

        virtual ~DynamicDrawInterface() = default;

        virtual RHI::Ptr<DynamicDrawContext> CreateDynamicDrawContext() = 0;
        //! Scratch memory of this frame; null when the frame's buffer is full or the system is not running.
        virtual RHI::Ptr<DynamicBuffer> GetDynamicBuffer(uint32_t size, uint32_t alignment) = 0;
        virtual void DrawGeometry(VQ::Data::Instance<Material> material, const GeometryData& geometry, std::shared_ptr<Scene> scene) = 0;
        virtual void AddDrawPacket(Scene* scene, std::unique_ptr<const RHI::DrawPacket> drawPacket) = 0;
        virtual void AddDrawPacket(Scene* scene, RHI::Ptr<RHI::DrawPacket> drawPacket) = 0;
        virtual VQStd::vector<DrawList> GetDrawListsForPass(const RasterPass* pass) = 0;
    };
} // namespace VQ::RPI
