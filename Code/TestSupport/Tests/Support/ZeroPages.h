#pragma once
// A block of memory larger than 32 bits can count that costs nothing until it is written: the
// untouched pages of a private anonymous mapping all read as the one zero page. Tests of sizes
// past 4 GiB hand it to the code under test as data or as room for output.

#include <sys/mman.h>

#include <cstddef>

namespace VqTest
{
    class ZeroPages
    {
    public:
        explicit ZeroPages(std::size_t size)
            : m_size(size)
        {
            void* const mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            m_data = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
        }

        ~ZeroPages()
        {
            if (m_data != nullptr)
            {
                ::munmap(m_data, m_size);
            }
        }

        ZeroPages(const ZeroPages&) = delete;
        ZeroPages& operator=(const ZeroPages&) = delete;

        //! Null when the mapping was refused.
        unsigned char* Data() const { return m_data; }
        std::size_t Size() const { return m_size; }

    private:
        std::size_t m_size;
        unsigned char* m_data = nullptr;
    };
} // namespace VqTest
