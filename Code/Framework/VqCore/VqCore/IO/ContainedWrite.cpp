/*
 * Checks names by their text alone, without touching the file system, and returns null or a fixed
 * string with the reason for refusal. CheckPlainName adds its stricter rules on top of
 * CheckContainedName.
 */
#include <VqCore/IO/ContainedWrite.h>

namespace VQ::IO
{
    const char* CheckContainedName(VQStd::string_view name)
    {
        if (name.empty())
        {
            return "the name is empty";
        }
        if (name.find('\0') != VQStd::string_view::npos)
        {
            return "the name holds a NUL character";
        }
        if (name.front() == '/' || name.front() == '\\')
        {
            return "the name is an absolute path";
        }
        std::size_t start = 0;
        // Compares whole parts between separators, so "a/../b" is refused while "a..b" passes.
        // Using <= also admits the empty part after a trailing separator; the last part sets start
        // to size + 1, which ends the loop.
        while (start <= name.size())
        {
            std::size_t end = name.find_first_of("/\\", start);
            if (end == VQStd::string_view::npos)
            {
                end = name.size();
            }
            if (name.substr(start, end - start) == "..")
            {
                return "the name leads out of its folder through '..'";
            }
            start = end + 1;
        }
        return nullptr;
    }

    const char* CheckPlainName(VQStd::string_view name)
    {
        if (const char* refused = CheckContainedName(name))
        {
            return refused;
        }
        if (name.find_first_of("/\\") != VQStd::string_view::npos)
        {
            return "the name holds a folder separator";
        }
        if (name == ".")
        {
            return "the name is '.'";
        }
        return nullptr;
    }
} // namespace VQ::IO
