#pragma once
// TfToken: an interned string. Equal texts share one registry entry, so
// copying and equality are pointer operations; ordering is by the text.
// The registry lives for the whole process and is safe to use from any thread.

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace pxr
{
    class TfToken
    {
    public:
        TfToken() = default;
        explicit TfToken(const std::string& s);
        explicit TfToken(const char* s);

        const std::string& GetString() const;
        const char* GetText() const { return GetString().c_str(); }
        const char* data() const { return GetText(); }
        std::size_t size() const { return GetString().size(); }
        bool IsEmpty() const { return _rep == nullptr; }
        std::size_t Hash() const { return std::hash<const void*>()(_rep); }

        friend bool operator==(const TfToken& a, const TfToken& b) { return a._rep == b._rep; }
        friend bool operator!=(const TfToken& a, const TfToken& b) { return a._rep != b._rep; }
        friend bool operator==(const TfToken& a, const std::string& b) { return a.GetString() == b; }
        friend bool operator==(const TfToken& a, const char* b) { return a.GetString() == b; }
        friend bool operator<(const TfToken& a, const TfToken& b)
        {
            return a._rep != b._rep && a.GetString() < b.GetString();
        }
        friend std::ostream& operator<<(std::ostream& o, const TfToken& t) { return o << t.GetString(); }

        struct HashFunctor
        {
            std::size_t operator()(const TfToken& t) const { return t.Hash(); }
        };

    private:
        const std::string* _rep = nullptr;
    };

    using TfTokenVector = std::vector<TfToken>;
} // namespace pxr

template <>
struct std::hash<pxr::TfToken>
{
    std::size_t operator()(const pxr::TfToken& t) const { return t.Hash(); }
};
