#pragma once
// The renderer pipeline's benchmarks, one source file each; every function
// times one size beside its peer, appends its rows, and exits the program
// with a message when the two disagree on what they found.

#include <support/PairedTable.h>

#include <cstddef>
#include <vector>

namespace RpiBenchmark
{
    using Rows = std::vector<VqBenchmark::PairedRow>;

    //! The variant tree's search beside a scan of the same baked variants.
    void VariantSearchRows(std::size_t variants, int rounds, Rows& rows);
    //! Typed writes into a material's property collection beside the same writes into a plain struct.
    void MaterialWriteRows(std::size_t writes, int rounds, Rows& rows);
    //! Building a pass tree through the pass system and running its frames, beside a plain tree of callbacks.
    void PassTreeRows(std::size_t passes, int rounds, Rows& rows);
    //! A scene's culling of one view beside a loop over every object with the same tests.
    void CullingRows(std::size_t objects, int rounds, Rows& rows);
    //! Pixel reads of image bytes through the pixel functions beside reading the bytes directly.
    void PixelReadRows(std::size_t pixels, int rounds, Rows& rows);
    //! Ray queries through a model's kd-tree beside a test of every triangle.
    void KdTreeRayRows(std::size_t triangles, int rounds, Rows& rows);

    //! Prints the message and ends the program: a benchmark whose sides disagree measures nothing.
    [[noreturn]] void Disagree(const char* format, ...);
    //! Keeps results alive so that the optimiser keeps the work that made them.
    extern std::size_t g_sink;
} // namespace RpiBenchmark
