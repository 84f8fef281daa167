#pragma once
// Turns an 8-bit four-channel image buffer into the bytes of a binary PPM
// ("P6") file: red, green and blue per pixel, alpha dropped.

#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/Size.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <span>

namespace VQ::Utils::PpmFile
{
    //! Reads width × height × 4 bytes of the buffer; B8G8R8A8 pixels are swapped to red, green, blue.
    VQStd::vector<uint8_t> CreatePpmFromImageBuffer(std::span<const uint8_t> buffer, const RHI::Size& size, RHI::Format format);
} // namespace VQ::Utils::PpmFile
