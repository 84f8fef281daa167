#include <VqFramework/Archive/ResourceList.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <system_error>

namespace VQ::IO
{
    CResourceList::CResourceList()
        : m_iter(m_set.end())
    {
    }

    VQStd::optional<FixedMaxPath> CResourceList::ResolveOrReport(VQStd::string_view resourceFile) const
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        VQStd::optional<FixedMaxPath> resolved = fileIO ? fileIO->ResolvePath(PathView(resourceFile)) : VQStd::optional<FixedMaxPath>{};
        VQ_Error("Archive", resolved, "Path %.*s cannot be resolved. It is longer than MaxPathLength %zu", static_cast<int>(resourceFile.size()),
            resourceFile.data(), MaxPathLength);
        return resolved;
    }

    void CResourceList::Add(VQStd::string_view resourceFile)
    {
        if (resourceFile.empty())
        {
            return;
        }
        if (VQStd::optional<FixedMaxPath> resolved = ResolveOrReport(resourceFile))
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            m_set.emplace(resolved->c_str());
        }
    }

    void CResourceList::Clear()
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_set.clear();
        m_iter = m_set.end();
    }

    bool CResourceList::IsExist(VQStd::string_view resourceFile)
    {
        VQStd::optional<FixedMaxPath> resolved = ResolveOrReport(resourceFile);
        if (!resolved)
        {
            return false;
        }
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_set.find(VQStd::string(resolved->c_str())) != m_set.end();
    }

    bool CResourceList::Load(VQStd::string_view resourceListFilename)
    {
        // Only a regular file is a list: opening a pipe would wait for a writer for good, and a
        // folder opens but reads nothing. A list that cannot be read keeps what it holds.
        const FixedMaxPath path(resourceListFilename);
        std::error_code error;
        SystemFile file;
        if (!std::filesystem::is_regular_file(path.c_str(), error) || !file.Open(path.c_str(), SystemFile::OpenReadOnly))
        {
            return false;
        }
        // The length is the file's word: a sparse or runaway list may be longer than any buffer this process can
        // have, which is then a list that cannot be read, not a reason to end the program.
        const u64 length = file.Length();
        std::unique_ptr<char[]> text(length <= std::numeric_limits<std::size_t>::max()
                ? new (std::nothrow) char[std::max<std::size_t>(static_cast<std::size_t>(length), 1)]
                : nullptr);
        if (!text)
        {
            VQ_Error("Archive", false, "Resource list %s of %llu bytes cannot be held", path.c_str(), static_cast<unsigned long long>(length));
            return false;
        }
        const VQStd::string_view read(text.get(), static_cast<std::size_t>(file.Read(length, text.get())));
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        Clear();
        StringFunc::TokenizeVisitor(read, [this](VQStd::string_view line) { Add(line); }, "\r\n", false, false);
        return true;
    }

    const char* CResourceList::GetFirst()
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_set.empty())
        {
            return nullptr;
        }
        m_iter = m_set.begin();
        return m_iter->c_str();
    }

    const char* CResourceList::GetNext()
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_iter == m_set.end())
        {
            return nullptr;
        }
        ++m_iter;
        return m_iter == m_set.end() ? nullptr : m_iter->c_str();
    }
} // namespace VQ::IO
