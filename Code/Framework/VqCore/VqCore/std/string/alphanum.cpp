#include <VqCore/std/string/alphanum.h>

#include <VqCore/base.h>

#include <cstddef>

namespace VQStd::Internal
{
    namespace
    {
        bool IsDigit(char value)
        {
            return value >= '0' && value <= '9';
        }

        //! Skips a run of digits and its leading zeros: the significant digits start at 'digits'.
        std::size_t SkipNumber(const char*& text, const char*& digits)
        {
            while (*text == '0')
            {
                ++text;
            }
            digits = text;
            while (IsDigit(*text))
            {
                ++text;
            }
            return static_cast<std::size_t>(text - digits);
        }
    } // namespace

    int alphanum_impl(const char* left, const char* right)
    {
        while (true)
        {
            // Text mode.
            while (true)
            {
                const char l = *left;
                const char r = *right;
                if (l == '\0')
                {
                    return r == '\0' ? 0 : -1;
                }
                if (r == '\0')
                {
                    return 1;
                }
                const bool leftDigit = IsDigit(l);
                const bool rightDigit = IsDigit(r);
                if (leftDigit && rightDigit)
                {
                    break;
                }
                if (leftDigit)
                {
                    return -1;
                }
                if (rightDigit)
                {
                    return 1;
                }
                if (l != r)
                {
                    return static_cast<signed char>(l) - static_cast<signed char>(r);
                }
                ++left;
                ++right;
            }
            // Number mode.
            // Compared digit by digit, so that runs of any length order by value: more significant
            // digits make the larger number, and equal lengths compare as text.
            const char* leftDigits = nullptr;
            const char* rightDigits = nullptr;
            const std::size_t leftLength = SkipNumber(left, leftDigits);
            const std::size_t rightLength = SkipNumber(right, rightDigits);
            if (leftLength != rightLength)
            {
                return leftLength < rightLength ? -1 : 1;
            }
            for (std::size_t i = 0; i < leftLength; ++i)
            {
                if (leftDigits[i] != rightDigits[i])
                {
                    return leftDigits[i] < rightDigits[i] ? -1 : 1;
                }
            }
        }
    }
} // namespace VQStd::Internal
