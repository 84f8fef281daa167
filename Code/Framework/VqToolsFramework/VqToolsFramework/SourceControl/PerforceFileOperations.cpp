// What each request does on the server, from the client's answers: check-out
// (reverting a pending delete, re-adding a file deleted at head, claiming a file
// from the default changelist), add, delete, revert, sync, move, the file
// states, and the provider's own pending changelist found by its description.
// Worker thread only.

#include <VqToolsFramework/SourceControl/PerforceComponent.h>
#include <VqToolsFramework/SourceControl/PerforceMessages.h>

#include <VqCore/IO/SystemFile.h>

#include <charconv>
#include <memory>

namespace VqToolsFramework
{
    namespace
    {
        // A path with nothing on disk counts as writable, so a file that does not exist yet still
        // gets the Writeable flag in both status queries.
        bool WritableOrMissing(const char* path) { return !VQ::IO::SystemFile::Exists(path) || VQ::IO::SystemFile::IsWritable(path); }

        //! Flags that fstat answers for a file the server knows, shared by the single and the bulk status.
        void AddServerFlags(const PerforceCommand& command, const PerforceMap* record, SourceControlFileInfo& info)
        {
            // A null record makes the getters answer from the record of the last single fstat,
            // while the bulk status passes each of its own records. A file at head 7 with have 5
            // is flagged OutOfDate. One that is gone at head is exempt, because its two revisions
            // differ without there being anything newer to fetch.
            if (!command.NewFileAfterDeletedRev(record) && command.GetHeadRevision(record) != command.GetHaveRevision(record))
            {
                info.SetFlag(SourceControlFlags::OutOfDate);
            }
            // MultiCheckout says that the file may be opened by several users at once, not that it
            // is. Whether somebody else has it open is the separate OpenByOthers flag below.
            if (!command.ExclusiveOpen(record))
            {
                info.SetFlag(SourceControlFlags::MultiCheckout);
            }
            if (command.IsOpenByOtherUsers(record))
            {
                info.SetFlag(SourceControlFlags::OpenByOthers);
                info.m_statusUser = command.GetOtherUserCheckedOut(record);
            }
        }
    } // namespace

    // Gate for requests that need the server: the worker thread check runs first, even when the
    // answer will be false, and only the Active state lets a request through. A null filePath is
    // allowed and simply drops the file part of the messages.
    bool PerforceComponent::CheckConnectivityForAction(const char* actionName, const char* filePath) const
    {
        CheckWorkerThread();
        VQ_PERFORCE_NOTE("Perforce - Requested %s%s%s\n", actionName, filePath ? " for file " : "", filePath ? filePath : "");
        if (m_state == SourceControlState::Active)
        {
            return true;
        }
        VQ_PERFORCE_WARNING(
            "Perforce - Unable to %s%s%s (Perforce is not connected)\n", actionName, filePath ? " file " : "", filePath ? filePath : "");
        return false;
    }

