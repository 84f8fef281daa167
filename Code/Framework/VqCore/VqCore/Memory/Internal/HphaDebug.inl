// Debug records of the HPHA heap: a guard behind every allocation, the
// allocating stack, pattern fills, the report and the leak check. Every
// function here does nothing in the plain heap. Included by HphaSchema.cpp only.

namespace VQ
{
    namespace HphaDebugDetail
    {
        constexpr unsigned char FillPattern[4] = { 0xFF, 0xC0, 0xC0, 0xFF };
        constexpr size_t GuardSize = 16;
    } // namespace HphaDebugDetail

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::memory_fill(void* ptr, size_t size)
    {
        if constexpr (D)
        {
            auto* bytes = static_cast<unsigned char*>(ptr);
            for (size_t k = 0; k < size; ++k)
            {
                bytes[k] = HphaDebugDetail::FillPattern[k & 3];
            }
        }
        else
        {
            VQ_UNUSED(ptr);
            VQ_UNUSED(size);
        }
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::debug_record::write_guard()
    {
        if constexpr (D)
        {
            mGuardSeed = static_cast<unsigned char>(rand() & 0xFF);
            auto* guard = static_cast<unsigned char*>(mPtr) + mSize;
            for (size_t i = 0; i < HphaDebugDetail::GuardSize; ++i)
            {
                guard[i] = static_cast<unsigned char>(mGuardSeed + i);
            }
        }
    }

    template<bool D>
    bool HphaSchemaBase<D>::HpAllocator::debug_record::check_guard() const
    {
        if constexpr (D)
        {
            const auto* guard = static_cast<const unsigned char*>(mPtr) + mSize;
            for (size_t i = 0; i < HphaDebugDetail::GuardSize; ++i)
            {
                if (guard[i] != static_cast<unsigned char>(mGuardSeed + i))
                {
                    return false;
                }
            }
        }
        return true;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::debug_record::record_stack()
    {
        if constexpr (D)
        {
            Debug::StackRecorder::Record(mStack, DEBUG_STACK_DEPTH, DEBUG_STACK_SKIP);
        }
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::debug_record::print_stack() const
    {
        if constexpr (D)
        {
            Debug::SymbolStorage::StackLine lines[DEBUG_STACK_DEPTH];
            Debug::SymbolStorage::DecodeFrames(mStack, DEBUG_STACK_DEPTH, lines);
            for (auto& line : lines)
            {
                const size_t length = std::strlen(line);
                if (length == 0)
                {
                    continue;
                }
                if (length + 1 <= 255)
                {
                    line[length] = '\n';
                    line[length + 1] = '\0';
                }
                Debug::ITrace::Instance().Output("HpAllocator", line);
            }
        }
    }

    template<bool D>
    bool HphaSchemaBase<D>::HpAllocator::debug_record_map::add(
        void* ptr, size_t size, debug_source source, unsigned flags, debug_complaints& complaints)
    {
        if constexpr (D)
        {
            if (size == DEBUG_UNKNOWN_SIZE)
            {
                complaints.push_back({ "size != DEBUG_UNKNOWN_SIZE", nullptr, false, {} });
                return false; // no guard can be written at that offset
            }
            auto existing = this->end();
            bool fresh = false;
            try
            {
                std::tie(existing, fresh) = this->insert(debug_record(ptr, size, source));
            }
            catch (const std::bad_alloc&)
            {
                return false; // reported by the node allocator
            }
            if (!fresh)
            {
                complaints.push_back({ "it.second", nullptr, true, *existing });
            }
            // The address, which orders the set, is not changed.
            auto& record = const_cast<debug_record&>(*existing);
            record.write_guard();
            record.record_stack();
            if (record.size() != 0 && (flags & DEBUG_FLAGS_FILL))
            {
                memory_fill(ptr, record.size());
            }
            return true;
        }
        else
        {
            VQ_UNUSED(ptr);
            VQ_UNUSED(size);
            VQ_UNUSED(source);
            VQ_UNUSED(flags);
            VQ_UNUSED(complaints);
            return false;
        }
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::debug_info HphaSchemaBase<D>::HpAllocator::debug_record_map::remove(
        void* ptr, size_t size, debug_source source, unsigned flags, debug_complaints& complaints)
    {
        if constexpr (D)
        {
            auto it = this->find(debug_record(ptr));
            if (it == this->end())
            {
                complaints.push_back({ "false", "double delete or pointer not in this allocator", false, {} });
                return { 0, DEBUG_SOURCE_UNKNOWN };
            }
            if (it->source() != source)
            {
                complaints.push_back({ "it->source() == source", nullptr, true, *it });
            }
            const debug_info debugInfo{ it->size(), it->source() };
            if (size != DEBUG_UNKNOWN_SIZE && size < debugInfo.size)
            {
                complaints.push_back({ "(debugInfo.size <= size)", nullptr, true, *it });
            }
            if ((flags & DEBUG_FLAGS_GUARD_CHECK) && !it->check_guard())
            {
                complaints.push_back({ "it->check_guard()", "overflow", true, *it });
            }
            if (flags & DEBUG_FLAGS_FILL)
            {
                memory_fill(ptr, debugInfo.size);
            }
            this->erase(it);
            return debugInfo;
        }
        else
        {
            VQ_UNUSED(ptr);
            VQ_UNUSED(size);
            VQ_UNUSED(source);
            VQ_UNUSED(flags);
            VQ_UNUSED(complaints);
            return { 0, DEBUG_SOURCE_UNKNOWN };
        }
    }

    template<bool D>
    bool HphaSchemaBase<D>::HpAllocator::debug_record_map::check(void* ptr, debug_complaints& complaints) const
    {
        if constexpr (D)
        {
            auto it = this->find(debug_record(ptr));
            if (it == this->end())
            {
                complaints.push_back({ "it != this->end()", nullptr, false, {} });
                return false;
            }
            if (!it->check_guard())
            {
                complaints.push_back({ "it->check_guard()", "overflow", true, *it });
            }
            return true;
        }
        else
        {
            VQ_UNUSED(ptr);
            VQ_UNUSED(complaints);
            return true;
        }
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::debug_tell(const debug_complaints& complaints)
    {
        for (const debug_complaint& complaint : complaints)
        {
            if (complaint.withStack)
            {
                complaint.record.print_stack();
            }
            if (complaint.reason)
            {
                HPHA_ASSERT_REASON(false, complaint.expression, complaint.reason);
            }
            else
            {
                HPHA_ASSERT(false, complaint.expression);
            }
        }
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::debug_add(void* ptr, size_t size, debug_source source, unsigned flags)
    {
        if constexpr (D)
        {
            if (!ptr)
            {
                return;
            }
            bool recorded = false;
            debug_complaints complaints;
            {
                std::lock_guard<std::mutex> lock(mDebugMutex);
                recorded = mDebugMap.add(ptr, size, source, flags, complaints);
                if (recorded)
                {
                    mRequestedBytes[source] += size + MEMORY_GUARD_SIZE;
                }
            }
            debug_tell(complaints);
            // Without a record the size query would only report the record missing.
            if (recorded)
            {
                HPHA_ASSERT(size <= this->size(ptr), "size <= this->size(ptr)");
            }
        }
        else
        {
            VQ_UNUSED(ptr);
            VQ_UNUSED(size);
            VQ_UNUSED(source);
            VQ_UNUSED(flags);
        }
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::debug_info HphaSchemaBase<D>::HpAllocator::debug_remove(
        void* ptr, size_t size, debug_source source, unsigned flags)
    {
        if constexpr (D)
        {
            debug_complaints complaints;
            debug_info info{ 0, DEBUG_SOURCE_UNKNOWN };
            {
                std::lock_guard<std::mutex> lock(mDebugMutex);
                info = mDebugMap.remove(ptr, size, source, flags, complaints);
                if (info.source != DEBUG_SOURCE_UNKNOWN)
                {
                    mRequestedBytes[info.source] -= info.size + MEMORY_GUARD_SIZE;
                }
            }
            debug_tell(complaints);
            return info;
        }
        else
        {
            VQ_UNUSED(ptr);
            VQ_UNUSED(size);
            VQ_UNUSED(source);
            VQ_UNUSED(flags);
            return { 0, DEBUG_SOURCE_UNKNOWN };
        }
    }

    template<bool D>
    bool HphaSchemaBase<D>::HpAllocator::debug_check(void* ptr) const
    {
        if constexpr (D)
        {
            debug_complaints complaints;
            bool known;
            {
                std::lock_guard<std::mutex> lock(mDebugMutex);
                known = mDebugMap.check(ptr, complaints);
            }
            debug_tell(complaints);
            return known;
        }
        else
        {
            VQ_UNUSED(ptr);
            return true;
        }
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::requested_bytes(debug_source source) const
    {
        std::lock_guard<std::mutex> lock(mDebugMutex);
        return source < DEBUG_SOURCE_UNKNOWN ? mRequestedBytes[source] : 0;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::report()
    {
        if constexpr (D)
        {
            // Printed from a copy, without the lock: the trace that is told may allocate from this heap or ask it
            // its totals, which take the lock. The copy's memory comes from the C library, as the records' does.
            std::vector<debug_record, VQStd::allocator_adapter<debug_record, VQStd::stateless_allocator>> records;
            size_t requested = 0;
            {
                std::lock_guard<std::mutex> lock(mDebugMutex);
                records.assign(mDebugMap.begin(), mDebugMap.end());
                requested = mRequestedBytes[DEBUG_SOURCE_BUCKETS] + mRequestedBytes[DEBUG_SOURCE_TREE];
            }
            const size_t allocatedBytes = allocated();
            const bool verbose = Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
            if (verbose)
            {
                VQ_Printf("HPHA", "REPORT =================================================\n");
                VQ_Printf("HPHA", "Total requested size=%zi bytes\n", static_cast<ssize_t>(requested));
                VQ_Printf("HPHA", "Total allocated size=%zi bytes\n", static_cast<ssize_t>(allocatedBytes));
                VQ_Printf("HPHA", "Currently allocated blocks:\n");
            }
            for (const debug_record& record : records)
            {
                if (verbose)
                {
                    VQ_Printf("HPHA", "ptr=%zX, size=%zi\n", reinterpret_cast<size_t>(record.ptr()), static_cast<ssize_t>(record.size()));
                }
                record.print_stack();
            }
            if (verbose)
            {
                VQ_Printf("HPHA", "===========================================================\n");
            }
        }
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::check()
    {
        if constexpr (D)
        {
            debug_complaints complaints;
            {
                std::lock_guard<std::mutex> lock(mDebugMutex);
                for (const debug_record& record : mDebugMap)
                {
                    if (record.size() > usable_size(record.ptr()))
                    {
                        complaints.push_back({ "it->size() <= size(it)", nullptr, false, {} });
                    }
                    if (!record.check_guard())
                    {
                        complaints.push_back({ "it->check_guard()", "leaky overflow", false, {} });
                    }
                }
            }
            debug_tell(complaints);
        }
    }
} // namespace VQ
