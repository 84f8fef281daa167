/*
 * Builds descriptors that select part of an image for a view, compares them, and converts them to
 * subresource ranges. The longer Create functions start from the mip-only one and then add array
 * slices, depth slices or the cubemap flag, so whatever a function does not take keeps its
 * declared default. Comparison comes in three strengths: overlapping subresources, the same
 * subresources, and full equality, which builds on the second. Cubemap views address array slices,
 * six to a cube.
 */
#include <Lumora/RHI.Reflect/ImageSubresource.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>
#include <Lumora/RHI.Reflect/Interval.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <limits>

namespace VQ::RHI
{
    namespace
    {
        constexpr uint16_t CubeFaceCount = 6;
    } // namespace

    void ImageViewDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ImageViewDescriptor>()
                ->Version(1)
                ->Field("MipSliceMin", &ImageViewDescriptor::m_mipSliceMin)
                ->Field("MipSliceMax", &ImageViewDescriptor::m_mipSliceMax)
                ->Field("ArraySliceMin", &ImageViewDescriptor::m_arraySliceMin)
                ->Field("ArraySliceMax", &ImageViewDescriptor::m_arraySliceMax)
                ->Field("OverrideFormat", &ImageViewDescriptor::m_overrideFormat)
                ->Field("OverrideBindFlags", &ImageViewDescriptor::m_overrideBindFlags)
                ->Field("IsCubemap", &ImageViewDescriptor::m_isCubemap)
                ->Field("AspectFlags", &ImageViewDescriptor::m_aspectFlags)
                ->Field("IsArray", &ImageViewDescriptor::m_isArray);
        }
    }

    ImageViewDescriptor::ImageViewDescriptor(Format overrideFormat)
        : m_overrideFormat(overrideFormat)
    {
    }

    // Both mip bounds are inclusive, so a view of a single mip passes the same number twice. Array
    // and depth slices are left at their defaults.
    ImageViewDescriptor ImageViewDescriptor::Create(Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax)
    {
        ImageViewDescriptor descriptor(overrideFormat);
        descriptor.m_mipSliceMin = mipSliceMin;
        descriptor.m_mipSliceMax = mipSliceMax;
        return descriptor;
    }

    ImageViewDescriptor ImageViewDescriptor::Create(
        Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax, uint16_t arraySliceMin, uint16_t arraySliceMax)
    {
        ImageViewDescriptor descriptor = Create(overrideFormat, mipSliceMin, mipSliceMax);
        descriptor.m_arraySliceMin = arraySliceMin;
        descriptor.m_arraySliceMax = arraySliceMax;
        return descriptor;
    }

    // Leaves format, mips and slices at their defaults and only marks the view as a cubemap.
    ImageViewDescriptor ImageViewDescriptor::CreateCubemap()
    {
        ImageViewDescriptor descriptor;
        descriptor.m_isCubemap = 1;
        return descriptor;
    }

    ImageViewDescriptor ImageViewDescriptor::CreateCubemap(Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax)
    {
        ImageViewDescriptor descriptor = Create(overrideFormat, mipSliceMin, mipSliceMax);
        descriptor.m_isCubemap = 1;
        return descriptor;
    }

    // The last two parameters count whole cubes, unlike the array slices taken by Create, and are
    // multiplied by six here.
    ImageViewDescriptor ImageViewDescriptor::CreateCubemap(
        Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax, uint16_t cubeSliceMin, uint16_t cubeSliceMax)
    {
        // The slices are counted in 16 bits: a cube past the last whole one that fits wrapped round to a few slices,
        // and the view named slices of other cubes, or ended before it began, without a word.
        constexpr uint16_t MostCubes = std::numeric_limits<uint16_t>::max() / CubeFaceCount;
        // The limit is 65535 / 6 = 10922. Cube 10923 would start at slice 65538, which is 2 in 16
        // bits. Both bounds are tested, since either may exceed it.
        if (cubeSliceMin > MostCubes || cubeSliceMax > MostCubes)
        {
            VQ_Error("RHI", false, "A cubemap view of cubes %u to %u names more array slices than an image has (%u); it is cut to cube %u",
                static_cast<unsigned>(cubeSliceMin), static_cast<unsigned>(cubeSliceMax),
                static_cast<unsigned>(std::numeric_limits<uint16_t>::max()), static_cast<unsigned>(MostCubes));
            // Cutting each bound to the same limit keeps their order: cubes 10920 to 11000 become
            // 10920 to 10922, and a range wholly past the limit becomes 10922 to 10922.
            cubeSliceMin = std::min(cubeSliceMin, MostCubes);
            cubeSliceMax = std::min(cubeSliceMax, MostCubes);
        }
        ImageViewDescriptor descriptor = Create(overrideFormat, mipSliceMin, mipSliceMax, static_cast<uint16_t>(cubeSliceMin * CubeFaceCount),
            static_cast<uint16_t>(cubeSliceMax * CubeFaceCount));
        descriptor.m_isCubemap = 1;
        return descriptor;
    }

    // faceSlice is an array slice of the image and is not multiplied: face 3 of cube 2 is slice 2
    // * 6 + 3 = 15. Using it for both bounds gives a view of exactly one slice, still flagged as a
    // cubemap.
    ImageViewDescriptor ImageViewDescriptor::CreateCubemapFace(Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax, uint16_t faceSlice)
    {
        ImageViewDescriptor descriptor = Create(overrideFormat, mipSliceMin, mipSliceMax, faceSlice, faceSlice);
        descriptor.m_isCubemap = 1;
        return descriptor;
    }

    // Depth slices have their own pair of bounds, apart from the array slices, which keep their
    // defaults here.
    ImageViewDescriptor ImageViewDescriptor::Create3D(
        Format overrideFormat, uint16_t mipSliceMin, uint16_t mipSliceMax, uint16_t depthSliceMin, uint16_t depthSliceMax)
    {
        ImageViewDescriptor descriptor = Create(overrideFormat, mipSliceMin, mipSliceMax);
        descriptor.m_depthSliceMin = depthSliceMin;
        descriptor.m_depthSliceMax = depthSliceMax;
        return descriptor;
    }

    // Hashes the raw bytes of the object, so every byte counts, including members that
    // IsSameSubResource leaves out. New members must not bring in padding or pointers, or equal
    // views could hash differently.
    HashValue64 ImageViewDescriptor::GetHash(HashValue64 seed) const
    {
        return TypeHash64(reinterpret_cast<const u8*>(this), sizeof(ImageViewDescriptor), seed);
    }

    // Compares only which part of the image is selected. Two views of the same mips, slices and
    // aspects match here even if they override the format or bind flags differently.
    bool ImageViewDescriptor::IsSameSubResource(const ImageViewDescriptor& other) const
    {
        return m_mipSliceMin == other.m_mipSliceMin && m_mipSliceMax == other.m_mipSliceMax && m_arraySliceMin == other.m_arraySliceMin &&
            m_arraySliceMax == other.m_arraySliceMax && m_depthSliceMin == other.m_depthSliceMin && m_depthSliceMax == other.m_depthSliceMax &&
            m_aspectFlags == other.m_aspectFlags;
    }

    // All three conditions must hold: views sharing mips but no array slice, or only differing
    // aspects, do not overlap. Depth slices are not compared, so two views of separate depth
    // ranges in the same mip count as overlapping.
    bool ImageViewDescriptor::OverlapsSubResource(const ImageViewDescriptor& other) const
    {
        return CheckBitsAny(m_aspectFlags, other.m_aspectFlags) &&
            Interval(m_arraySliceMin, m_arraySliceMax).Overlaps(Interval(other.m_arraySliceMin, other.m_arraySliceMax)) &&
            Interval(m_mipSliceMin, m_mipSliceMax).Overlaps(Interval(other.m_mipSliceMin, other.m_mipSliceMax));
    }

    // Adds to the subresource comparison everything that changes how the selected part is read:
    // format, bind flags and the cubemap and array flags. A new member of that kind belongs here.
    bool ImageViewDescriptor::operator==(const ImageViewDescriptor& other) const
    {
        return IsSameSubResource(other) && m_overrideFormat == other.m_overrideFormat && m_overrideBindFlags == other.m_overrideBindFlags &&
            m_isCubemap == other.m_isCubemap && m_isArray == other.m_isArray;
    }

    // The bounds are taken over as they stand, because there is no image here to limit them to its
    // real mip and slice counts. Depth slices, format and bind flags have no place in the range
    // and are dropped.
    ImageSubresourceRange::ImageSubresourceRange(const ImageViewDescriptor& descriptor)
        : m_mipSliceMin(descriptor.m_mipSliceMin)
        , m_mipSliceMax(descriptor.m_mipSliceMax)
        , m_arraySliceMin(descriptor.m_arraySliceMin)
        , m_arraySliceMax(descriptor.m_arraySliceMax)
        , m_aspectFlags(descriptor.m_aspectFlags)
    {
    }
} // namespace VQ::RHI
