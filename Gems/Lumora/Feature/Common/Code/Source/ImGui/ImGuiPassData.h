#pragma once
// The settings of an ImGui pass: the raster pass's, and whether the pass
// registers itself with the ImGui system component as a default ImGui pass.

#include <Lumora/RPI.Reflect/Pass/RasterPassData.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ::Render
{
    struct ImGuiPassData : public VQ::RPI::RasterPassData
    {
        VQ_RTTI(ImGuiPassData, "{3E96AF5F-DE1E-4B3B-9833-7164AEAB7C28}", VQ::RPI::RasterPassData)
        VQ_CLASS_ALLOCATOR(ImGuiPassData, VQ::SystemAllocator)

        ~ImGuiPassData() override = default;

        bool m_isDefaultPass = false;
    };
} // namespace VQ::Render