    // Builds the status in layers: the disk gives Writeable, the connection decides whether the
    // server can be asked, and one fstat supplies the rest. The flags found so far are returned on
    // each early exit, so Writeable is valid even when the status is not Ok.
    SourceControlFileInfo PerforceComponent::GetFileInfo(const char* filePath)
    {
        SourceControlFileInfo info(filePath);
        info.m_status = SourceControlStatus::Ok;
        if (WritableOrMissing(filePath))
        {
            info.SetFlag(SourceControlFlags::Writeable);
        }
        if (!CheckConnectivityForAction("file info", filePath))
        {
            info.m_status = m_serverTrusted ? SourceControlStatus::Unavailable : SourceControlStatus::Untrusted;
            return info;
        }
        // The parsed answer lives in the shared command object, so the lock is held from the fstat
        // until the last getter has read it. The same thread must be able to take it again:
        // ExecuteEdit, for example, holds it while calling ExecuteAdd and ExecuteRevert, which
        // lock it themselves.
        std::lock_guard lock(Command().m_parseLock);
        bool ok = false;
        // The two results together separate three cases. False with ok set is a failed query,
        // false with ok clear is a file the server does not know, and true means there is a record
        // to read. An unknown file keeps the status Ok and is recognised by its missing Tracked
        // flag.
        if (!ExecuteAndParseFstat(filePath, ok))
        {
            if (ok)
            {
                info.m_status = SourceControlStatus::Failed;
            }
            else
            {
                VQ_PERFORCE_NOTE("Perforce - File is not tracked\n");
            }
            return info;
        }
        PerforceCommand& command = Command();
        // Has to run before the branches below, because it also fills m_statusUser, which the
        // "opened by" message prints.
        AddServerFlags(command, nullptr, info);
        if (command.NewFileAfterDeletedRev() || command.GetHeadRevision() == command.GetHaveRevision())
        {
            // up to date, or gone at head
        }
        else
        {
            VQ_PERFORCE_NOTE("Perforce - File is out of date\n");
        }
        if (!command.IsOpenByCurrentUser())
        {
            if (command.IsOpenByOtherUsers())
            {
                info.SetFlag(SourceControlFlags::Tracked);
                VQ_PERFORCE_NOTE("Perforce - File is opened by %s\n", info.m_statusUser.c_str());
            }
            else if (command.NewFileAfterDeletedRev())
            {
                // Tracked is left off here, so a file deleted at head and opened by nobody looks
                // to the caller like one the server does not hold. The bulk status differs: it
                // sets Tracked for each record that has a client path.
                VQ_PERFORCE_NOTE("Perforce - File is deleted at head revision\n");
            }
            else
            {
                info.SetFlag(SourceControlFlags::Tracked);
                VQ_PERFORCE_NOTE("Perforce - File is Checked In\n");
            }
        }
        else
        {
            info.SetFlag(SourceControlFlags::Tracked);
            info.SetFlag(SourceControlFlags::OpenByUser);
            // Either half of a rename is marked for move, as the bulk states say, not merely checked out.
            if (command.CurrentActionIsMove())
            {
                info.SetFlag(SourceControlFlags::MarkedForMove);
                VQ_PERFORCE_NOTE("Perforce - File is marked for move\n");
            }
            else if (command.CurrentActionIsAdd())
            {
                info.SetFlag(SourceControlFlags::MarkedForAdd);
                VQ_PERFORCE_NOTE("Perforce - File is marked for add\n");
            }
            else if (command.CurrentActionIsDelete())
            {
                info.SetFlag(SourceControlFlags::MarkedForDelete);
                VQ_PERFORCE_NOTE("Perforce - File is marked for delete\n");
            }
            else
            {
                // A plain check-out has no mark of its own: it is OpenByUser and Tracked without
                // any of the MarkedFor flags.
                VQ_PERFORCE_NOTE("Perforce - File is checked out by you\n");
                if (command.IsOpenByOtherUsers())
                {
                    VQ_PERFORCE_NOTE("          and Others\n");
                }
            }
        }
        VQ_PERFORCE_NOTE("Perforce - Received file info %s\n\n", filePath);
        return info;
    }

