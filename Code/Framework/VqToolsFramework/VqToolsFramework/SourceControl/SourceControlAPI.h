#pragma once
// What editor code asks of the one connected source-control provider, and what
// the provider answers: file states with their flags, connection settings and
// the connectivity state. Answers arrive later, through callbacks, on the main
// thread.

#include <VqCore/EBus/EBus.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VqToolsFramework
{
    //! How a request went for one file.
    enum class SourceControlStatus : VQ::s32
    {
        Ok = 0, //!< answered; the flags are valid
        Untrusted = 2, //!< not carried out: not connected, the server not trusted
        Unavailable = 3, //!< not carried out: not connected; also a record nobody answered yet
        Failed = 5, //!< the provider is reachable but the request failed for this file
    };

    //! The bits of a file record's flags.
    enum class SourceControlFlags : VQ::u32
    {
        OutOfDate = 0x01,
        Writeable = 0x02, //!< also set for a file that does not exist
        MultiCheckout = 0x04,
        OpenByOthers = 0x08,
        MarkedForAdd = 0x10,
        MarkedForDelete = 0x20,
        OpenByUser = 0x40,
        Tracked = 0x80,
        MarkedForMove = 0x100,
    };

    //! The state of one file as a provider reports it.
    struct SourceControlFileInfo
    {
        SourceControlFileInfo() = default;
        explicit SourceControlFileInfo(const char* fullFilePath)
            : m_filePath(fullFilePath ? fullFilePath : "")
        {
        }

        bool HasFlag(SourceControlFlags flag) const { return (m_flags & static_cast<VQ::u32>(flag)) != 0; }
        void SetFlag(SourceControlFlags flag) { m_flags |= static_cast<VQ::u32>(flag); }

        SourceControlStatus m_status = SourceControlStatus::Unavailable;
        VQ::u32 m_flags = 0;
        VQStd::string m_filePath;
        VQStd::string m_statusUser;
    };

    enum class SourceControlSettingStatus : VQ::s32
    {
        Invalid = 0,
        NotSet = 2,
        Environment = 3,
        UserSetting = 4,
        ConfigFile = 5,
    };

    struct SourceControlSettingInfo
    {
        SourceControlSettingStatus m_status = SourceControlSettingStatus::Invalid;
        VQStd::string m_value;
        //! The configuration file the value comes from; empty otherwise.
        VQStd::string m_context;
    };

    enum class SourceControlState : VQ::s32
    {
        Disabled = 0,
        ConfigurationInvalid = 1,
        Active = 2,
    };

    using SourceControlResponseCallback = VQStd::function<void(bool success, SourceControlFileInfo info)>;
    using SourceControlResponseCallbackBulk = VQStd::function<void(bool success, VQStd::vector<SourceControlFileInfo> info)>;
    using SourceControlSettingCallback = VQStd::function<void(const SourceControlSettingInfo& info)>;

    //! Requests on files; one provider answers them.
    class SourceControlCommands : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;

        virtual ~SourceControlCommands() = default;

        virtual void GetFileInfo(const char* fullFilePath, const SourceControlResponseCallback& respCallback) = 0;
        virtual void GetBulkFileInfo(const VQStd::unordered_set<VQStd::string>& fullFilePaths, const SourceControlResponseCallbackBulk& respCallback) = 0;
        virtual void RequestEdit(const char* fullFilePath, bool allowMultiCheckout, const SourceControlResponseCallback& respCallback) = 0;
        virtual void RequestEditBulk(const VQStd::unordered_set<VQStd::string>& fullFilePaths, bool allowMultiCheckout,
            const SourceControlResponseCallbackBulk& respCallback) = 0;
        virtual void RequestDelete(const char* fullFilePath, const SourceControlResponseCallback& respCallback) = 0;
        virtual void RequestDeleteExtended(const char* fullFilePath, bool skipReadonly, const SourceControlResponseCallback& respCallback) = 0;
        virtual void RequestDeleteBulk(const char* fullFilePath, const SourceControlResponseCallbackBulk& respCallback) = 0;
        virtual void RequestDeleteBulkExtended(const char* fullFilePath, bool skipReadonly, const SourceControlResponseCallbackBulk& respCallback) = 0;
        virtual void RequestRevert(const char* fullFilePath, const SourceControlResponseCallback& respCallback) = 0;
        virtual void RequestLatest(const char* fullFilePath, const SourceControlResponseCallback& respCallback) = 0;
        virtual void RequestRename(const char* sourcePathFull, const char* destPathFull, const SourceControlResponseCallback& respCallback) = 0;
        virtual void RequestRenameExtended(
            const char* sourcePathFull, const char* destPathFull, bool skipReadonly, const SourceControlResponseCallback& respCallback) = 0;
        virtual void RequestRenameBulk(const char* sourcePathFull, const char* destPathFull, const SourceControlResponseCallbackBulk& respCallback) = 0;
        virtual void RequestRenameBulkExtended(
            const char* sourcePathFull, const char* destPathFull, bool skipReadonly, const SourceControlResponseCallbackBulk& respCallback) = 0;
    };
    using SourceControlCommandBus = VQ::EBus<SourceControlCommands>;

    //! Switching source control on and off, trust and connection settings.
    class SourceControlConnectionRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;

        virtual ~SourceControlConnectionRequests() = default;

        virtual void EnableSourceControl(bool enable) = 0;
        virtual bool IsActive() const = 0;
        virtual void EnableTrust(bool enable, VQStd::string fingerprint) = 0;
        virtual void SetConnectionSetting(const char* key, const char* value, const SourceControlSettingCallback& respCallback) = 0;
        virtual void GetConnectionSetting(const char* key, const SourceControlSettingCallback& respCallback) = 0;
        virtual SourceControlState GetSourceControlState() const { return SourceControlState::Disabled; }
        virtual void OpenSettings() {}
    };
    using SourceControlConnectionRequestBus = VQ::EBus<SourceControlConnectionRequests>;

    //! What a provider tells the editor.
    class SourceControlNotifications : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        virtual ~SourceControlNotifications() = default;

        //! A server the provider does not trust; a handler may ask the user and answer through EnableTrust.
        virtual void RequestTrust(const char* fingerprint) { VQ_UNUSED(fingerprint); }
        virtual void ConnectivityStateChanged(const SourceControlState state) { VQ_UNUSED(state); }
    };
    using SourceControlNotificationBus = VQ::EBus<SourceControlNotifications>;
} // namespace VqToolsFramework
