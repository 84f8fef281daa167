#pragma once
// Reads a reflected attribute the way property handlers and the visibility
// rules of the property tree need it: converting between number types and
// reading a string from any text type. Needs no widget, so the Qt-free
// tools code can apply the same rules.

#include <VqCore/RTTI/AttributeReader.h>
#include <VqCore/std/string/string.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

namespace VqToolsFramework
{
    namespace PropertyHandlerDetail
    {
        //! Whether a floating-point value converts to T defined: an integer type must hold its whole part and a narrower
        //! floating-point type its magnitude, and NaN converts to no integer. Any other conversion is defined.
        template<class T, class Held>
        bool Converts(Held held)
        {
            if constexpr (std::is_floating_point_v<Held> && std::is_integral_v<T> && !std::is_same_v<T, bool>)
            {
                // Two to the power of T's value bits is exact in any floating-point type; T's lowest value is its negation or 0.
                const Held limit = std::ldexp(Held(1), std::numeric_limits<T>::digits);
                return held < limit && (std::is_signed_v<T> ? held >= -limit : held > Held(-1));
            }
            else if constexpr (std::is_floating_point_v<Held> && std::is_floating_point_v<T> && sizeof(T) < sizeof(Held))
            {
                return std::isnan(held) || std::fabs(held) <= static_cast<Held>(std::numeric_limits<T>::max());
            }
            return true;
        }

        //! A value the attribute holds that T cannot hold is not read as T.
        template<class T, class Held>
        bool ReadAs(VQ::Attribute* attribute, void* instance, T& value)
        {
            Held held{};
            if (!VQ::ReadAttributeValue(attribute, instance, held) || !Converts<T>(held))
            {
                return false;
            }
            value = static_cast<T>(held);
            return true;
        }

        //! Reads the first of the given types that the attribute holds, converted to T.
        template<class T, class... Candidates>
        bool ReadConverted(VQ::Attribute* attribute, void* instance, T& value)
        {
            return (ReadAs<T, Candidates>(attribute, instance, value) || ...);
        }
    } // namespace PropertyHandlerDetail

    //! An attribute and the object its functions are called with. A read converts between
    //! number types, and reads a string from any text type, as reflection authors write
    //! numbers and texts in whichever type is at hand.
    class PropertyAttributeReader
    {
    public:
        PropertyAttributeReader(void* instance, VQ::Attribute* attribute)
            : m_instance(instance)
            , m_attribute(attribute)
        {
        }

        template<class T>
        bool Read(T& value) const
        {
            if (VQ::ReadAttributeValue(m_attribute, m_instance, value))
            {
                return true;
            }
            if constexpr (std::is_arithmetic_v<T>)
            {
                return PropertyHandlerDetail::ReadConverted<T, int, unsigned int, long long, unsigned long long, long, unsigned long, short,
                    unsigned short, char, signed char, unsigned char, float, double, bool>(m_attribute, m_instance, value);
            }
            else if constexpr (std::is_same_v<T, VQStd::string>)
            {
                return ReadText(value);
            }
            else
            {
                return false;
            }
        }
        //! A C string, a string view or a string, whichever the attribute holds first.
        bool ReadText(VQStd::string& text) const
        {
            const char* chars = nullptr;
            if (VQ::ReadAttributeValue(m_attribute, m_instance, chars))
            {
                text = chars ? chars : "";
                return true;
            }
            std::string_view view;
            if (VQ::ReadAttributeValue(m_attribute, m_instance, view))
            {
                text.assign(view.data(), view.size());
                return true;
            }
            return VQ::ReadAttributeValue(m_attribute, m_instance, text);
        }
        VQ::Attribute* GetAttribute() const { return m_attribute; }
        void* GetInstance() const { return m_instance; }

    private:
        void* m_instance;
        VQ::Attribute* m_attribute;
    };
} // namespace VqToolsFramework
