#pragma once
// The .usda text format of layers: the writer and the reader behind
// SdfLayer's Save, Export, ImportFromString and FindOrOpen.

#include <functional>
#include <string>
#include <string_view>

namespace pxr
{
    class SdfLayer;

    // Hands the layer's text to the sink in pieces; a non-null comment replaces
    // the layer comment. False (with the reason in error) when a value cannot
    // be written; the text given to the sink is then incomplete.
    bool Sdf_WriteTextLayer(const SdfLayer& layer, const std::function<void(std::string_view)>& sink,
                            const std::string* comment, std::string& error);

    // Fills the (empty) layer from the text; on failure error holds
    // "<fileName>:<line>: expected ..." and the layer content is unspecified.
    bool Sdf_ReadTextLayer(std::string_view text, const std::string& fileName, SdfLayer& layer, std::string& error);
} // namespace pxr
