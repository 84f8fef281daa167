#pragma once
// What becomes of the notifications the asset processor pushes: product
// changes go to the registered NetworkAssetUpdateInterface, a cache flush to
// the IO streamer, and progress texts to the asset-system info notifications.
// Both run on the connection's receive thread.

#include <VqCore/base.h>

namespace VQ
{
    class SerializeContext;
}

namespace VqFramework::AssetSystem
{
    //! One AssetNotificationMessage frame.
    void OnAssetSystemMessage(VQ::u32 serial, const void* data, VQ::u32 dataLength, VQ::SerializeContext* serializeContext);
    //! One BulkAssetNotificationMessage frame: only changes and removals take effect.
    void OnBulkAssetSystemMessage(const void* data, VQ::u32 dataLength, VQ::SerializeContext* serializeContext);
} // namespace VqFramework::AssetSystem
