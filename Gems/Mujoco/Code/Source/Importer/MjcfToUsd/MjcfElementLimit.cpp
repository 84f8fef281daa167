#include <Importer/MjcfToUsd/MjcfElementLimit.h>

#include <Importer/MjcfToUsd/MjcfError.h>

#include <algorithm>
#include <string_view>

namespace mujoco
{
    namespace
    {
        //! Markup whose text may hold '<' without starting an element, with its end.
        struct Skipped
        {
            std::string_view open;
            std::string_view close;
        };
        constexpr Skipped SkippedMarkup[] = { { "<!--", "-->" }, { "<![CDATA[", "]]>" }, { "<?", "?>" }, { "<!", ">" } };

        bool startsWith(std::string_view text, std::size_t at, std::string_view part)
        {
            return text.compare(at, part.size(), part) == 0;
        }
    } // namespace

    void RequireElementsWithinLimit(const std::string& path, const std::string& bytes)
    {
        const std::string_view text(bytes);
        std::size_t elements = 0;
        std::size_t at = text.find('<');
        while (at != std::string_view::npos)
        {
            std::size_t next = at + 1;
            const auto skipped = std::find_if(std::begin(SkippedMarkup), std::end(SkippedMarkup),
                                              [&](const Skipped& markup) { return startsWith(text, at, markup.open); });
            if (skipped != std::end(SkippedMarkup))
            {
                const std::size_t end = text.find(skipped->close, at + skipped->open.size());
                if (end == std::string_view::npos)
                {
                    return; // tinyxml2 reports the unterminated markup
                }
                next = end + skipped->close.size();
            }
            else if (next < text.size() && text[next] != '/' && ++elements > MaxModelElements)
            {
                const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
                throw MJCFError(path, static_cast<int>(std::min<std::size_t>(line, 0x7fffffff)),
                                "the model has more than " + std::to_string(MaxModelElements) + " elements; the importer reads at most " +
                                    std::to_string(MaxModelElements));
            }
            at = text.find('<', next);
        }
    }
} // namespace mujoco
