#pragma once
// The bound on the size of a model the importer reads. MuJoCo compiles a
// model in time that grows faster than its elements (20000 plain sites take
// over a minute), and a document tree and a stage take hundreds of bytes to
// tens of kilobytes per element: a model of millions of plain geoms would hold
// gigabytes until the validation's time limit refused it. The validator
// refuses a model of more elements at once, and the reader counts the start
// tags of each file before it builds the file's document tree, so that such a
// file never costs more than its own bytes.
//
// The same scan bounds how deep elements nest. MuJoCo's XML reader takes the
// elements of one file nested up to MaxFileDepth deep. The document tree is
// built by tinyxml2, whose parser refuses a document whose elements nest
// deeper than MaxElementDepth (Debian 12's tinyxml2 9 stops at 100 levels)
// and recurses once per level. A file nested deeper than that is split
// (SplitDeepFile): each body, frame or replicate that stands at the edge of
// what one document takes becomes a part of its own, parsed as a document of
// its own, and a placeholder element (FilePartTag) stands where it stood;
// the reader walks a part's content in the placeholder's place, as it walks
// an included file's in the include's. Every part keeps the lines of the
// file, so what the reader reports names the file's own lines.

#include <cstddef>
#include <string>
#include <vector>

namespace mujoco
{
    //! Elements a model may have, the copies of replicates counted.
    constexpr std::size_t MaxModelElements = 20000;
    //! How deep the elements of one tinyxml2 document may nest, its root
    //! counted as 1: an element with content stands at most MaxElementDepth
    //! - 1 deep, and its content at MaxElementDepth.
    constexpr std::size_t MaxElementDepth = 99;
    //! How deep the elements of one file may nest, counted the same way: as
    //! deep as MuJoCo's XML reader takes them (it refuses 500 levels).
    constexpr std::size_t MaxFileDepth = 499;
    //! The tag of the placeholder of a part of a split file, and its
    //! attribute with the part's number; no MJCF element has this tag.
    constexpr const char* FilePartTag = "_mjcf_file_part";
    constexpr const char* FilePartIndex = "index";
    //! The most bytes the parts of one split file may take together (each
    //! carries the file's line breaks before it, to keep its lines).
    constexpr std::size_t MaxSplitBytes = std::size_t(256) << 20;

    //! Throws MJCFError naming the path and the line of the first start tag
    //! past MaxModelElements in the XML text, or else of the first element
    //! whose content would stand deeper than maxDepth, with the depth the
    //! file's elements nest to; comments, CDATA sections, processing
    //! instructions and declarations are not counted.
    void RequireElementsWithinLimit(const std::string& path, const std::string& text, std::size_t maxDepth = MaxElementDepth);

    //! Splits the text of a file whose elements nest deeper than one document
    //! takes into texts that each nest at most MaxElementDepth deep: text
    //! becomes the first, the parts are returned (none when the text fits),
    //! and the placeholder <_mjcf_file_part index="N"/> in a text stands for
    //! the N-th part, whose root's one child is the element it stands for.
    //! Throws MJCFError at the line of an element whose content stands past
    //! MaxElementDepth with no body, frame or replicate above it to split at,
    //! and when the parts would take more than MaxSplitBytes.
    std::vector<std::string> SplitDeepFile(const std::string& path, std::string& text);
} // namespace mujoco
