#include <pxr/usd/sdf/compositionRevision.h>

#include <atomic>

namespace pxr
{
    namespace
    {
        std::atomic<std::uint64_t> s_revision{ 0 };
    } // namespace

    std::uint64_t Sdf_GetCompositionRevision() { return s_revision.load(std::memory_order_acquire); }

    void Sdf_BumpCompositionRevision() { s_revision.fetch_add(1, std::memory_order_acq_rel); }
} // namespace pxr
