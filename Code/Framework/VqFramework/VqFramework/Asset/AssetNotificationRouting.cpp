/*
 * Decodes the frames the asset processor sends and hands each one on according to the type it
 * carries. Both entry points unpack first and drop what cannot be decoded. A single frame then
 * passes a text length check and a switch, while a bulk frame is sorted inside the callback given
 * to CallNetworkAssetUpdates. Each entry point keeps its own warn-once flags, which stay set for
 * the life of the process, so a warning from one does not silence the other.
 */
#include <VqFramework/Asset/AssetNotificationRouting.h>

#include <VqFramework/Asset/AssetSystemBus.h>
#include <VqFramework/Asset/NetworkAssetUpdateCalls.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Streamer/IStreamer.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string_view>
#include <limits>

namespace VqFramework::AssetSystem
{
    namespace
    {
        constexpr const char* s_window = "AssetSystem";
        constexpr std::size_t s_maxTextLength = 1024;

        //! The peer's count, held at the edges of int rather than cut to its low bits. Leading blanks and a
        //! plus sign are passed over and the digits end at the first other character, as the peer has always
        //! been read; a text that starts with no number counts 0.
        int QueueCount(std::string_view text)
        {
            // A text of blanks alone becomes empty here; from_chars then finds no number and the
            // count stays 0.
            const std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
            text.remove_prefix(start == std::string_view::npos ? text.size() : start);
            // from_chars takes a minus sign but no plus, so the plus is dropped by hand, and only
            // before a digit: " +12 files" gives 12, while "+-5" keeps its plus and counts 0.
            if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9')
            {
                text.remove_prefix(1);
            }
            int count = 0;
            const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), count);
            // An out-of-range result leaves count at 0, so the sign picks the limit:
            // "-99999999999" gives the lowest int. Digits were read to get here, so text[0]
            // exists.
            if (result.ec == std::errc::result_out_of_range)
            {
                return text[0] == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
            }
            return count;
        }

        void WarnOnce(std::atomic<bool>& warned, const char* text)
        {
            // exchange returns the old value, so of several threads arriving together just one
            // sees false and logs.
            if (!warned.exchange(true))
            {
                VQ_Warning(s_window, false, "%s", text);
            }
        }
    } // namespace

    void OnAssetSystemMessage(VQ::u32, const void* data, VQ::u32 dataLength, VQ::SerializeContext* serializeContext)
    {
        static std::atomic<bool> s_undecodable{ false };
        static std::atomic<bool> s_unknownType{ false };
        using Type = AssetNotificationMessage::NotificationType;

        AssetNotificationMessage message;
        if (!UnpackMessage(data, dataLength, message, serializeContext))
        {
            WarnOnce(s_undecodable, "AssetNotificationMessage received but unable to deserialize it.  Is DazazIredizire.exe up to date?");
            return;
        }
        // Applies to every type before any listener sees the text: 1024 characters still pass,
        // 1025 are refused, and the log shows at most the first 1023.
        if (message.m_data.size() > s_maxTextLength)
        {
            VQ_Warning(s_window, false, "HotUpdate: filename too long(%zd) : %.1023s...", static_cast<std::ptrdiff_t>(message.m_data.size()),
                message.m_data.c_str());
            return;
        }
        switch (message.m_type)
        {
        case Type::AssetChanged:
            // The false marks a live change: AssetCatalog then overwrites an entry it already
            // holds and announces it.
            CallNetworkAssetUpdates([&message](NetworkAssetUpdateInterface& updates) { updates.AssetChanged({ message }, false); });
            break;
        case Type::AssetRemoved:
            CallNetworkAssetUpdates([&message](NetworkAssetUpdateInterface& updates) { updates.AssetRemoved({ message }); });
            break;
        case Type::FlushCachedFile:
            // Without a streamer the flush is skipped, yet listeners are still told below.
            if (auto* streamer = VQ::Interface<VQ::IO::IStreamer>::Get())
            {
                streamer->QueueRequest(streamer->FlushCache(VQStd::string_view(message.m_data.c_str(), message.m_data.size())));
            }
            AssetSystemInfoBus::Broadcast(&AssetSystemInfoNotifications::OnCachedFileFlushed, message.m_data);
            break;
        case Type::InfoText3:
            AssetSystemInfoBus::Broadcast(&AssetSystemInfoNotifications::OnInfoText3, message.m_data);
            break;
        case Type::InfoText4:
            AssetSystemInfoBus::Broadcast(&AssetSystemInfoNotifications::OnInfoText4, message.m_data);
            break;
        case Type::InfoText5:
            AssetSystemInfoBus::Broadcast(&AssetSystemInfoNotifications::OnInfoText5, message.m_data);
            break;
        case Type::InfoText6:
            AssetSystemInfoBus::Broadcast(&AssetSystemInfoNotifications::OnInfoText6, message.m_data);
            break;
        case Type::AssetsInQueue:
        {
            AssetSystemInfoBus::Broadcast(&AssetSystemInfoNotifications::OnAssetsInQueue, QueueCount(message.m_data));
            break;
        }
        default:
            WarnOnce(s_unknownType, "Unknown AssetNotificationMessage type received from network.  Is DazazIredizire.exe up to date?");
            break;
        }
    }

    void OnBulkAssetSystemMessage(const void* data, VQ::u32 dataLength, VQ::SerializeContext* serializeContext)
    {
        static std::atomic<bool> s_undecodable{ false };
        // An empty frame is dropped before unpacking, so it neither warns nor uses up the one
        // undecodable warning.
        if (dataLength == 0)
        {
            return;
        }
        BulkAssetNotificationMessage message;
        if (!UnpackMessage(data, dataLength, message, serializeContext))
        {
            WarnOnce(s_undecodable, "BulkAssetNotificationMessage received but unable to deserialize it.  Is DazazIredizire.exe up to date?");
            return;
        }
        // Nothing is said of a bulk frame while no catalog takes updates.
        CallNetworkAssetUpdates(
            [&message](NetworkAssetUpdateInterface& updates)
            {
                switch (message.m_type)
                {
                case AssetNotificationMessage::NotificationType::AssetChanged:
                    // The true makes AssetCatalog skip ids it already holds, so a bulk list adds
                    // missing products without replacing newer entries.
                    updates.AssetChanged(message.m_messages, true);
                    break;
                case AssetNotificationMessage::NotificationType::AssetRemoved:
                    updates.AssetRemoved(message.m_messages);
                    break;
                default:
                    // Logged for each such frame, unlike an unknown type in a single frame, which
                    // is reported once.
                    VQ_Warning(s_window, false, "BulkAssetNotificationMessage received with invalid/unsupported type %d",
                        static_cast<int>(message.m_type));
                    break;
                }
            });
    }
} // namespace VqFramework::AssetSystem