    // Asks for all paths in one fstat and then builds the result in two passes: first the paths
    // the server has no file for, then the records it returned. The result is therefore not in the
    // order of the input, and callers should match entries by path. Each entry has the status Ok,
    // so the flags carry the information.
    VQStd::vector<SourceControlFileInfo> PerforceComponent::GetBulkFileInfo(const VQStd::unordered_set<VQStd::string>& filePaths)
    {
        VQStd::vector<SourceControlFileInfo> infos;
        PerforceMapList records;
        std::lock_guard lock(Command().m_parseLock);
        ExecuteAndParseFstat(filePaths, records);
        PerforceCommand& command = Command();
        for (const VQStd::string& path : filePaths)
        {
            // This asks the command about the server's answer, not the disk, which is reached
            // through SystemFile. A path without a server file still gets an entry, without
            // Tracked, so that the caller hears about new files too.
            if (!command.FileExists(path))
            {
                SourceControlFileInfo info(path.c_str());
                info.m_status = SourceControlStatus::Ok;
                if (WritableOrMissing(path.c_str()))
                {
                    info.SetFlag(SourceControlFlags::Writeable);
                }
                infos.push_back(std::move(info));
            }
        }
        for (const PerforceMap& record : records)
        {
            // The client path is the only link from a record back to a local file. A record
            // without it cannot be reported and is skipped.
            if (!command.OutputKeyExists("clientFile", &record))
            {
                continue;
            }
            const VQStd::string clientFile = command.GetOutputValue("clientFile", &record);
            SourceControlFileInfo info(clientFile.c_str());
            info.m_status = SourceControlStatus::Ok;
            info.SetFlag(SourceControlFlags::Tracked);
            if (WritableOrMissing(clientFile.c_str()))
            {
                info.SetFlag(SourceControlFlags::Writeable);
            }
            AddServerFlags(command, &record, info);
            if (command.IsOpenByCurrentUser(&record))
            {
                info.SetFlag(SourceControlFlags::OpenByUser);
                if (command.CurrentActionIsMove(&record))
                {
                    info.SetFlag(SourceControlFlags::MarkedForMove);
                }
                else if (command.CurrentActionIsAdd(&record))
                {
                    info.SetFlag(SourceControlFlags::MarkedForAdd);
                }
                else if (command.CurrentActionIsDelete(&record))
                {
                    info.SetFlag(SourceControlFlags::MarkedForDelete);
                }
            }
            infos.push_back(std::move(info));
        }
        return infos;
    }

    VQStd::vector<SourceControlFileInfo> PerforceComponent::GetBulkFileInfo(const char* filePath)
    {
        return GetBulkFileInfo(VQStd::unordered_set<VQStd::string>{ filePath });
    }

    // Opens the file for add in the provider's changelist and confirms it with a second fstat. A
    // file the server already knows is not refused up front, because ExecuteEdit comes here to
    // re-add a file that is deleted at head.
    bool PerforceComponent::ExecuteAdd(const char* filePath)
    {
        std::lock_guard lock(Command().m_parseLock);
        bool ok = false;
        // Only a failed query stops the add. A file unknown to the server, which is false with ok
        // clear, is the normal case and goes on.
        if (!ExecuteAndParseFstat(filePath, ok) && ok)
        {
            return false;
        }
        const VQ::s32 changelist = GetOrCreateOurChangelist();
        if (changelist <= 0)
        {
            return false;
        }
        Command().ExecuteAdd(changelist, filePath);
        if (!CommandSucceeded())
        {
            return false;
        }
        // Done only once the add command has succeeded, so a refused add leaves the file's
        // attributes alone.
        VQ::IO::SystemFile::SetWritable(filePath, true);
        // The earlier record describes the file before the add. Without this refresh the test
        // below would judge the old state, and the add counts as done only when the server lists
        // it as the current action.
        ExecuteAndParseFstat(filePath);
        if (Command().CurrentActionIsAdd())
        {
            VQ_PERFORCE_NOTE("Perforce - Successfully added file %s\n", filePath);
            return true;
        }
        VQ_PERFORCE_WARNING("Perforce - Unable to add file '%s' (Perforce is connected but file was not added)\n", filePath);
        return false;
    }

