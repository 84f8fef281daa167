/*
 * Keeps one error list and one count of live marks per thread, so no lock is needed. Each mark
 * remembers the list's length at its start and treats what follows as its own. With A posted
 * before an inner mark and B after it, the inner mark sees B and the outer one A and B.
 */
#include <pxr/base/tf/diagnostic.h>

#include <cstdio>

namespace pxr
{
    namespace
    {
        struct ThreadErrors
        {
            std::vector<std::string> errors;
            int marks = 0;
        };

        ThreadErrors& Errors()
        {
            thread_local ThreadErrors errors;
            return errors;
        }
    } // namespace

    void TfPostError(const std::string& text)
    {
        ThreadErrors& e = Errors();
        if (e.marks == 0)
        {
            std::fprintf(stderr, "Error: %s\n", text.c_str());
            return;
        }
        e.errors.push_back(text);
    }

    TfErrorMark::TfErrorMark()
    {
        ThreadErrors& e = Errors();
        _begin = e.errors.size();
        ++e.marks;
    }

    TfErrorMark::~TfErrorMark()
    {
        ThreadErrors& e = Errors();
        --e.marks;
        // Errors seen by an inner mark stay for the outer ones; the list empties when the last
        // mark ends.
        if (e.marks == 0)
        {
            e.errors.clear();
        }
    }

    bool TfErrorMark::IsClean() const { return Errors().errors.size() == _begin; }

    std::vector<std::string> TfErrorMark::GetErrors() const
    {
        const std::vector<std::string>& all = Errors().errors;
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(_begin), all.end());
    }

    void TfErrorMark::Clear() { Errors().errors.resize(_begin); }
} // namespace pxr
