#pragma once
// The opaque bytes of a serialized pipeline library, the cache of compiled
// pipeline states a back end produces and is given back at a later start.
// Owned, shared, stored and handed out; never interpreted, never changed.

#include <Lumora/RHI.Reflect/Base.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <span>

namespace VQ::RHI
{
    class PipelineLibraryData : public VQStd::intrusive_base
    {
    public:
        VQ_TYPE_INFO(PipelineLibraryData, "{6A349BB4-4787-46B5-A70A-7BA90515391F}")
        static void Reflect(VQ::ReflectContext* context);

        //! Takes the vector's storage; the argument is left empty.
        static VQStd::intrusive_ptr<const PipelineLibraryData> Create(VQStd::vector<uint8_t>&& data);

        PipelineLibraryData() = default;
        ~PipelineLibraryData() override = default;

        std::span<const uint8_t> GetData() const { return m_data; }

        // Shared as a constant; the count is not part of its value.
        void add_ref() const { const_cast<PipelineLibraryData*>(this)->intrusive_base::add_ref(); }
        void release() const { const_cast<PipelineLibraryData*>(this)->intrusive_base::release(); }

    private:
        VQStd::vector<uint8_t> m_data;
    };
} // namespace VQ::RHI
