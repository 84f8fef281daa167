#pragma once
// The part of an image a view sees: mip levels, array slices and depth slices
// in some aspects, optionally in another format. All bounds are inclusive; a
// maximum of 0xFFFF reaches the image's last slice. The hash reads the
// record's 32 bytes, laid out without gaps.

#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

namespace VQ::RHI
{
    struct ImageViewDescriptor
    {
        VQ_TYPE_INFO(ImageViewDescriptor, "{7DC08A6E-5A1D-4730-B1FA-3A6E11BB7178}")
        static void Reflect(VQ::ReflectContext* context);

        static constexpr uint16_t HighestSliceIndex = 0xFFFF;

        ImageViewDescriptor() = default;
        //! Every slice, seen in the format (Unknown: the image's own).
        explicit ImageViewDescriptor(Format overrideFormat);

        static ImageViewDescriptor Create(Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax);
        static ImageViewDescriptor Create(
            Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax, uint16_t arraySliceMin, uint16_t arraySliceMax);
        static ImageViewDescriptor CreateCubemap();
        static ImageViewDescriptor CreateCubemap(Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax);
        //! The cube bounds select whole cubes: array slices are six times the bounds.
        static ImageViewDescriptor CreateCubemap(
            Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax, uint16_t cubeSliceMin, uint16_t cubeSliceMax);
        static ImageViewDescriptor CreateCubemapFace(Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax, uint16_t faceSlice);
        static ImageViewDescriptor Create3D(
            Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax, uint16_t depthSliceMin, uint16_t depthSliceMax);

        HashValue64 GetHash(HashValue64 seed = 0) const;
        //! The same slices in the same aspects, whatever the format and flags.
        bool IsSameSubResource(const ImageViewDescriptor& other) const;
        //! Shared aspects and overlapping mip and array ranges; depth slices are not considered.
        bool OverlapsSubResource(const ImageViewDescriptor& other) const;
        bool operator==(const ImageViewDescriptor& other) const;
        bool operator!=(const ImageViewDescriptor& other) const { return !(*this == other); }

        uint16_t m_mipSliceMin = 0;
        uint16_t m_mipSliceMax = HighestSliceIndex;
        uint16_t m_arraySliceMin = 0;
        uint16_t m_arraySliceMax = HighestSliceIndex;
        uint16_t m_depthSliceMin = 0;                 //!< not stored
        uint16_t m_depthSliceMax = HighestSliceIndex; //!< not stored
        Format m_overrideFormat = Format::Unknown;
        ImageBindFlags m_overrideBindFlags = ImageBindFlags::None;
        uint32_t m_isCubemap = 0;
        ImageAspectFlags m_aspectFlags = ImageAspectFlags::All;
        uint32_t m_isArray = 0;
    };
    static_assert(sizeof(ImageViewDescriptor) == 32, "the hash reads the descriptor's bytes");
} // namespace VQ::RHI
