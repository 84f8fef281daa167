#pragma once
// A source reference that is either a path or a uuid. Stored in the database as
// text: a uuid as its 32 upper-case digits, anything else as the path itself.

#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

#include <cstddef>

namespace VqToolsFramework::AssetDatabase
{
    class PathOrUuid
    {
    public:
        PathOrUuid() = default;
        //! A path, even when the text reads as a uuid.
        explicit PathOrUuid(VQStd::string path);
        explicit PathOrUuid(const char* path);
        explicit PathOrUuid(const VQ::Uuid& uuid);

        //! A uuid value when the text parses as a uuid, otherwise a path value.
        static PathOrUuid Create(const VQStd::string& text);

        bool IsUuid() const { return !m_uuid.IsNull(); }
        const VQ::Uuid& GetUuid() const { return m_uuid; }
        const VQStd::string& GetPath() const { return m_text; }
        //! Returned by reference: statements bind the text without copying it.
        const VQStd::string& ToString() const { return m_text; }

        bool operator==(const PathOrUuid& other) const;
        bool operator!=(const PathOrUuid& other) const { return !(*this == other); }
        explicit operator bool() const { return IsUuid() || !m_text.empty(); }

        std::size_t Hash() const;

    private:
        VQ::Uuid m_uuid;
        VQStd::string m_text;
    };
} // namespace VqToolsFramework::AssetDatabase

template<>
struct std::hash<VqToolsFramework::AssetDatabase::PathOrUuid>
{
    std::size_t operator()(const VqToolsFramework::AssetDatabase::PathOrUuid& value) const { return value.Hash(); }
};