    // Makes the file editable from whatever state it is in. An unknown file, or one deleted at
    // head, is added if allowAdd permits. One already open for edit or add is accepted as it is, a
    // pending delete is reverted first, and the others go straight to the edit command near the
    // end.
    bool PerforceComponent::ExecuteEdit(const char* filePath, bool allowMultiCheckout, bool allowAdd)
    {
        std::lock_guard lock(Command().m_parseLock);
        PerforceCommand& command = Command();
        bool ok = false;
        const bool found = ExecuteAndParseFstat(filePath, ok);
        if (!found && ok)
        {
            return false;
        }
        if (!found || !ok)
        {
            if (!allowAdd)
            {
                return false;
            }
            if (ExecuteAdd(filePath))
            {
                return true;
            }
            VQ_PERFORCE_WARNING("Perforce - Unable to add file %s\n", filePath);
            // When the add fails, the result depends on the disk alone: true then means that the
            // file can be written, not that it is open on the server.
            return VQ::IO::SystemFile::IsWritable(filePath);
        }
        // Tested before the changelist is looked up, so a refused check-out does not leave a newly
        // created, empty changelist behind.
        if (command.IsOpenByOtherUsers() && !allowMultiCheckout)
        {
            VQ_PERFORCE_WARNING("Perforce - Unable to edit file %s, it's already checked out by %s\n", filePath, command.GetOtherUserCheckedOut().c_str());
            return false;
        }
        // The fstat record is needed after the changelist search, which parses into the record list only.
        const PerforceMap record = command.m_record;
        const VQ::s32 changelist = GetOrCreateOurChangelist();
        if (changelist <= 0)
        {
            return false;
        }
        if (!command.IsOpenByCurrentUser(&record))
        {
            // Without allowAdd a file deleted at head is not handled here and falls through to the
            // edit command, whose outcome then decides.
            if (command.HeadActionIsDelete(&record) && allowAdd)
            {
                VQ_PERFORCE_NOTE("Perforce - re-Add fully deleted file %s in order to check it out\n", filePath);
                if (ExecuteAdd(filePath))
                {
                    return true;
                }
                VQ_PERFORCE_WARNING("Perforce - Failed to revert deleted file %s in order to check it out\n", filePath);
                return false;
            }
        }
        // The new half of a rename is as open as an edit: a save after a rename checks it out as it stands.
        else if (command.CurrentActionIsEdit(&record) || command.CurrentActionIsAdd(&record) ||
            command.GetOutputValue("action", &record) == "move/add")
        {
            // Only a file in the default changelist is moved to ours; one in a numbered
            // changelist, say 1234, stays where the user put it. A failed claim is logged but does
            // not change the result, since the file is open for editing either way.
            const VQStd::string current = command.GetCurrentChangelistNumber(&record);
            if (current == "default" && !ClaimChangedFile(filePath, changelist))
            {
                VQ_PERFORCE_NOTE("Perforce - Unable to move file %s to changelist %s\n", filePath, current.c_str());
            }
            VQ_PERFORCE_NOTE("Perforce - File %s is already checked out by you\n", filePath);
            return true;
        }
        else if (command.CurrentActionIsDelete(&record))
        {
            VQ_PERFORCE_NOTE("Perforce - Reverting deleted file %s in order to check it out\n", filePath);
            // The server will not open for edit a file that is still pending delete. After the
            // revert the control flow leaves this chain and reaches the edit command below, so
            // success here is not yet the check-out.
            if (!ExecuteRevert(filePath))
            {
                VQ_PERFORCE_WARNING("Perforce - Failed to revert deleted file %s\n", filePath);
                return false;
            }
        }
        else
        {
            VQ_PERFORCE_WARNING("Perforce - Requesting edit on file %s opened by current user, but not marked for add, edit or delete", filePath);
            return false;
        }

        command.ExecuteEdit(changelist, filePath);
        if (!CommandSucceeded())
        {
            return false;
        }
        // This and the reopening test follow the edit directly, before another command runs on the
        // shared object. The claim and the fstat below would put their own answers in its place.
        if (command.IsMarkedForAdd())
        {
            VQ_PERFORCE_WARNING("Perforce - Can't edit file %s, already marked for add\n", filePath);
            return false;
        }
        if (command.NeedsReopening() && !ClaimChangedFile(filePath, changelist))
        {
            VQ_PERFORCE_WARNING("Perforce - Failed to reopen file %s\n", filePath);
            return false;
        }
        ExecuteAndParseFstat(filePath);
        // The edit command succeeding is not taken as proof. The check-out is reported only when a
        // fresh fstat shows edit as the current action.
        if (command.CurrentActionIsEdit())
        {
            VQ_PERFORCE_NOTE("Perforce - Checked out file %s\n", filePath);
            return true;
        }
        VQ_PERFORCE_NOTE("Perforce - Failed to edit file %s", filePath);
        return false;
    }

