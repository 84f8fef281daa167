#pragma once
// Source control over the local file system alone: a file is tracked when it
// exists and checked out when it may be written. Each request runs as a job and
// answers on the main thread at the next tick. The Perforce provider also calls
// these requests directly for its offline work.

#include <VqToolsFramework/SourceControl/SourceControlAPI.h>

#include <VqCore/Component/Component.h>

#include <QString>
#include <QStringList>

namespace VqToolsFramework
{
    class LocalFileSCComponent
        : public VQ::Component
        , public SourceControlCommandBus::Handler
        , public SourceControlConnectionRequestBus::Handler
    {
    public:
        VQ_COMPONENT(LocalFileSCComponent, "{5AE6565F-046D-42F4-8E95-77C163A98420}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);

        //! Destroyed while active, it leaves both buses first.
        ~LocalFileSCComponent() override;

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        // SourceControlCommands
        void GetFileInfo(const char* fullFilePath, const SourceControlResponseCallback& respCallback) override;
        void GetBulkFileInfo(const VQStd::unordered_set<VQStd::string>& fullFilePaths, const SourceControlResponseCallbackBulk& respCallback) override;
        void RequestEdit(const char* fullFilePath, bool allowMultiCheckout, const SourceControlResponseCallback& respCallback) override;
        void RequestEditBulk(const VQStd::unordered_set<VQStd::string>& fullFilePaths, bool allowMultiCheckout,
            const SourceControlResponseCallbackBulk& respCallback) override;
        void RequestDelete(const char* fullFilePath, const SourceControlResponseCallback& respCallback) override;
        void RequestDeleteExtended(const char* fullFilePath, bool skipReadonly, const SourceControlResponseCallback& respCallback) override;
        void RequestDeleteBulk(const char* fullFilePath, const SourceControlResponseCallbackBulk& respCallback) override;
        void RequestDeleteBulkExtended(const char* fullFilePath, bool skipReadonly, const SourceControlResponseCallbackBulk& respCallback) override;
        void RequestRevert(const char* fullFilePath, const SourceControlResponseCallback& respCallback) override;
        void RequestLatest(const char* fullFilePath, const SourceControlResponseCallback& respCallback) override;
        void RequestRename(const char* sourcePathFull, const char* destPathFull, const SourceControlResponseCallback& respCallback) override;
        void RequestRenameExtended(
            const char* sourcePathFull, const char* destPathFull, bool skipReadonly, const SourceControlResponseCallback& respCallback) override;
        void RequestRenameBulk(const char* sourcePathFull, const char* destPathFull, const SourceControlResponseCallbackBulk& respCallback) override;
        void RequestRenameBulkExtended(
            const char* sourcePathFull, const char* destPathFull, bool skipReadonly, const SourceControlResponseCallbackBulk& respCallback) override;

        // SourceControlConnectionRequests: the local file system needs no connection.
        void EnableSourceControl(bool) override {}
        bool IsActive() const override { return false; }
        void EnableTrust(bool, VQStd::string) override {}
        void SetConnectionSetting(const char*, const char*, const SourceControlSettingCallback&) override {}
        void GetConnectionSetting(const char*, const SourceControlSettingCallback&) override {}

        // Wildcard paths: '*' within one level; "..." as '*', and, ending the path, every file below the matches.
        static QStringList GetFiles(const QString& path);
        static bool ResolveOneWildcardLevel(const QString& path, QStringList& results);
        static bool SplitWildcardPath(const QString& path, QString& folder, QString& level, QString& remainder);
        //! Where a bulk rename moves the file; empty when a wildcard would span folder levels.
        static VQStd::string ResolveWildcardDestination(VQStd::string_view filePath, VQStd::string_view sourcePattern, VQStd::string destinationPattern);
    };
} // namespace VqToolsFramework
