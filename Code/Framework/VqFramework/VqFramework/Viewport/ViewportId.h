/*
 * Viewports are numbered with signed 32-bit ids, the largest value meaning invalid.
 */
#pragma once

#include <VqCore/base.h>

#include <limits>

namespace VqFramework
{
    using ViewportId = VQ::s32;
    inline constexpr ViewportId InvalidViewportId = std::numeric_limits<ViewportId>::max();
} // namespace VqFramework
