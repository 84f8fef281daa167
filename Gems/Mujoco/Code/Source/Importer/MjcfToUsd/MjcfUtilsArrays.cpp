/*
 * Reads number lists out of XML attributes and resolves the file names a model gives. The two list
 * readers treat bad input differently: readAttributeArray wants a fixed count and writes all
 * values or none, while readIntList appends whatever it can read before the first failure. Both
 * accept a null element and treat it as a missing attribute.
 */
#include <Importer/MjcfToUsd/MjcfUtils.h>

#include <tinyxml2.h>

#include <charconv>
#include <cstring>
#include <sstream>
#include <string_view>

namespace mujoco
{
    namespace
    {
        // Sizes the buffer of converted numbers, so larger counts are refused. MaxArrayPieces must
        // not be smaller, or the largest counts could never be met.
        constexpr std::size_t MaxArrayCount = 15;
        constexpr std::size_t MaxArrayPieces = 16;
    } // namespace

    bool readAttributeArray(const tinyxml2::XMLElement* element, const char* name, std::size_t count, double* values)
    {
        const char* text = element ? element->Attribute(name) : nullptr;
        // A number takes at least one character, so text shorter than count cannot hold enough of
        // them.
        if (text == nullptr || std::strlen(text) < count || count > MaxArrayCount)
        {
            return false;
        }
        // Only the space character separates; a tab or line break stays inside its piece.
        std::string_view pieces[MaxArrayPieces];
        std::size_t pieceCount = 0;
        std::string_view rest(text);
        while (!rest.empty() && pieceCount < MaxArrayPieces)
        {
            const std::size_t space = rest.find(' ');
            const std::string_view piece = rest.substr(0, space);
            // Neighbouring spaces produce empty pieces, which are dropped and not counted as
            // numbers.
            if (!piece.empty())
            {
                pieces[pieceCount++] = piece;
            }
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
        // Only too few pieces fail; surplus ones are ignored, so "1 2 3 4" read with count 3 gives
        // 1, 2, 3.
        if (pieceCount < count)
        {
            return false;
        }
        float converted[MaxArrayCount];
        for (std::size_t i = 0; i < count; ++i)
        {
            // With count 2, "1\t2 3" splits into "1\t2" and "3" and gives 1 and 3. A piece that
            // starts with a tab or a plus sign fails, as does a number beyond the range of float.
            const std::string_view piece = pieces[i];
            // The numeric prefix of a piece counts; text after it is ignored.
            const auto result = std::from_chars(piece.data(), piece.data() + piece.size(), converted[i], std::chars_format::general);
            if (result.ec != std::errc())
            {
                return false;
            }
        }
        // Copied only after every piece has converted, so a failure leaves the caller's values
        // untouched. They carry float precision, although stored as double.
        for (std::size_t i = 0; i < count; ++i)
        {
            values[i] = static_cast<double>(converted[i]);
        }
        return true;
    }

    // Adds to what values already holds. White space of every kind separates here, and reading
    // stops at the first text that is not an integer: "1 2 x 3" adds 1 and 2.
    void readIntList(const tinyxml2::XMLElement* element, const char* name, std::vector<std::int32_t>& values)
    {
        const char* text = element ? element->Attribute(name) : nullptr;
        if (text == nullptr)
        {
            return;
        }
        std::istringstream stream(text);
        std::int32_t value = 0;
        while (stream >> value)
        {
            values.push_back(value);
        }
    }

    std::filesystem::path resolveModelFilePath(const std::filesystem::path& modelFilePath, const std::string& directory, const std::string& file)
    {
        if (file.empty())
        {
            return {};
        }
        const std::filesystem::path named(file);
        // Tests for a root directory, not for an absolute path: on Windows a name such as "/a.stl"
        // has no drive, yet is taken as it stands.
        if (named.has_root_directory())
        {
            return named.lexically_normal();
        }
        return (modelFilePath.parent_path() / directory / named).lexically_normal();
    }
} // namespace mujoco
