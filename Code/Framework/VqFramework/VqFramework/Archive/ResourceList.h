#pragma once
// An ordered set of resolved paths that the archive records used product
// files into, loadable from a text file with one path per line and walked
// in path order. Each list guards itself with its own lock.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VQ::IO
{
    class IResourceList : public VQStd::intrusive_base
    {
    public:
        //! Resolves the path first; an empty path is ignored.
        virtual void Add(VQStd::string_view resourceFile) = 0;
        virtual void Clear() = 0;
        virtual bool IsExist(VQStd::string_view resourceFile) = 0;
        //! Replaces the contents with the lines of the file; false, with the contents kept, when it is no regular file or cannot be opened.
        virtual bool Load(VQStd::string_view resourceListFilename) = 0;
        //! The first path, or null when empty; the text belongs to the list.
        virtual const char* GetFirst() = 0;
        //! The path after the last one handed out, or null at the end.
        virtual const char* GetNext() = 0;
    };
    using IResourceListPtr = VQStd::intrusive_ptr<IResourceList>;

    class CResourceList : public IResourceList
    {
    public:
        CResourceList();
        void Add(VQStd::string_view resourceFile) override;
        void Clear() override;
        bool IsExist(VQStd::string_view resourceFile) override;
        bool Load(VQStd::string_view resourceListFilename) override;
        const char* GetFirst() override;
        const char* GetNext() override;

    private:
        struct PathLess
        {
            bool operator()(const VQStd::string& left, const VQStd::string& right) const
            {
                return PathView(left).Compare(PathView(right)) < 0;
            }
        };
        using ResourceSet = VQStd::set<VQStd::string, PathLess>;

        VQStd::optional<FixedMaxPath> ResolveOrReport(VQStd::string_view resourceFile) const;

        std::recursive_mutex m_lock;
        ResourceSet m_set;
        ResourceSet::iterator m_iter;
    };

    //! Told about file accesses; the archive only keeps the registrations.
    class IArchiveFileAccessSink
    {
    public:
        virtual ~IArchiveFileAccessSink() = default;
    };

    enum ERecordFileOpenList : u32
    {
        RecordOff = 0,
        RecordList1 = 1,
        RecordList2 = 2,
        RecordList3 = 3,
    };
} // namespace VQ::IO
