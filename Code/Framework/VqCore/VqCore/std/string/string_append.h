#pragma once
// The appending forms that the growing string and the fixed string share: a
// view-like value, an iterator range, a list of characters and every
// operator+=. Each string supplies the counted append, the C-string append,
// its own-type append and push_back (each with its own growth or size check);
// the forms here are written once in terms of those.

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <type_traits>

namespace VQStd::Internal
{
    template<class Derived, class Element, class Traits>
    class StringAppendForms
    {
        template<class T>
        using EnableIfViewLike = std::enable_if_t<std::is_convertible_v<const T&, std::basic_string_view<Element, Traits>> &&
            !std::is_convertible_v<const T&, const Element*> && !std::is_same_v<std::remove_cv_t<T>, Derived>>;

    public:
        Derived& append(std::initializer_list<Element> list) { return Self().append(list.begin(), list.size()); }
        template<class T, class = EnableIfViewLike<T>>
        Derived& append(const T& viewLike)
        {
            const std::basic_string_view<Element, Traits> view(viewLike);
            return Self().append(view.data(), view.size());
        }
        template<class InputIt, class = std::enable_if_t<!std::is_integral_v<InputIt>>>
        Derived& append(InputIt first, InputIt last)
        {
            if constexpr (std::is_pointer_v<InputIt> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<InputIt>>, Element>)
            {
                return Self().append(first, static_cast<std::size_t>(last - first));
            }
            else
            {
                // The range may walk this very string (its reverse iterators, say): growing would free what
                // it still reads, so the characters are gathered first and appended in one step.
                Derived gathered;
                for (; first != last; ++first)
                {
                    gathered.push_back(static_cast<Element>(*first));
                }
                return Self().append(gathered.data(), gathered.size());
            }
        }

        Derived& operator+=(const Derived& other) { return Self().append(other); }
        Derived& operator+=(const Element* text) { return Self().append(text); }
        Derived& operator+=(Element value)
        {
            Self().push_back(value);
            return Self();
        }
        Derived& operator+=(std::initializer_list<Element> list) { return append(list); }
        template<class T, class = EnableIfViewLike<T>>
        Derived& operator+=(const T& viewLike)
        {
            return append(viewLike);
        }

    private:
        Derived& Self() { return static_cast<Derived&>(*this); }
    };
} // namespace VQStd::Internal
