/*
 * Broadcasts a file lookup on the compression bus; found starts false, so an unanswered broadcast
 * means an unknown file.
 */
#include <VqCore/IO/CompressionBus.h>

namespace VQ::IO
{
    namespace CompressionUtils
    {
        bool FindCompressionInfo(CompressionInfo& info, PathView filePath)
        {
            bool found = false;
            CompressionBus::Broadcast(&Compression::FindCompressionInfo, found, info, filePath);
            return found;
        }
    } // namespace CompressionUtils
} // namespace VQ::IO
