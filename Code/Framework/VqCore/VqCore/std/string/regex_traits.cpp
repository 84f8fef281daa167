/*
 * Supplies character handling for regular expressions over char and wchar_t: class names, class
 * tests, case folding and collation. An entry of the GetNames table carries a class value, and
 * isctype turns that value into a query on the ctype facet. Class tests and lower-casing read the
 * C++ global locale on each call, while translate goes through the C library's collation
 * functions.
 */
#include <VqCore/std/string/regex_traits.h>

#include <cstring>
#include <cwchar>
#include <locale>
#include <string>
#include <type_traits>

namespace VQStd
{
    namespace
    {
        // The values are distinct bits, yet isctype compares them whole, so an OR of two classes
        // such as Alpha | Digit (10) matches no case and is treated as Word.
        enum ClassValue : VQ::u16
        {
            Alnum = 1,
            Alpha = 2,
            Cntrl = 4,
            Digit = 8,
            Graph = 16,
            Lower = 32,
            Print = 64,
            Punct = 128,
            Space = 256,
            Upper = 512,
            XDigit = 1024,
            Word = 65535,
        };

// An empty prefix leaves "alnum" and L makes L"alnum", so both tables stay in step. Each length is
// written by hand and must match its name.
#define VQSTD_REGEX_CLASS_NAMES(_prefix)                                                                                          \
    {                                                                                                                             \
        { _prefix##"alnum", 5, Alnum }, { _prefix##"alpha", 5, Alpha }, { _prefix##"cntrl", 5, Cntrl }, { _prefix##"d", 1, Digit }, \
            { _prefix##"digit", 5, Digit }, { _prefix##"graph", 5, Graph }, { _prefix##"lower", 5, Lower },                       \
            { _prefix##"print", 5, Print }, { _prefix##"punct", 5, Punct }, { _prefix##"space", 5, Space },                       \
            { _prefix##"s", 1, Space }, { _prefix##"upper", 5, Upper }, { _prefix##"w", 1, Word }, { _prefix##"xdigit", 6, XDigit }, \
            { nullptr, 0, 0 }                                                                                                     \
    }

        const RegexTraits<char>::ClassName NarrowNames[] = VQSTD_REGEX_CLASS_NAMES();
        const RegexTraits<wchar_t>::ClassName WideNames[] = VQSTD_REGEX_CLASS_NAMES(L);
#undef VQSTD_REGEX_CLASS_NAMES

        char Transform(char value)
        {
            const char text[2] = { value, '\0' };
            char out[8] = {};
            // strxfrm returns the length without the terminator, so 1 means that a single
            // character came out. For a longer key, or for '\0' with length 0, the input is
            // returned.
            return strxfrm(out, text, sizeof(out)) == 1 ? out[0] : value;
        }

        wchar_t Transform(wchar_t value)
        {
            const wchar_t text[2] = { value, L'\0' };
            wchar_t out[8] = {};
            return wcsxfrm(out, text, 8) == 1 ? out[0] : value;
        }
    } // namespace

    template<class Element>
    std::size_t RegexTraits<Element>::length(const Element* text)
    {
        return std::char_traits<Element>::length(text);
    }

    template<class Element>
    Element RegexTraits<Element>::translate(Element value)
    {
        return Transform(value);
    }

    template<class Element>
    Element RegexTraits<Element>::translate_nocase(Element value)
    {
        return std::use_facet<std::ctype<Element>>(std::locale()).tolower(value);
    }

    template<class Element>
    bool RegexTraits<Element>::isctype(Element value, char_class_type classValue)
    {
        // The named locale keeps the facet alive for as long as the reference to it is used.
        const std::locale locale;
        const std::ctype<Element>& facet = std::use_facet<std::ctype<Element>>(locale);
        using Mask = std::ctype_base;
        switch (classValue)
        {
        case Alnum:
            return facet.is(Mask::alnum, value);
        case Alpha:
            return facet.is(Mask::alpha, value);
        case Cntrl:
            return facet.is(Mask::cntrl, value);
        case Digit:
            return facet.is(Mask::digit, value);
        case Graph:
            return facet.is(Mask::graph, value);
        case Lower:
            return facet.is(Mask::lower, value);
        case Print:
            return facet.is(Mask::print, value);
        case Punct:
            return facet.is(Mask::punct, value);
        case Space:
            return facet.is(Mask::space, value);
        case Upper:
            return facet.is(Mask::upper, value);
        case XDigit:
            return facet.is(Mask::xdigit, value);
        // Word and any unlisted value land here.
        default:
            return value == facet.widen('_') || facet.is(Mask::alnum, value);
        }
    }

    template<class Element>
    auto RegexTraits<Element>::GetNames() -> const ClassName*
    {
        if constexpr (std::is_same_v<Element, char>)
        {
            return NarrowNames;
        }
        else
        {
            return WideNames;
        }
    }

    // The header declares both instantiations extern, so their members have to be generated here.
    template class RegexTraits<char>;
    template class RegexTraits<wchar_t>;
} // namespace VQStd
