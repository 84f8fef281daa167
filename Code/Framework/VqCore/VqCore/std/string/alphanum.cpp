#include <VqCore/std/string/alphanum.h>

#include <VqCore/base.h>

namespace VQStd::Internal
{
    namespace
    {
        bool IsDigit(char value)
        {
            return value >= '0' && value <= '9';
        }

        // Reads a run of digits; too long a run wraps, as unsigned arithmetic does.
        VQ::u64 ReadNumber(const char*& text)
        {
            VQ::u64 value = 0;
            while (IsDigit(*text))
            {
                value = value * 10 + static_cast<VQ::u64>(*text - '0');
                ++text;
            }
            return value;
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
            const VQ::u64 leftValue = ReadNumber(left);
            const VQ::u64 rightValue = ReadNumber(right);
            if (leftValue != rightValue)
            {
                return leftValue < rightValue ? -1 : 1;
            }
        }
    }
} // namespace VQStd::Internal
