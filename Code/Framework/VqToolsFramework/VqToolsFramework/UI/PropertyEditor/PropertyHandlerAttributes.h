#pragma once
// The edit attribute ids the built-in handlers read, each the Crc32 of the
// lower-cased attribute name, written out so that nothing hashes at start-up.
// One table, so that two handlers reading the same attribute agree on its id.

#include <VqCore/base.h>

namespace VqToolsFramework::HandlerAttributes
{
    inline constexpr VQ::u32 Min = 0xA17B1DD0;
    inline constexpr VQ::u32 Max = 0x9D762289;
    inline constexpr VQ::u32 Step = 0x43B9FE3C;
    inline constexpr VQ::u32 Multiplier = 0xA49AA95B;
    inline constexpr VQ::u32 Suffix = 0xB5B087DE;
    inline constexpr VQ::u32 Prefix = 0x93B1868E;
    inline constexpr VQ::u32 SoftMin = 0x155BD9A3;
    inline constexpr VQ::u32 SoftMax = 0x2956E6FA;
    inline constexpr VQ::u32 Decimals = 0x7252F046;
    inline constexpr VQ::u32 DisplayDecimals = 0x31F5F3A0;
    inline constexpr VQ::u32 SliderCurveMidpoint = 0x8C26AEA2;
} // namespace VqToolsFramework::HandlerAttributes
