#include <pxr/usd/sdf/compositionRevision.h>

#include <array>
#include <atomic>
#include <mutex>

namespace pxr
{
    namespace
    {
        std::atomic<std::uint64_t> s_revision{ 0 };

        // The last additions, by number modulo the capacity: enough for the
        // prims defined between two queries of a stage; reading a large layer
        // overflows it, and a stage that is behind then starts afresh.
        constexpr std::size_t KeptAdditions = 1024;
        struct AdditionLog
        {
            std::mutex mutex;
            std::array<Sdf_PrimSpecAddition, KeptAdditions> entries;
            std::atomic<std::uint64_t> count{ 0 };
        };

        AdditionLog& GetAdditionLog()
        {
            // Never destroyed: layers may be edited by static objects at exit.
            static AdditionLog* log = new AdditionLog;
            return *log;
        }
    } // namespace

    std::uint64_t Sdf_GetCompositionRevision() { return s_revision.load(std::memory_order_acquire); }

    void Sdf_BumpCompositionRevision() { s_revision.fetch_add(1, std::memory_order_acq_rel); }

    std::uint64_t Sdf_GetPrimSpecAdditionCount() { return GetAdditionLog().count.load(std::memory_order_acquire); }

    void Sdf_NotePrimSpecAdded(const SdfLayer* layer, const SdfPath& path)
    {
        AdditionLog& log = GetAdditionLog();
        std::lock_guard lock(log.mutex);
        const std::uint64_t n = log.count.load(std::memory_order_relaxed);
        log.entries[n % KeptAdditions] = Sdf_PrimSpecAddition{ layer, path };
        log.count.store(n + 1, std::memory_order_release);
    }

    bool Sdf_GetPrimSpecAdditions(std::uint64_t since, std::uint64_t until, std::vector<Sdf_PrimSpecAddition>& out)
    {
        AdditionLog& log = GetAdditionLog();
        std::lock_guard lock(log.mutex);
        const std::uint64_t count = log.count.load(std::memory_order_relaxed);
        if (until > count || since > until || count - since > KeptAdditions)
        {
            return false;
        }
        for (std::uint64_t n = since; n < until; ++n)
        {
            out.push_back(log.entries[n % KeptAdditions]);
        }
        return true;
    }
} // namespace pxr
