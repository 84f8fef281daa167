#pragma once
// Bytes that end right where readable memory ends: they fill the tail of a page whose next page
// cannot be read, so code that reads one byte past them is stopped by the fault at once instead
// of reading whatever happens to lie there.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace VqTest
{
    class GuardedBytes
    {
    public:
        //! The text is copied without a terminating NUL; nothing is mapped for a text longer than a page.
        explicit GuardedBytes(std::string_view text)
            : m_pageSize(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)))
        {
            if (text.size() > m_pageSize)
            {
                return;
            }
            void* const mapped = ::mmap(nullptr, 2 * m_pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED)
            {
                return;
            }
            m_mapping = static_cast<char*>(mapped);
            if (::mprotect(m_mapping + m_pageSize, m_pageSize, PROT_NONE) != 0)
            {
                ::munmap(m_mapping, 2 * m_pageSize);
                m_mapping = nullptr;
                return;
            }
            char* const start = m_mapping + m_pageSize - text.size();
            std::memcpy(start, text.data(), text.size());
            m_view = std::string_view(start, text.size());
        }

        ~GuardedBytes()
        {
            if (m_mapping != nullptr)
            {
                ::munmap(m_mapping, 2 * m_pageSize);
            }
        }

        GuardedBytes(const GuardedBytes&) = delete;
        GuardedBytes& operator=(const GuardedBytes&) = delete;

        //! False when the guarded mapping could not be made.
        bool Valid() const { return m_mapping != nullptr; }
        //! The copied text; the byte after it is not readable.
        std::string_view View() const { return m_view; }

    private:
        std::size_t m_pageSize;
        char* m_mapping = nullptr;
        std::string_view m_view;
    };
} // namespace VqTest
