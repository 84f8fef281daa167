#pragma once
// Compression of whole datagrams and frames. The system ships no compressor:
// an application registers factories with the networking entry point, and a
// transport asks for one by name when it is created. Any implementation that
// round-trips its own output meets the transports' contract.

#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

#include <memory>

namespace VqNetworking
{
    //! 0 is success; any other value is the compressor's own error code.
    using CompressorError = VQ::s32;
    inline constexpr CompressorError CompressorSuccess = 0;

    class ICompressor
    {
    public:
        virtual ~ICompressor() = default;

        //! The output capacity to offer for this many input bytes.
        virtual VQ::u32 CompressedSizeBound(VQ::u32 size) const = 0;
        virtual CompressorError Compress(const VQ::u8* source, VQ::u32 size, VQ::u8* destination, VQ::u32 capacity,
            VQ::u32& outCompressedSize) = 0;
        virtual CompressorError Decompress(const VQ::u8* source, VQ::u32 size, VQ::u8* destination, VQ::u32 capacity,
            VQ::u32& outConsumedBytes, VQ::u32& outUncompressedSize) = 0;
    };

    class ICompressorFactory
    {
    public:
        virtual ~ICompressorFactory() = default;

        //! A new compressor owned by the caller.
        virtual std::unique_ptr<ICompressor> Create() = 0;
        //! The name the factory is found by, matched regardless of ASCII case.
        virtual VQStd::string_view GetFactoryName() const = 0;
    };
} // namespace VqNetworking
