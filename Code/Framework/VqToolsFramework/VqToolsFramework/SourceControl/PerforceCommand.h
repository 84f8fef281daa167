#pragma once
// Runs the Perforce command-line client as a child process, one command at a
// time, and answers questions about what it printed. The client is found by
// name on the executable search path. Every argument (fixed word, changelist,
// path, fingerprint, key=value pair) is handed to the child as one argv item
// and never passes through a shell, so paths with blanks or quotes stay whole.
// m_argumentText is the readable form of the last command (paths in double
// quotes) for messages; a password given to "set" appears there masked.
//
// One object serves every thread of the provider: whoever builds, runs and
// reads a command holds m_parseLock across the whole step.

#include <VqToolsFramework/SourceControl/PerforceTaggedOutput.h>

#include <VqFramework/Process/ProcessCommunicator.h>
#include <VqFramework/Process/ProcessWatcher.h>

#include <mutex>

namespace VqToolsFramework
{
    class PerforceCommand
    {
    public:
        virtual ~PerforceCommand() = default;

        //! "p4 -ztag" and the arguments; waits and keeps both output texts.
        virtual void ExecuteCommand();
        //! Starts "p4" and the arguments without waiting; null when the child did not start. The caller owns the watcher.
        virtual VqFramework::ProcessWatcher* ExecuteIOCommand();
        //! "p4" and the arguments (no tags); waits and keeps both output texts.
        virtual void ExecuteRawCommand();

        void ExecuteAdd(VQ::s32 changelist, const VQStd::string& filePath);
        void ExecuteAdd(VQ::s32 changelist, const VQStd::unordered_set<VQStd::string>& filePaths);
        void ExecuteEdit(VQ::s32 changelist, const VQStd::string& filePath);
        void ExecuteEdit(VQ::s32 changelist, const VQStd::unordered_set<VQStd::string>& filePaths);
        void ExecuteDelete(VQ::s32 changelist, const VQStd::string& filePath);
        void ExecuteClaimChangedFile(const VQStd::string& filePath, VQ::s32 changelist);
        void ExecuteMove(VQ::s32 changelist, const VQStd::string& sourcePath, const VQStd::string& targetPath);
        void ExecuteSync(const VQStd::string& filePath);
        void ExecuteRevert(const VQStd::string& filePath);
        void ExecuteFstat(const VQStd::string& filePath);
        void ExecuteFstat(const VQStd::unordered_set<VQStd::string>& filePaths);
        void ExecuteInfo();
        void ExecuteShortInfo();
        void ExecuteTicketStatus();
        void ExecuteTrust(bool enable, const VQStd::string& fingerprint);
        //! Returns the started child as ExecuteIOCommand does.
        VqFramework::ProcessWatcher* ExecuteSet(const VQStd::string& key, const VQStd::string& value);
        void ExecuteSet();
        VqFramework::ProcessWatcher* ExecuteNewChangelistInput();
        void ExecuteNewChangelistOutput();
        void ExecuteShowChangelists(const VQStd::string& currentUser, const VQStd::string& currentClient);

        //! The form that "change -i" reads to create a pending changelist.
        static VQStd::string CreateChangelistForm(const VQStd::string& client, const VQStd::string& user, const VQStd::string& description);

        VQStd::string GetOutputValue(const VQStd::string& key, const PerforceMap* record = nullptr) const;
        bool OutputKeyExists(const VQStd::string& key, const PerforceMap* record = nullptr) const;
        //! First record of m_recordList holding the key with a value that contains the text; null when none.
        PerforceMap* FindMapWithPartiallyMatchingValueForKey(const VQStd::string& key, const VQStd::string& value);

        bool CurrentActionIsAdd(const PerforceMap* record = nullptr) const;
        bool CurrentActionIsEdit(const PerforceMap* record = nullptr) const;
        bool CurrentActionIsDelete(const PerforceMap* record = nullptr) const;
        bool CurrentActionIsMove(const PerforceMap* record = nullptr) const;
        bool IsOpenByCurrentUser(const PerforceMap* record = nullptr) const;
        bool HeadActionIsDelete(const PerforceMap* record = nullptr) const;
        bool HasRevision(const PerforceMap* record = nullptr) const;
        bool NewFileAfterDeletedRev(const PerforceMap* record = nullptr) const;
        bool ExclusiveOpen(const PerforceMap* record = nullptr) const;
        bool IsOpenByOtherUsers(const PerforceMap* record = nullptr) const;
        VQ::s32 GetOtherUserCheckOutCount(const PerforceMap* record = nullptr) const;
        VQStd::string GetOtherUserCheckedOut(const PerforceMap* record = nullptr) const;
        VQStd::string GetHeadRevision(const PerforceMap* record = nullptr) const;
        VQStd::string GetHaveRevision(const PerforceMap* record = nullptr) const;
        VQStd::string GetCurrentChangelistNumber(const PerforceMap* record = nullptr) const;

        bool FileExists() const;
        bool FileExists(const VQStd::string& filePath) const;
        bool NeedsReopening() const;
        bool IsMarkedForAdd() const;
        bool HasTrustIssue() const;
        bool ApplicationFound() const { return m_programFound; }
        void ThrowWarningMessage() const;

        //! The items after the program name, as the child receives them.
        const VQStd::vector<VQStd::string>& GetArguments() const { return m_arguments; }

        VqFramework::ProcessOutput m_lastOutput;
        PerforceMap m_record;
        PerforceMapList m_recordList;
        std::recursive_mutex m_parseLock;
        VQStd::string m_argumentText;
        bool m_programFound = false;

    protected:
        //! Sets both the child's items and the readable text; quoted items are shown between double quotes.
        void SetArguments(VQStd::vector<VQStd::string> items, const VQStd::vector<bool>& quoted);
        VqFramework::ProcessLauncher::ProcessLaunchInfo MakeLaunchInfo(bool tagged) const;
        void RunAndWait(bool tagged);

        VQStd::vector<VQStd::string> m_arguments;
    };

    //! Owns the one command object and the cached answer of "info".
    class PerforceConnection
    {
    public:
        VQStd::string GetInfoValue(const VQStd::string& key) const;
        VQStd::string GetUser() const { return GetInfoValue("userName"); }
        VQStd::string GetClientName() const { return GetInfoValue("clientName"); }
        VQStd::string GetClientRoot() const { return GetInfoValue("clientRoot"); }
        VQStd::string GetServerAddress() const { return GetInfoValue("serverAddress"); }
        VQStd::string GetServerUptime() const { return GetInfoValue("serverUptime"); }

        bool CommandHasOutput() const { return m_ownedCommand.m_lastOutput.HasOutput(); }
        bool CommandHasError() const { return m_ownedCommand.m_lastOutput.HasError(); }
        VQStd::string GetCommandOutput() const { return m_ownedCommand.m_lastOutput.outputResult; }
        VQStd::string GetCommandError() const { return m_ownedCommand.m_lastOutput.errorResult; }
        bool CommandHasTrustIssue() const { return m_ownedCommand.HasTrustIssue(); }
        bool CommandApplicationFound() const { return m_ownedCommand.ApplicationFound(); }
        //! A command failed when it printed nothing on its standard output; the reason goes to the trace.
        bool CommandHasFailed();

        PerforceMap m_infoRecord;
        PerforceCommand m_ownedCommand;
    };
} // namespace VqToolsFramework
