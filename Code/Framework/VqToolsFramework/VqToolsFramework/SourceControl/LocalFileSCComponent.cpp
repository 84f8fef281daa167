/*
 * Carries out source control commands directly on files on disk, with no repository behind them. A
 * command stores its arguments in a job; the job reads the file's flags, acts on them, reads them
 * again where the action may have changed them, and queues the callback on the tick bus. The jobs
 * hold no pointer to the component, so one may still finish after the component is gone. Reading
 * the flags also resets the status to Ok, so a failure has to be written after the last read. The
 * shorter delete and rename requests call their extended forms with skipReadonly false.
 */
#include <VqToolsFramework/SourceControl/LocalFileSCComponent.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "LocalFileSCComponent";

        //! Flags from the file system: tracked when it exists, checked out when it may be written.
        void RefreshInfoFromFileSystem(SourceControlFileInfo& info)
        {
            // The same info is refreshed before and after an action, so old flags must go first:
            // after a delete, Tracked would otherwise remain.
            info.m_flags = 0;
            if (VQ::IO::SystemFile::Exists(info.m_filePath.c_str()))
            {
                info.SetFlag(SourceControlFlags::Tracked);
                if (VQ::IO::SystemFile::IsWritable(info.m_filePath.c_str()))
                {
                    info.SetFlag(SourceControlFlags::OpenByUser);
                    info.SetFlag(SourceControlFlags::Writeable);
                }
            }
            else
            {
                // A missing file counts as writeable because nothing read-only stands in the way.
                // RequestEdit therefore succeeds for a path that does not exist yet, with
                // Writeable as its one flag.
                info.SetFlag(SourceControlFlags::Writeable);
            }
            // Ok even for a missing file: it means the look at the disk is done, not that an
            // earlier action worked.
            info.m_status = SourceControlStatus::Ok;
        }

        // Works from the flags in the info, so refresh it before the call. The info itself is not
        // changed; refresh it again afterwards to learn whether the file really became writable.
        void MakeWritableIfReadOnly(const SourceControlFileInfo& info)
        {
            // Together these mean that the file exists and is read-only. A missing file has
            // Writeable set and is left alone.
            if (info.HasFlag(SourceControlFlags::Tracked) && !info.HasFlag(SourceControlFlags::Writeable))
            {
                VQ::IO::SystemFile::SetWritable(info.m_filePath.c_str(), true);
            }
        }

        //! Runs the work as a job; its answer reaches the callback on the main thread at the next tick.
        template<class Work>
        void StartJob(Work&& work)
        {
            (new VQ::JobFunction(std::forward<Work>(work), true, nullptr))->Start();
        }

        // The callback and the info go into the queued function by value, because the job that
        // calls this may have ended by the time the tick runs it.
        void Answer(const SourceControlResponseCallback& callback, bool success, SourceControlFileInfo info)
        {
            VQ::TickBus::QueueFunction([callback, success, info = std::move(info)]() { callback(success, info); });
        }

        void Answer(const SourceControlResponseCallbackBulk& callback, bool success, VQStd::vector<SourceControlFileInfo> infos)
        {
            VQ::TickBus::QueueFunction([callback, success, infos = std::move(infos)]() { callback(success, infos); });
        }

        // Lists the files a pattern names. A path without wildcards gives itself when it exists,
        // with backslashes turned into '/', and an empty list when it does not.
        VQStd::vector<VQStd::string> ExpandWildcards(const char* path)
        {
            VQStd::vector<VQStd::string> files;
            for (const QString& file : LocalFileSCComponent::GetFiles(QString::fromUtf8(path)))
            {
                files.emplace_back(file.toUtf8().constData());
            }
            return files;
        }

        //! Deletes the file as a single delete does; whether it was deleted.
        bool DeleteFile(SourceControlFileInfo& info, bool skipReadonly)
        {
            // MakeWritableIfReadOnly decides by these flags, so they have to be current before it
            // runs.
            RefreshInfoFromFileSystem(info);
            if (!skipReadonly)
            {
                MakeWritableIfReadOnly(info);
            }
            const bool deleted = VQ::IO::SystemFile::Delete(info.m_filePath.c_str());
            // Shows the caller the state after the attempt: a deleted file is left with Writeable
            // alone, one that is still there keeps Tracked. The status is Ok in both cases, so the
            // outcome is in the return value.
            RefreshInfoFromFileSystem(info);
            return deleted;
        }

        //! A rename that refuses to replace whatever stands at the destination: the system rename would overwrite
        //! it whatever the overwrite flag says. The refusal is made by the file system in the same step as the move,
        //! so neither a link there (which an existence test sees through) nor a file another job moves there at the
        //! same time is lost.
        bool RenameWithoutReplacing(const char* source, const char* destination)
        {
            if (!VQ::IO::SystemFile::Exists(source) || !destination)
            {
                return false;
            }
            // With RENAME_NOREPLACE an occupied destination makes the call fail with EEXIST, and
            // both files stay as they were.
            if (::renameat2(AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE) == 0)
            {
                return true;
            }
            // EINVAL is what a file system without support for the flag gives, ENOSYS a kernel
            // without the call. Other errors, such as EEXIST, are real refusals and must not reach
            // the plain rename below.
            if (errno != EINVAL && errno != ENOSYS)
            {
                return false;
            }
            // A file system that cannot refuse by itself: the entry is looked at without following a link.
            struct stat entry;
            // Only ENOENT shows that the name is free. An lstat that fails for another reason,
            // such as a folder that may not be searched, proves nothing, so the rename is not
            // tried.
            return ::lstat(destination, &entry) != 0 && errno == ENOENT && VQ::IO::SystemFile::Rename(source, destination, false);
        }
    } // namespace

    void LocalFileSCComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<LocalFileSCComponent, VQ::Component>();
        }
    }

    // Inside a destructor the call runs this class's own Deactivate, even if a derived class
    // overrides it.
    LocalFileSCComponent::~LocalFileSCComponent()
    {
        Deactivate();
    }

    void LocalFileSCComponent::Activate()
    {
        SourceControlConnectionRequestBus::Handler::BusConnect();
        SourceControlCommandBus::Handler::BusConnect();
    }

    // Leaves the buses in the reverse order of Activate. Jobs already started are not waited for,
    // and their callbacks are still queued.
    void LocalFileSCComponent::Deactivate()
    {
        SourceControlCommandBus::Handler::BusDisconnect();
        SourceControlConnectionRequestBus::Handler::BusDisconnect();
    }

    void LocalFileSCComponent::GetFileInfo(const char* fullFilePath, const SourceControlResponseCallback& respCallback)
    {
        // The lambda is mutable because the job refreshes the info it captured.
        StartJob(
            [info = SourceControlFileInfo(fullFilePath), respCallback]() mutable
            {
                RefreshInfoFromFileSystem(info);
                Answer(respCallback, true, std::move(info));
            });
    }

    // The answer need not have one entry per path: a pattern adds an entry for each file it
    // matches, a missing file adds none, and a file matched by two patterns appears twice.
    void LocalFileSCComponent::GetBulkFileInfo(
        const VQStd::unordered_set<VQStd::string>& fullFilePaths, const SourceControlResponseCallbackBulk& respCallback)
    {
        StartJob(
            [paths = fullFilePaths, respCallback]()
            {
                VQStd::vector<SourceControlFileInfo> infos;
                for (const VQStd::string& path : paths)
                {
                    for (const VQStd::string& file : ExpandWildcards(path.c_str()))
                    {
                        SourceControlFileInfo info(file.c_str());
                        RefreshInfoFromFileSystem(info);
                        infos.push_back(std::move(info));
                    }
                }
                // Success is true even when nothing matched; the list is then empty.
                Answer(respCallback, true, std::move(infos));
            });
    }

    void LocalFileSCComponent::RequestEdit(const char* fullFilePath, bool /*allowMultiCheckout*/, const SourceControlResponseCallback& respCallback)
    {
        StartJob(
            [info = SourceControlFileInfo(fullFilePath), respCallback]() mutable
            {
                RefreshInfoFromFileSystem(info);
                MakeWritableIfReadOnly(info);
                RefreshInfoFromFileSystem(info);
                // Read before the info is moved into the answer, as the order in which call
                // arguments are evaluated is not fixed.
                const bool writeable = info.HasFlag(SourceControlFlags::Writeable);
                Answer(respCallback, writeable, std::move(info));
            });
    }

    // Takes each path literally, without expanding wildcards, so there is one entry per path,
    // missing files included. Success is always true; whether a file became writable is told by
    // the Writeable flag of its entry.
    void LocalFileSCComponent::RequestEditBulk(
        const VQStd::unordered_set<VQStd::string>& fullFilePaths, bool /*allowMultiCheckout*/, const SourceControlResponseCallbackBulk& respCallback)
    {
        StartJob(
            [paths = fullFilePaths, respCallback]()
            {
                VQStd::vector<SourceControlFileInfo> infos;
                for (const VQStd::string& path : paths)
                {
                    SourceControlFileInfo info(path.c_str());
                    RefreshInfoFromFileSystem(info);
                    MakeWritableIfReadOnly(info);
                    RefreshInfoFromFileSystem(info);
                    infos.push_back(std::move(info));
                }
                Answer(respCallback, true, std::move(infos));
            });
    }

    void LocalFileSCComponent::RequestDelete(const char* fullFilePath, const SourceControlResponseCallback& respCallback)
    {
        RequestDeleteExtended(fullFilePath, false, respCallback);
    }

    void LocalFileSCComponent::RequestDeleteExtended(const char* fullFilePath, bool skipReadonly, const SourceControlResponseCallback& respCallback)
    {
        StartJob(
            [info = SourceControlFileInfo(fullFilePath), skipReadonly, respCallback]() mutable
            {
                const bool deleted = DeleteFile(info, skipReadonly);
                Answer(respCallback, deleted, std::move(info));
            });
    }

    void LocalFileSCComponent::RequestDeleteBulk(const char* fullFilePath, const SourceControlResponseCallbackBulk& respCallback)
    {
        RequestDeleteBulkExtended(fullFilePath, false, respCallback);
    }

    void LocalFileSCComponent::RequestDeleteBulkExtended(
        const char* fullFilePath, bool skipReadonly, const SourceControlResponseCallbackBulk& respCallback)
    {
        // The text is copied because the caller's pointer may be gone when the job runs; null
        // becomes an empty path.
        StartJob(
            [path = VQStd::string(fullFilePath ? fullFilePath : ""), skipReadonly, respCallback]()
            {
                VQStd::vector<SourceControlFileInfo> infos;
                for (const VQStd::string& file : ExpandWildcards(path.c_str()))
                {
                    SourceControlFileInfo info(file.c_str());
                    const bool deleted = DeleteFile(info, skipReadonly);
                    // Has to follow DeleteFile, whose last refresh sets Ok. This is where a bulk
                    // caller finds a failed delete, since the answer as a whole reports true.
                    info.m_status = deleted ? SourceControlStatus::Ok : SourceControlStatus::Failed;
                    infos.push_back(std::move(info));
                }
                Answer(respCallback, true, std::move(infos));
            });
    }

    // There is no earlier version to restore, so the file keeps its contents and its present state
    // is reported.
    void LocalFileSCComponent::RequestRevert(const char* fullFilePath, const SourceControlResponseCallback& respCallback)
    {
        GetFileInfo(fullFilePath, respCallback);
    }

    // The file on disk is already the latest there is, so this only reads its state.
    void LocalFileSCComponent::RequestLatest(const char* fullFilePath, const SourceControlResponseCallback& respCallback)
    {
        StartJob(
            [info = SourceControlFileInfo(fullFilePath), respCallback]() mutable
            {
                RefreshInfoFromFileSystem(info);
                Answer(respCallback, true, std::move(info));
            });
    }

    void LocalFileSCComponent::RequestRename(const char* sourcePathFull, const char* destPathFull, const SourceControlResponseCallback& respCallback)
    {
        RequestRenameExtended(sourcePathFull, destPathFull, false, respCallback);
    }

    void LocalFileSCComponent::RequestRenameExtended(
        const char* sourcePathFull, const char* destPathFull, bool skipReadonly, const SourceControlResponseCallback& respCallback)
    {
        StartJob(
            [source = SourceControlFileInfo(sourcePathFull), destination = SourceControlFileInfo(destPathFull), skipReadonly,
                respCallback]() mutable
            {
                bool success = true;
                RefreshInfoFromFileSystem(source);
                // With skipReadonly a read-only source stays where it is. A missing source counts
                // as writeable and gets through here, but RenameWithoutReplacing then refuses it.
                if (!skipReadonly || source.HasFlag(SourceControlFlags::Writeable))
                {
                    success = RenameWithoutReplacing(source.m_filePath.c_str(), destination.m_filePath.c_str());
                    RefreshInfoFromFileSystem(destination);
                    // The refresh above set Ok, so the result of the rename is written after it.
                    // The answer describes the destination, not the source.
                    destination.m_status = success ? SourceControlStatus::Ok : SourceControlStatus::Failed;
                }
                else
                {
                    destination.m_status = SourceControlStatus::Failed;
                }
                Answer(respCallback, success, std::move(destination));
            });
    }

    void LocalFileSCComponent::RequestRenameBulk(
        const char* sourcePathFull, const char* destPathFull, const SourceControlResponseCallbackBulk& respCallback)
    {
        RequestRenameBulkExtended(sourcePathFull, destPathFull, false, respCallback);
    }

    // Moves each file matched by the source pattern to the name the destination pattern gives it.
    // The matches are listed in full before the first move, so a file moved to a place that also
    // matches is not picked up again.
    void LocalFileSCComponent::RequestRenameBulkExtended(
        const char* sourcePathFull, const char* destPathFull, bool skipReadonly, const SourceControlResponseCallbackBulk& respCallback)
    {
        StartJob(
            [source = VQStd::string(sourcePathFull ? sourcePathFull : ""), destination = VQStd::string(destPathFull ? destPathFull : ""),
                skipReadonly, respCallback]()
            {
                bool success = true;
                VQStd::vector<SourceControlFileInfo> infos;
                if (std::count(source.begin(), source.end(), '*') != std::count(destination.begin(), destination.end(), '*'))
                {
                    VQ_Error(Window, false, "Source and destination paths must have the same number of wildcards.");
                    Answer(respCallback, false, std::move(infos));
                    return;
                }
                // The files found are named with '/' already; a backslash in them belongs to a name on disk.
                for (const VQStd::string& file : ExpandWildcards(source.c_str()))
                {
                    const VQStd::string target = ResolveWildcardDestination(file, source, destination);
                    SourceControlFileInfo fileInfo(file.c_str());
                    SourceControlFileInfo targetInfo(target.c_str());
                    RefreshInfoFromFileSystem(fileInfo);
                    if (!skipReadonly || fileInfo.HasFlag(SourceControlFlags::Writeable))
                    {
                        const VQStd::string::size_type slash = target.find_last_of('/');
                        // The target is empty when a wildcard would span folder levels. No folder
                        // is made then, the rename fails on the empty name, and the entry is
                        // marked Failed.
                        if (slash != VQStd::string::npos)
                        {
                            // A rename does not create folders, so the target's folder has to be
                            // there first. If it cannot be made, the rename below fails and
                            // reports it.
                            VQ::IO::SystemFile::CreateDir(target.substr(0, slash).c_str());
                        }
                        const bool renamed = RenameWithoutReplacing(file.c_str(), target.c_str());
                        RefreshInfoFromFileSystem(targetInfo);
                        targetInfo.m_status = renamed ? SourceControlStatus::Ok : SourceControlStatus::Failed;
                    }
                    else
                    {
                        targetInfo.m_status = SourceControlStatus::Failed;
                    }
                    // Entries carry the target path and are added for failed and skipped files
                    // too, so there is one for each file found.
                    infos.push_back(std::move(targetInfo));
                }
                Answer(respCallback, success, std::move(infos));
            });
    }
} // namespace VqToolsFramework