    bool PerforceComponent::ExecuteEditBulk(const VQStd::unordered_set<VQStd::string>& filePaths, bool allowMultiCheckout, bool allowAdd)
    {
        std::lock_guard lock(Command().m_parseLock);
        PerforceCommand& command = Command();
        PerforceMapList records;
        ExecuteAndParseFstat(filePaths, records);
        // All or nothing: a single file held by another user refuses the whole set, and since this
        // runs before the add and the edit, no file has been opened at that point.
        for (const PerforceMap& record : records)
        {
            if (command.IsOpenByOtherUsers(&record) && !allowMultiCheckout)
            {
                VQ_PERFORCE_WARNING("Perforce - Unable to edit file %s, it's already checked out by %s\n", command.GetOutputValue("clientFile", &record).c_str(),
                    command.GetOtherUserCheckedOut(&record).c_str());
                return false;
            }
        }
        const VQ::s32 changelist = GetOrCreateOurChangelist();
        if (changelist <= 0)
        {
            return false;
        }
        // Files the server already tracks refuse the add and new ones refuse the edit, so each
        // command alone may fail; the check-out failed when neither opened a file.
        bool added = false;
        if (allowAdd)
        {
            command.ExecuteAdd(changelist, filePaths);
            // Must be read before the edit runs, because CommandSucceeded speaks of the latest
            // command only.
            added = CommandSucceeded();
        }
        command.ExecuteEdit(changelist, filePaths);
        const bool edited = CommandSucceeded();
        // True means that at least one of the two commands succeeded. No fstat follows, so it does
        // not prove that each path is open; a caller that needs that has to ask for the bulk
        // status.
        return added || edited;
    }

    // Marks the file for delete in the provider's changelist and removes the local copy. A file
    // the server does not know is refused with nothing touched on disk, so deleting purely local
    // files is left to the caller.
    bool PerforceComponent::ExecuteDelete(const char* filePath)
    {
        std::lock_guard lock(Command().m_parseLock);
        PerforceCommand& command = Command();
        bool ok = false;
        if (!ExecuteAndParseFstat(filePath, ok) || !ok)
        {
            return false;
        }
        // A file opened for anything but delete has to be reverted first, as the server refuses to
        // delete an opened file. The revert discards the pending local edits.
        if (command.IsOpenByCurrentUser() && !command.CurrentActionIsDelete())
        {
            if (!ExecuteRevert(filePath))
            {
                VQ_PERFORCE_WARNING("Perforce - Unable to revert file %s\n", filePath);
                return false;
            }
            // A file that was only marked for add has no revision on the server once the add is reverted (the server
            // says it has no such file, or has only a deleted one): a delete there would fail and leave the file
            // behind, no longer marked for add. Deleting it is deleting it here.
            const bool unknownToServer = command.m_record.empty() && !command.FileExists(filePath);
            // These tests read the record left by the closing fstat in ExecuteRevert, not the one
            // from the top of this method. That refresh must stay the last query the revert makes.
            if (unknownToServer || (!command.m_record.empty() && command.NewFileAfterDeletedRev()))
            {
                VQ_PERFORCE_NOTE("Perforce - Deleted file %s\n", filePath);
                VQ::IO::SystemFile::Delete(filePath);
                return true;
            }
        }
        // The delete is pending and the head revision is already a delete, so there is nothing
        // left to tell the server and only the local copy has to go.
        if (command.CurrentActionIsDelete() && command.HeadActionIsDelete())
        {
            VQ::IO::SystemFile::Delete(filePath);
            return true;
        }
        const VQ::s32 changelist = GetOrCreateOurChangelist();
        if (changelist <= 0)
        {
            return false;
        }
        command.ExecuteDelete(changelist, filePath);
        if (CommandSucceeded())
        {
            VQ_PERFORCE_NOTE("Perforce - Deleted file %s\n", filePath);
            // The disk is touched only after the server has accepted the delete, so a refused
            // delete keeps the local file. The result of this removal is not checked.
            VQ::IO::SystemFile::Delete(filePath);
            return true;
        }
        VQ_PERFORCE_WARNING("Perforce - Failed to delete file %s\n", filePath);
        return false;
    }

