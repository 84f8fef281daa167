/*
 * Checks the length before constructing, since the constructor ignores a failed assignment;
 * exactly max_size() characters still fit.
 */
#include <VqCore/IO/Path/FittingPath.h>

namespace VQ::IO
{
    VQStd::optional<FixedMaxPath> ToFixedMaxPath(const Path& path)
    {
        const VQStd::string_view text = path.Native();
        if (text.size() > FixedMaxPath::string_type::max_size())
        {
            return {};
        }
        return FixedMaxPath(text, path.PreferredSeparator());
    }
} // namespace VQ::IO
