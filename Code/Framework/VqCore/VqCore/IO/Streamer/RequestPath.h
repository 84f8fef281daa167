#pragma once
// The path of a streamer request: the absolute path text, its hash (computed
// once, so that most comparisons decide on it) and where the part relative to
// the alias begins. An all-ones hash marks a path that could not be resolved.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/base.h>

namespace VQ::IO
{
    class RequestPath
    {
    public:
        static constexpr u64 InvalidHash = ~u64(0);

        RequestPath() = default;
        RequestPath(PathView path);
        RequestPath& operator=(PathView path);

        bool IsValid() const { return m_hash != InvalidHash; }
        u64 GetHash() const { return m_hash; }
        void Clear();

        PathView GetAbsolutePath() const;
        const char* GetAbsolutePathCStr() const { return m_path.c_str(); }
        PathView GetRelativePath() const;
        const char* GetRelativePathCStr() const { return m_path.c_str() + m_relativePathOffset; }

        //! 0 unless the text starts with an alias ("@name@"); then the alias's length with both signs.
        static u64 FindAliasOffset(VQStd::string_view path);

        bool operator==(const RequestPath& rhs) const;
        bool operator!=(const RequestPath& rhs) const { return !(*this == rhs); }

    private:
        FixedMaxPath m_path;
        u64 m_hash = InvalidHash;
        u64 m_relativePathOffset = 0;
    };
} // namespace VQ::IO
