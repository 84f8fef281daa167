#include <VqCore/Math/FloatArrayTextSerializer.h>

#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Serialization/Locale.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace VQ::FloatArrayTextSerializer
{
    namespace
    {
        float SwapFloat(float value)
        {
            unsigned int bits;
            std::memcpy(&bits, &value, sizeof(bits));
            bits = __builtin_bswap32(bits);
            std::memcpy(&value, &bits, sizeof(bits));
            return value;
        }

        bool ReadsBackAs(const char* text, float value)
        {
            if (std::isnan(value))
            {
                return true; // "nan" either way
            }
            char* end = nullptr;
            return static_cast<float>(Locale::ParseDouble(text, &end)) == value;
        }
    } // namespace

    void SwapBytes(float* values, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            values[i] = SwapFloat(values[i]);
        }
    }

    std::size_t DataToText(const float* values, std::size_t count, char* buffer, std::size_t bufferSize, bool isDataBigEndian)
    {
        if (!values || !buffer || bufferSize == 0)
        {
            return 0;
        }
        std::size_t written = 0;
        buffer[0] = '\0';
        for (std::size_t i = 0; i < count; ++i)
        {
            const float value = isDataBigEndian ? SwapFloat(values[i]) : values[i];
            const std::size_t room = bufferSize - written;
            int length = Locale::Format(buffer + written, room, i == 0 ? "%.7f" : " %.7f", static_cast<double>(value));
            if (length >= 0 && static_cast<std::size_t>(length) < room && !ReadsBackAs(buffer + written, value))
            {
                // Seven decimals are too few for this value (one below 1 with more digits, or one
                // too small to show): nine significant digits give every float back exactly.
                length = Locale::Format(buffer + written, room, i == 0 ? "%.9g" : " %.9g", static_cast<double>(value));
            }
            if (length < 0 || static_cast<std::size_t>(length) >= room)
            {
                buffer[written] = '\0'; // drop the cut value
                break;
            }
            written += static_cast<std::size_t>(length);
        }
        return written ? written + 1 : 0;
    }

    std::size_t TextToData(const char* text, float* values, std::size_t count, bool isDataBigEndian)
    {
        if (!text || count == 0)
        {
            return 0;
        }
        const auto skipBlanks = [](const char* position)
        {
            while (Locale::IsBlank(*position))
            {
                ++position;
            }
            return position;
        };
        // Read into a copy first: a refused text leaves the values as they were.
        std::vector<float> read(count, 0.0f);
        const char* cursor = skipBlanks(text);
        for (std::size_t i = 0; i < count && *cursor != '\0'; ++i)
        {
            // Values missing at the end stay 0, as the shorter layouts of older versions are read. A value that
            // is no number, or one a float cannot hold, would load as 0 or an infinity with all after it shifted.
            char* end = nullptr;
            const double parsed = Locale::ParseDouble(cursor, &end);
            const NumberConversion::Checked<float> value = NumberConversion::ToFloat(parsed);
            if (end == cursor || (*end != '\0' && !Locale::IsBlank(*end)) || !value)
            {
                return 0;
            }
            read[i] = isDataBigEndian ? SwapFloat(value.GetValue()) : value.GetValue();
            cursor = skipBlanks(end);
        }
        // What follows the count values is not read, as before.
        std::copy(read.begin(), read.end(), values);
        return 4 * count;
    }
} // namespace VQ::FloatArrayTextSerializer
