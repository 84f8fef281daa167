#include <Importer/MjcfToUsd/Read/MjcfElementLimit.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>

#include <algorithm>
#include <vector>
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

        //! Where a scan goes on past the markup starting at `at` whose text may
        //! hold '<' (a comment, CDATA, a declaration): `at` itself when no such
        //! markup starts there, npos when it does not end (tinyxml2 reports it).
        std::size_t pastSkippedMarkup(std::string_view text, std::size_t at)
        {
            const auto skipped = std::find_if(std::begin(SkippedMarkup), std::end(SkippedMarkup),
                                              [&](const Skipped& markup) { return startsWith(text, at, markup.open); });
            if (skipped == std::end(SkippedMarkup))
            {
                return at;
            }
            const std::size_t end = text.find(skipped->close, at + skipped->open.size());
            return end == std::string_view::npos ? end : end + skipped->close.size();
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

    void RequireElementsWithinLimit(const std::string& path, const std::string& bytes, std::size_t maxDepth)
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
            if (const std::size_t past = pastSkippedMarkup(text, at); past != at)
            {
                if (past == std::string_view::npos)
                {
                    return; // tinyxml2 reports the unterminated markup
                }
                next = past;
            }
            else if (next < text.size() && text[next] == '/')
            {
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
                    deepest = std::max(deepest, ++open + 1);
                    if (open + 1 > maxDepth && tooDeep == std::string_view::npos)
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
                            "elements nest " + std::to_string(deepest) + " deep; the importer reads at most " + std::to_string(maxDepth));
        }
    }

    namespace
    {
        //! One element of a text: where its start tag begins, where it ends
        //! (past its end tag; npos when it has none), its depth (the root's
        //! is 1), its parent's index (npos for a root) and its tag.
        struct ScannedElement
        {
            std::size_t start;
            std::size_t end;
            std::size_t depth;
            std::size_t parent;
            std::string_view tag;
            bool hasContent;
        };

        //! The elements of the text in document order, as far as its markup
        //! is well formed (tinyxml2 reports the rest).
        std::vector<ScannedElement> ScanElements(std::string_view text)
        {
            std::vector<ScannedElement> elements;
            std::vector<std::size_t> open;
            for (std::size_t at = text.find('<'); at != std::string_view::npos;)
            {
                std::size_t next = at + 1;
                if (const std::size_t past = pastSkippedMarkup(text, at); past != at)
                {
                    if (past == std::string_view::npos)
                    {
                        break;
                    }
                    next = past;
                }
                else if (next < text.size() && text[next] == '/')
                {
                    const std::size_t end = text.find('>', next);
                    if (end == std::string_view::npos)
                    {
                        break;
                    }
                    if (!open.empty())
                    {
                        elements[open.back()].end = end + 1;
                        open.pop_back();
                    }
                    next = end + 1;
                }
                else if (next < text.size())
                {
                    const std::size_t end = tagEnd(text, at);
                    if (end == std::string_view::npos)
                    {
                        break;
                    }
                    const std::size_t nameEnd = std::min(text.find_first_of(" \t\r\n/>", next), end);
                    const bool hasContent = text[end - 1] != '/';
                    elements.push_back(ScannedElement{ at, hasContent ? std::string_view::npos : end + 1, open.size() + 1,
                                                       open.empty() ? std::string_view::npos : open.back(), text.substr(next, nameEnd - next),
                                                       hasContent });
                    if (hasContent)
                    {
                        open.push_back(elements.size() - 1);
                    }
                    next = end + 1;
                }
                at = text.find('<', next);
            }
            return elements;
        }

        //! Elements whose children the reader walks with includes in place:
        //! a part may stand for one of them.
        bool IsSplittable(std::string_view tag)
        {
            return tag == "body" || tag == "frame" || tag == "replicate";
        }
    } // namespace

    std::vector<std::string> SplitDeepFile(const std::string& path, std::string& text)
    {
        std::vector<std::string> parts;
        std::size_t partBytes = 0;
        // The texts still to look at: the file's own (npos), then each part made.
        std::vector<std::size_t> pending{ std::string_view::npos };
        for (std::size_t next = 0; next < pending.size(); ++next)
        {
            const std::string current = pending[next] == std::string_view::npos ? text : parts[pending[next]];
            const std::vector<ScannedElement> elements = ScanElements(current);
            // The outermost element of each subtree that nests too deep is
            // split off at the deepest body, frame or replicate above its
            // content, which is then the second level of a document of its own.
            std::vector<std::size_t> cuts;
            for (std::size_t i = 0; i < elements.size(); ++i)
            {
                const ScannedElement& element = elements[i];
                if (!element.hasContent || element.depth != MaxElementDepth)
                {
                    continue;
                }
                std::size_t cut = i;
                while (cut != std::string_view::npos && elements[cut].depth >= 3 &&
                       (!IsSplittable(elements[cut].tag) || elements[cut].end == std::string_view::npos))
                {
                    cut = elements[cut].parent;
                }
                if (cut == std::string_view::npos || elements[cut].depth < 3)
                {
                    throw MJCFError(path, lineAt(current, element.start),
                                    "elements nest deeper than " + std::to_string(MaxElementDepth) +
                                        " with no body, frame or replicate above to split the file at; the importer reads other "
                                        "elements at most " + std::to_string(MaxElementDepth) + " deep");
                }
                cuts.push_back(cut);
            }
            if (cuts.empty())
            {
                continue;
            }
            // A cut inside another is made when the part it lands in is looked at.
            std::sort(cuts.begin(), cuts.end());
            cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
            std::string rest;
            std::size_t copied = 0;
            for (const std::size_t cut : cuts)
            {
                const ScannedElement& element = elements[cut];
                if (element.start < copied)
                {
                    continue;
                }
                const std::string_view span = std::string_view(current).substr(element.start, element.end - element.start);
                const std::size_t breaks = static_cast<std::size_t>(std::count(span.begin(), span.end(), '\n'));
                rest.append(current, copied, element.start - copied);
                rest += "<" + std::string(FilePartTag) + " " + FilePartIndex + "=\"" + std::to_string(parts.size()) + "\"/>";
                rest.append(breaks, '\n');
                std::string part(static_cast<std::size_t>(lineAt(current, element.start)) - 1, '\n');
                part += "<mujoco>";
                part += span;
                part += "</mujoco>";
                partBytes += part.size();
                if (partBytes > MaxSplitBytes)
                {
                    throw MJCFError(path, lineAt(current, element.start),
                                    "splitting the file where its elements nest deeper than " + std::to_string(MaxElementDepth) +
                                        " would take more than " + std::to_string(MaxSplitBytes >> 20) + " MiB");
                }
                pending.push_back(parts.size());
                parts.push_back(std::move(part));
                copied = element.end;
            }
            rest.append(current, copied, std::string::npos);
            (pending[next] == std::string_view::npos ? text : parts[pending[next]]) = std::move(rest);
        }
        return parts;
    }
} // namespace mujoco
