#pragma once
// A pipeline-level buffer: a shared runtime instance over a hardware buffer,
// seen by shader resource groups through its default view. The buffer system
// derives from it and sets the view when the hardware buffer is ready; until
// then the view is null.

#include <LumoraCore/Instance/InstanceData.h>

#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/Ptr.h>

#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ::RPI
{
    class Buffer : public VQ::Data::InstanceData
    {
    public:
        VQ_TYPE_INFO(Buffer, "{5E2B8C41-7A9D-4F36-B1E0-3C6D8F2A4B97}")

        ~Buffer() override = default;

        //! The default view of the whole buffer, or null before the buffer is ready.
        const VQ::RHI::BufferView* GetBufferView() const { return m_bufferView.get(); }

    protected:
        Buffer() = default;

        VQ::RHI::Ptr<VQ::RHI::BufferView> m_bufferView;
    };
} // namespace VQ::RPI
