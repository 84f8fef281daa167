#pragma once
// How a colour property control treats its value: the colour space the value
// is stored in, the spaces its swatch and its picker dialog show, the names of
// the spaces, and the callback that converts between them. The control runs
// the stored value through the callback into the swatch's and the dialog's
// spaces, and offers both spaces by name in the dialog when they differ.

#include <VqCore/Math/Color.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VqToolsFramework
{
    struct ColorEditorConfiguration
    {
        VQ_TYPE_INFO(ColorEditorConfiguration, "{5E6C1A2B-8D4F-4E37-9A10-7B2C3D4E5F60}")

        //! Converts a colour from the first space id to the second.
        using ColorTransform = VQStd::function<VQ::Color(const VQ::Color& color, uint32_t fromColorSpaceId, uint32_t toColorSpaceId)>;

        //! What the picker dialog edits.
        enum ColorPickerConfiguration : uint32_t
        {
            ColorPickerWithAlpha = 0,
            ColorPickerWithoutAlpha = 1,
        };

        uint32_t m_propertyColorSpaceId = 0;
        uint32_t m_colorSwatchColorSpaceId = 0;
        uint32_t m_colorPickerDialogColorSpaceId = 0;
        VQStd::unordered_map<uint32_t, VQStd::string> m_colorSpaceNames;
        ColorTransform m_transformColorCallback;
        uint32_t m_colorPickerDialogConfiguration = ColorPickerWithAlpha;
    };
} // namespace VqToolsFramework
