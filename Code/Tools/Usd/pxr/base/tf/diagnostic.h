#pragma once
// Errors of the scene-description library. Operations that fail return a
// null/false result and post an error text here. A TfErrorMark collects the
// errors posted on its thread while it lives; errors posted while no mark is
// alive are printed to stderr so that they are never lost silently.

#include <string>
#include <vector>

namespace pxr
{
    void TfPostError(const std::string& text);

    class TfErrorMark
    {
    public:
        TfErrorMark();
        ~TfErrorMark();
        TfErrorMark(const TfErrorMark&) = delete;
        TfErrorMark& operator=(const TfErrorMark&) = delete;

        bool IsClean() const;
        // The errors posted on this thread since the mark was set.
        std::vector<std::string> GetErrors() const;
        void Clear();

    private:
        std::size_t _begin = 0;
    };
} // namespace pxr
