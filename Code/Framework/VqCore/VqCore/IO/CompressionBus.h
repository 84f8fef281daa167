#pragma once
// Where a file inside an archive lies and how to unpack it. The archive file
// system answers the lookup on the compression bus; FindCompressionInfo asks
// every handler in turn.

#include <VqCore/EBus/EBus.h>
#include <VqCore/IO/CompressionInfo.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VQ::IO
{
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
