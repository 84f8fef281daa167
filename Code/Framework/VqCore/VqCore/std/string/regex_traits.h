#pragma once
// Character traits for the regular-expression engine: named character
// classes, classification through the global locale, and translation.

#include <VqCore/base.h>

#include <cstddef>

namespace VQStd
{
    template<class Element>
    class RegexTraits
    {
    public:
        using char_type = Element;
        using char_class_type = VQ::u16;

        struct ClassName
        {
            const Element* m_name; //!< null in the closing entry
            std::size_t m_length;
            char_class_type m_class;
        };

        static std::size_t length(const Element* text);
        //! The character through the C library's collation transform, when that yields one character.
        static Element translate(Element value);
        static Element translate_nocase(Element value);
        //! A class value outside the table means a word character: '_' or alphanumeric.
        static bool isctype(Element value, char_class_type classValue);
        //! The class names; the list ends with an entry of empty name.
        static const ClassName* GetNames();
    };

    extern template class RegexTraits<char>;
    extern template class RegexTraits<wchar_t>;
} // namespace VQStd