    // Sends the path straight to the delete command, without the fstat, the revert of open files
    // or the local removal that ExecuteDelete does. Its result is that of the command alone.
    bool PerforceComponent::ExecuteDeleteBulk(const char* filePath)
    {
        std::lock_guard lock(Command().m_parseLock);
        const VQ::s32 changelist = GetOrCreateOurChangelist();
        if (changelist <= 0)
        {
            return false;
        }
        Command().ExecuteDelete(changelist, filePath);
        const bool succeeded = CommandSucceeded();
        if (succeeded)
        {
            VQ_PERFORCE_NOTE("Perforce - Deleted file %s\n", filePath);
        }
        else
        {
            VQ_PERFORCE_WARNING("Perforce - Failed to delete file %s\n", filePath);
        }
        return succeeded;
    }

    // Reverts only what the current user has open, and reports success only when a second fstat no
    // longer shows it open. ExecuteDelete relies on the record this leaves behind.
    bool PerforceComponent::ExecuteRevert(const char* filePath)
    {
        std::lock_guard lock(Command().m_parseLock);
        PerforceCommand& command = Command();
        bool ok = false;
        if (!ExecuteAndParseFstat(filePath, ok) || !ok)
        {
            VQ_PERFORCE_NOTE("Perforce - Unable to revert file '%s' (Perforce is connected but file is not able to be reverted)\n", filePath);
            return false;
        }
        if (!command.IsOpenByCurrentUser())
        {
            VQ_PERFORCE_NOTE("Perforce - Unable to revert file '%s' (Perforce is connected but file is not open by current user)\n", filePath);
            return false;
        }
        command.ExecuteRevert(filePath);
        if (!CommandSucceeded())
        {
            return false;
        }
        ExecuteAndParseFstat(filePath);
        if (command.IsOpenByCurrentUser())
        {
            VQ_PERFORCE_WARNING("Perforce - Unable to revert file '%s' (Perforce is connected but file was not reverted)\n", filePath);
            return false;
        }
        VQ_PERFORCE_NOTE("Perforce - Revert succeeded for %s\n", filePath);
        return true;
    }

    // Brings the file to head unless that could cost local work. True covers both a completed sync
    // and the cases where there is nothing to fetch.
    bool PerforceComponent::ExecuteSync(const char* filePath)
    {
        std::lock_guard lock(Command().m_parseLock);
        PerforceCommand& command = Command();
        bool ok = false;
        if (!ExecuteAndParseFstat(filePath, ok))
        {
            VQ_PERFORCE_NOTE("Perforce - Unable to get latest on file '%s'\n", filePath);
            return false;
        }
        // Gone at head counts as success without a sync, so a local copy stays on disk.
        if (!ok || command.NewFileAfterDeletedRev())
        {
            return true;
        }
        // A writable file that is not checked out was probably changed outside source control.
        // Refusing here keeps the forced sync from overwriting those changes.
        if (VQ::IO::SystemFile::IsWritable(filePath) && !command.IsOpenByCurrentUser())
        {
            VQ_PERFORCE_NOTE(
                "Perforce - Unable to get latest on file '%s' (File is not checked out but has changes locally.  Please reconcile offline work!)\n", filePath);
            return false;
        }
        // The have revision is what the server believes the workspace holds: a file deleted from the disk behind its
        // back is not up to date, and the forced sync below brings it back.
        if (command.GetHeadRevision() == command.GetHaveRevision() &&
            (VQ::IO::SystemFile::Exists(filePath) || command.IsOpenByCurrentUser()))
        {
            // With head 5 and have 5 this returns if the file is on disk. If it is missing and not
            // open, the equal numbers are not enough and the sync runs.
            return true;
        }
        // An opened file that is behind, say have 4 and head 6, is never synced here: the method
        // returns false and leaves the newer revision for the user to deal with.
        if (!command.IsOpenByCurrentUser())
        {
            command.ExecuteSync(filePath);
            return CommandSucceeded();
        }
        VQ_PERFORCE_NOTE("Perforce - Unable to get latest on file '%s' (File is open by current user, but not at head revision!)\n", filePath);
        return false;
    }

