#pragma once
// Shared pieces of the heap tests: direct access to the heap objects and a
// trace that also keeps the raw output lines (stack lines go out that way).

#include "Common/RecordingTrace.h"

#include <VqCore/Memory/Internal/HpAllocator.h>

#include <cstdint>
#include <memory>
#include <string>

namespace VqTest
{
    using PlainHeap = VQ::HphaSchemaBase<false>::HpAllocator;
    using DebugHeap = VQ::HphaSchemaBase<true>::HpAllocator;

    class HeapTrace : public RecordingTrace
    {
    public:
        //! Every raw output line as "window|text", one after another.
        std::string OutputText() const
        {
            std::string output;
            for (const Report& report : Reports())
            {
                if (report.m_kind == "output")
                {
                    output += report.m_window + "|" + report.m_message;
                }
            }
            return output;
        }

        bool SawPrefix(const std::string& prefix) const
        {
            for (const std::string& text : Asserts())
            {
                if (text.rfind(prefix, 0) == 0)
                {
                    return true;
                }
            }
            return false;
        }
    };

    inline std::string HphaExpression(const char* expression)
    {
        return std::string("HPHA Assert, expression: \"") + expression + "\"";
    }

    inline std::string HphaExpression(const char* expression, const char* reason)
    {
        return HphaExpression(expression) + ", possible reason: \"" + reason + "\"";
    }

    inline uintptr_t Address(const void* ptr)
    {
        return reinterpret_cast<uintptr_t>(ptr);
    }

    inline uintptr_t ChunkStart(const void* ptr)
    {
        return Address(ptr) & ~uintptr_t(0xFFFF);
    }

    inline size_t PageCount(const PlainHeap& heap)
    {
        size_t pages = 0;
        for (size_t bi = 0; bi < PlainHeap::NUM_BUCKETS; ++bi)
        {
            pages += heap.get_bucket(bi).page_count();
        }
        return pages;
    }
} // namespace VqTest
