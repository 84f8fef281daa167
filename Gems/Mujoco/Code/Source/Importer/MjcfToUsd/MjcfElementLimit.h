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
// The same count bounds how deep elements nest: the document tree is built by
// tinyxml2, whose parser refuses a file whose elements nest deeper than
// MaxElementDepth (Debian 12's tinyxml2 9 stops at 100 levels) without saying
// how deep it goes; the count says it, with the line where the limit is passed.

#include <cstddef>
#include <string>

namespace mujoco
{
    //! Elements a model may have, the copies of replicates counted.
    constexpr std::size_t MaxModelElements = 20000;
    //! How deep the elements of one file may nest, its root counted as 1:
    //! an element with content stands at most MaxElementDepth - 1 deep, and
    //! its content at MaxElementDepth.
    constexpr std::size_t MaxElementDepth = 99;

    //! Throws MJCFError naming the path and the line of the first start tag
    //! past MaxModelElements in the XML text, or else of the first element
    //! whose content would stand deeper than MaxElementDepth, with the depth
    //! the file's elements nest to; comments, CDATA sections, processing
    //! instructions and declarations are not counted.
    void RequireElementsWithinLimit(const std::string& path, const std::string& text);
} // namespace mujoco