    // Checks the disk first, which needs neither the lock nor the server, then the destination on
    // the server, and only then opens the source. A move refused by these early checks has not
    // changed the source's state.
    bool PerforceComponent::ExecuteMove(const char* sourcePath, const char* destPath)
    {
        if (!VQ::IO::SystemFile::Exists(sourcePath))
        {
            VQ_PERFORCE_NOTE("Perforce - Unable to move file '%s' (source file does not exist)\n", sourcePath);
            return false;
        }
        if (VQ::IO::SystemFile::Exists(destPath))
        {
            VQ_PERFORCE_NOTE("Perforce - Unable to move file '%s' (destination file '%s' already exists)\n", sourcePath, destPath);
            return false;
        }
        std::lock_guard lock(Command().m_parseLock);
        bool ok = false;
        // Only ok and the head action matter here, so the return value is ignored. A destination
        // whose head revision is a delete is free to be used again.
        ExecuteAndParseFstat(destPath, ok);
        if (ok && !Command().HeadActionIsDelete())
        {
            VQ_PERFORCE_NOTE("Perforce - Unable to move file '%s' (destination file '%s' exists in perforce)\n", sourcePath, destPath);
            return false;
        }
        // The server moves only files that are open. The two false arguments mean that a source
        // checked out by somebody else is refused and that an untracked one is not added on the
        // way.
        if (!ExecuteEdit(sourcePath, false, false))
        {
            VQ_PERFORCE_NOTE("Perforce - Unable to mark file '%s' for edit prior to move operation\n", sourcePath);
            return false;
        }
        // ExecuteEdit does not hand back the changelist it used, so it is looked up again,
        // normally finding the same one.
        const VQ::s32 changelist = GetOrCreateOurChangelist();
        if (changelist <= 0)
        {
            return false;
        }
        Command().ExecuteMove(changelist, sourcePath, destPath);
        return CommandSucceeded();
    }

    // Does none of the disk, destination or other-user checks of ExecuteMove; the move command
    // itself has to refuse what cannot be moved.
    bool PerforceComponent::ExecuteMoveBulk(const char* sourcePath, const char* destPath)
    {
        std::lock_guard lock(Command().m_parseLock);
        const VQ::s32 changelist = GetOrCreateOurChangelist();
        if (changelist <= 0)
        {
            return false;
        }
        // The edit may find files already open; the move says whether anything moved.
        Command().ExecuteEdit(changelist, VQStd::string(sourcePath));
        Command().ExecuteMove(changelist, sourcePath, destPath);
        return CommandSucceeded();
    }

    bool PerforceComponent::ClaimChangedFile(const char* filePath, VQ::s32 changelist)
    {
        char action[64];
        // The text takes 33 characters and the longest 32-bit number 11, so with the terminator 45
        // of the 64 bytes are used at most.
        snprintf(action, sizeof(action), "claim changed file to changelist %i", changelist);
        if (!CheckConnectivityForAction(action, filePath))
        {
            return false;
        }
        std::lock_guard lock(Command().m_parseLock);
        Command().ExecuteClaimChangedFile(filePath, changelist);
        return CommandSucceeded();
    }

