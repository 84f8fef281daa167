#pragma once
// Where a file inside an archive lies and how to unpack it. The archive file
// system answers the lookup on the compression bus; FindCompressionInfo asks
// every handler in turn.

#include <VqCore/EBus/EBus.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VQ::IO
{
    struct CompressionInfo;

    //! Unpacks compressedSize bytes into the output of uncompressedSize bytes; true on success.
    using DecompressionFunc = VQStd::function<bool(const CompressionInfo& info, const void* compressed, u64 compressedSize,
        void* uncompressed, u64 uncompressedSize)>;

    struct CompressionInfo
    {
        CompressionInfo() = default;
        CompressionInfo(const CompressionInfo& other) = default;
        //! Takes the archive name (the source's becomes empty) and the decompressor; copies the rest.
        CompressionInfo(CompressionInfo&& other) noexcept;
        CompressionInfo& operator=(const CompressionInfo& other) = default;
        CompressionInfo& operator=(CompressionInfo&& other) noexcept;

        FixedMaxPath m_archiveFilename;
        DecompressionFunc m_decompressor;
        u64 m_offset = 0; //!< of the entry's data in the archive
        u64 m_compressedSize = 0;
        u64 m_uncompressedSize = 0;
        u8 m_searchPriority = 2; //!< 0 searches loose files first
        bool m_isCompressed = false;
        bool m_isSharedPak = false;
    };

    class Compression : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::Single;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        using MutexType = std::recursive_mutex;

        virtual ~Compression() = default;

        //! A handler that knows the file fills info and sets found.
        virtual void FindCompressionInfo(bool& found, CompressionInfo& info, PathView filePath) = 0;
    };

    using CompressionBus = EBus<Compression>;

    namespace CompressionUtils
    {
        //! True when a handler of the compression bus knows the file and filled info.
        bool FindCompressionInfo(CompressionInfo& info, PathView filePath);
    } // namespace CompressionUtils
} // namespace VQ::IO
