#pragma once
// The container layer's string. Interim form over the standard string; the
// container layer's own short-string class takes its place under these names.

#include <string>
#include <string_view>

namespace VQStd
{
    template<class Element>
    using basic_string = std::basic_string<Element>;
    using string = basic_string<char>;
    using wstring = basic_string<wchar_t>;

    template<class Element>
    using basic_string_view = std::basic_string_view<Element>;
    using string_view = basic_string_view<char>;
    using wstring_view = basic_string_view<wchar_t>;
} // namespace VQStd