    namespace
    {
        //! The number of a listed changelist, 0 unless the value is a whole decimal number a changelist can have. Read as
        //! far as it looks like one, a damaged listing would send every later change into a changelist that is not there
        //! (one too long for the number type, cut down to its largest value) or into somebody else's (the "12" of "12abc").
        VQ::s32 ChangelistNumber(const VQStd::string& value)
        {
            const char* first = value.data();
            const char* last = value.data() + value.size();
            // std::from_chars skips no white space, so the padding has to be trimmed by hand: "
            // 4812\r" is reduced to "4812" first. A value of spaces only becomes an empty range
            // and gives 0.
            while (first != last && *first == ' ')
            {
                ++first;
            }
            while (last != first && (last[-1] == ' ' || last[-1] == '\r'))
            {
                --last;
            }
            VQ::s32 number = 0;
            const auto [end, error] = std::from_chars(first, last, number);
            // An overflow is reported through error, and "12abc" stops with end short of last, so
            // both give 0. A minus sign is accepted, so "-5" yields -5, and the caller has to test
            // for a number above 0.
            return error == std::errc() && end == last && first != last ? number : 0;
        }
    } // namespace

    // Lists the changelists for the connection's user and workspace and picks the one whose
    // description matches ours. It returns 0 for a failed command, an unreadable listing or no
    // match, so 0 does not prove that no such changelist exists.
    VQ::s32 PerforceComponent::FindExistingChangelist()
    {
        std::lock_guard lock(Command().m_parseLock);
        PerforceCommand& command = Command();
        command.ExecuteShowChangelists(s_connection->GetUser(), s_connection->GetClientName());
        if (CommandSucceeded() && ParseDuplicateOutput(command.m_recordList, command.m_lastOutput.outputResult))
        {
            if (const PerforceMap* ours = command.FindMapWithPartiallyMatchingValueForKey("desc", m_changelistDescription))
            {
                // Only the one match is considered: if its number is unusable the result is 0,
                // with no second candidate tried.
                if (const VQ::s32 number = ChangelistNumber(command.GetOutputValue("change", ours)); number > 0)
                {
                    return number;
                }
            }
        }
        return 0;
    }

    // Searches first and creates only when nothing is found, so repeated requests share one
    // changelist. The result is a number above 0 or a failure, and callers must test for that
    // before passing it to a command.
    VQ::s32 PerforceComponent::GetOrCreateOurChangelist()
    {
        if (!CheckConnectivityForAction("list changelists", nullptr))
        {
            return 0;
        }
        if (const VQ::s32 existing = FindExistingChangelist(); existing > 0)
        {
            return existing;
        }
        std::lock_guard lock(Command().m_parseLock);
        // The command returns a raw pointer that is owned here, so the process watcher is released
        // on each return path.
        std::unique_ptr<VqFramework::ProcessWatcher> watcher(Command().ExecuteNewChangelistInput());
        if (!watcher)
        {
            VQ_Assert(false, "No process found for p4!");
            return 0;
        }
        if (!watcher->GetCommunicator() || !watcher->GetCommunicator()->IsValid())
        {
            VQ_Assert(false, "No communicator found for p4!");
            return 0;
        }
        const VQStd::string form = PerforceCommand::CreateChangelistForm(s_connection->GetClientName(), s_connection->GetUser(), m_changelistDescription);
        VQ_PERFORCE_NOTE("Perforce - Changelist Form\n%s", form.c_str());
        // The new changelist is described by a form written to the client's standard input. The
        // length is that of the text without a terminating null.
        watcher->GetCommunicator()->WriteInput(form.data(), static_cast<VQ::u32>(form.size()));
        // Bounds the wait so that a client that hangs cannot block the worker thread for good.
        // Ending it is not treated as a failure by itself; the search below decides.
        if (!watcher->WaitForProcessToExit(30))
        {
            watcher->TerminateProcess(0);
        }
        // Lets go of the finished process and its communicator before the next client command is
        // started.
        watcher.reset();
        // The number is not read from the creating process. Searching again by description gives
        // it and at the same time confirms that the server has the changelist.
        const VQ::s32 created = FindExistingChangelist();
        if (created <= 0)
        {
            VQ_PERFORCE_NOTE("Perforce - %s changelist could not be found, problem creating changelist!\n", m_changelistDescription.c_str());
        }
        else
        {
            VQ_PERFORCE_NOTE("Perforce - Changelist number is %i\n", created);
        }
        return created;
    }
} // namespace VqToolsFramework
