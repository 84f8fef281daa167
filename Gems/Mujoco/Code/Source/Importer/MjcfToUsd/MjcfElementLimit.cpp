/*
 * Scans raw XML text once, without building a tree, and throws MJCFError when it holds too many
 * start tags or nests too deep. The scan hops from one '<' to the next: skipped markup is jumped
 * over whole, an end tag lowers the count of open elements, and a start tag raises the element
 * count and, unless self-closing, the open count. Too many elements throws on the spot, whereas
 * excess depth is only remembered and thrown once the text is used up.
 */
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
        // Order matters, since the first matching opener wins: "<!" also matches comments and
        // CDATA, and placed earlier it would end "<!-- a > b -->" at the inner '>'.
        constexpr Skipped SkippedMarkup[] = { { "<!--", "-->" }, { "<![CDATA[", "]]>" }, { "<?", "?>" }, { "<!", ">" } };

        bool startsWith(std::string_view text, std::size_t at, std::string_view part)
        {
            return text.compare(at, part.size(), part) == 0;
        }

        //! The '>' that ends the tag starting at `at`, past quoted attribute
        //! values, which may hold '>'; npos when the tag does not end.
        std::size_t tagEnd(std::string_view text, std::size_t at)
        {
            char quote = '\0';
            for (std::size_t i = at + 1; i < text.size(); ++i)
            {
                if (quote != '\0')
                {
                    // Only the quote character that opened the value closes it, so the apostrophe
                    // in "it's" does not.
                    quote = text[i] == quote ? '\0' : quote;
                }
                else if (text[i] == '"' || text[i] == '\'')
                {
                    quote = text[i];
                }
                else if (text[i] == '>')
                {
                    return i;
                }
            }
            return std::string_view::npos;
        }

        int lineAt(std::string_view text, std::size_t at)
        {
            const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
            return static_cast<int>(std::min<std::size_t>(line, 0x7fffffff));
        }
    } // namespace

    void RequireElementsWithinLimit(const std::string& path, const std::string& bytes)
    {
        const std::string_view text(bytes);
        std::size_t elements = 0;
        // Elements open (with content to come), the most of them, and where
        // the first one opened whose content stands past MaxElementDepth.
        std::size_t open = 0;
        std::size_t deepest = 0;
        std::size_t tooDeep = std::string_view::npos;
        std::size_t at = text.find('<');
        while (at != std::string_view::npos)
        {
            std::size_t next = at + 1;
            const auto skipped = std::find_if(std::begin(SkippedMarkup), std::end(SkippedMarkup),
                                              [&](const Skipped& markup) { return startsWith(text, at, markup.open); });
            if (skipped != std::end(SkippedMarkup))
            {
                // Searching past the opener keeps its own characters from serving as the end, as
                // the dashes of "<!-->" otherwise would.
                const std::size_t end = text.find(skipped->close, at + skipped->open.size());
                if (end == std::string_view::npos)
                {
                    return; // tinyxml2 reports the unterminated markup
                }
                next = end + skipped->close.size();
            }
            else if (next < text.size() && text[next] == '/')
            {
                // A stray end tag leaves the count at 0; the unsigned value would otherwise wrap
                // to a huge depth.
                open -= open > 0 ? 1 : 0;
            }
            else if (next < text.size())
            {
                if (++elements > MaxModelElements)
                {
                    throw MJCFError(path, lineAt(text, at),
                                    "the model has more than " + std::to_string(MaxModelElements) + " elements; the importer reads at most " +
                                        std::to_string(MaxModelElements));
                }
                const std::size_t end = tagEnd(text, at);
                if (end == std::string_view::npos)
                {
                    return;
                }
                if (text[end - 1] != '/')
                {
                    // The extra 1 is the level of the content, counted even if the element turns
                    // out empty: "<a></a>" gives 2, "<a/>" leaves the depth alone.
                    deepest = std::max(deepest, ++open + 1);
                    // With a limit of 99, the 98th open element passes (99) and the 99th is
                    // recorded (100). Scanning goes on so that the message can give the greatest
                    // depth.
                    if (open + 1 > MaxElementDepth && tooDeep == std::string_view::npos)
                    {
                        tooDeep = at;
                    }
                }
                next = end + 1;
            }
            at = text.find('<', next);
        }
        if (tooDeep != std::string_view::npos)
        {
            throw MJCFError(path, lineAt(text, tooDeep),
                            "elements nest " + std::to_string(deepest) + " deep; the importer reads at most " + std::to_string(MaxElementDepth));
        }
    }
} // namespace mujoco
