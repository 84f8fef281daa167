/*
 * Implements the undo steps for slice edits, all by capturing a before state and an after state
 * once and replaying one or the other. The two flag commands capture in their constructors and
 * apply the edit at once through their own Redo. The save command is built empty: Capture has to
 * fill in the path and both byte buffers before Redo or Undo runs, and Redo is what writes the
 * file. Flag replays look the slice up again by entity id, while save replays work on the file
 * path alone.
 */
#include <VqToolsFramework/Slice/SliceUndoCommands.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Slice/SliceSaving.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/Utils/WholeFile.h>

namespace VqToolsFramework
{
    namespace
    {
        //! The slice that holds the entity; warns once, at construction, when there is none.
        VQ::SliceComponent* FindSliceOf(const VQ::EntityId& entityId, bool warn)
        {
            // Looked up on every call and not kept by the commands, so a replay acts on the slice
            // that holds the entity at that moment, and a slice reloaded in between leaves no
            // stale pointer behind.
            VQ::SliceComponent* slice = GetEntityRootSlice(entityId);
            if (!slice && warn)
            {
                VQ_Warning("Undo", false, "Cannot find slice containing entity ID [%llu]", static_cast<unsigned long long>(static_cast<VQ::u64>(entityId)));
            }
            return slice;
        }

        //! The address itself and every address that starts with all of its elements.
        bool IsAtOrBelow(const VQ::DataPatch::AddressType& address, const VQ::DataPatch::AddressType& base)
        {
            // An address shorter than the base cannot lie under it, and this check also keeps
            // address[i] in range below. With base [a, b], [a] fails here, [a, c] fails in the
            // loop, and [a, b] and [a, b, c] pass. An empty base matches every address.
            if (address.size() < base.size())
            {
                return false;
            }
            for (std::size_t i = 0; i < base.size(); ++i)
            {
                if (address[i].GetAddressElement() != base[i].GetAddressElement())
                {
                    return false;
                }
            }
            return true;
        }
    } // namespace

    SliceDataFlagsCommand::SliceDataFlagsCommand(const VQ::EntityId& entityId, const VQ::DataPatch::AddressType& targetDataAddress,
        VQ::DataPatch::Flag dataFlag, bool additive, const VQStd::string& friendlyName, UndoSystem::URCommandID commandId)
        : URSequencePoint(friendlyName, commandId)
        , m_entityId(entityId)
        , m_dataAddress(targetDataAddress)
    {
        // The old flags must be read before the next ones are computed from them and before Redo
        // writes. If no slice is found, both captured states stay unused because m_captured
        // remains false.
        if (VQ::SliceComponent* slice = FindSliceOf(m_entityId, true))
        {
            m_previousDataFlags = slice->GetEntityDataFlagsAtAddress(m_entityId, m_dataAddress);
            m_captured = true;
        }
        // Only the bits of dataFlag change; the others carry over. With previous flags 0b01 and
        // dataFlag 0b10, adding gives 0b11; clearing 0b10 from 0b11 gives 0b01. Adding a flag
        // already set, or clearing one not set, leaves both states equal, which Changed reports as
        // false.
        m_nextDataFlags = additive ? static_cast<VQ::DataPatch::Flags>(m_previousDataFlags | dataFlag)
                                   : static_cast<VQ::DataPatch::Flags>(m_previousDataFlags & ~dataFlag);
        // Applies the edit as part of construction, so a caller need not run Redo first. A virtual
        // call made in a constructor resolves to this class's own override, never to one in a
        // derived class.
        Redo();
    }

    void SliceDataFlagsCommand::Undo()
    {
        // A step made while no slice held the entity captured nothing: replayed later, it would write empty
        // states over the flags the entity has by then.
        if (VQ::SliceComponent* slice = m_captured ? FindSliceOf(m_entityId, false) : nullptr)
        {
            slice->SetEntityDataFlagsAtAddress(m_entityId, m_dataAddress, m_previousDataFlags);
        }
    }

    void SliceDataFlagsCommand::Redo()
    {
        // The entity may have left its slice since the capture; the lookup then gives null and the
        // replay is skipped without a warning.
        if (VQ::SliceComponent* slice = m_captured ? FindSliceOf(m_entityId, false) : nullptr)
        {
            slice->SetEntityDataFlagsAtAddress(m_entityId, m_dataAddress, m_nextDataFlags);
        }
    }

    ClearSliceDataFlagsBelowAddressCommand::ClearSliceDataFlagsBelowAddressCommand(const VQ::EntityId& entityId,
        const VQ::DataPatch::AddressType& targetDataAddress, const VQStd::string& friendlyName, UndoSystem::URCommandID commandId)
        : URSequencePoint(friendlyName, commandId)
        , m_entityId(entityId)
        , m_dataAddress(targetDataAddress)
    {
        if (VQ::SliceComponent* slice = FindSliceOf(m_entityId, true))
        {
            m_previousDataFlagsMap = slice->GetEntityDataFlags(m_entityId);
            m_captured = true;
            // Builds the next map from the entries outside the target subtree. With flags at [a],
            // [a, b], [a, b, c] and [d] and the target [a, b], the next map keeps [a] and [d], so
            // Changed compares 4 with 2.
            for (const auto& [address, flags] : m_previousDataFlagsMap)
            {
                if (!IsAtOrBelow(address, m_dataAddress))
                {
                    m_nextDataFlagsMap.emplace(address, flags);
                }
            }
        }
        Redo();
    }

    void ClearSliceDataFlagsBelowAddressCommand::Undo()
    {
        if (VQ::SliceComponent* slice = m_captured ? FindSliceOf(m_entityId, false) : nullptr)
        {
            // Hands over the entity's whole captured map, including entries outside the target
            // address, so the step relies on being replayed in undo-stack order.
            slice->SetEntityDataFlags(m_entityId, m_previousDataFlagsMap);
        }
    }

    void ClearSliceDataFlagsBelowAddressCommand::Redo()
    {
        if (VQ::SliceComponent* slice = m_captured ? FindSliceOf(m_entityId, false) : nullptr)
        {
            slice->SetEntityDataFlags(m_entityId, m_nextDataFlagsMap);
        }
    }

    bool ClearSliceDataFlagsBelowAddressCommand::Changed() const
    {
        // Entries are only ever removed, so equal sizes mean equal maps.
        return m_previousDataFlagsMap.size() != m_nextDataFlagsMap.size();
    }

    namespace SliceUtilities::Internal
    {
        SaveSliceToDiskCommand::SaveSliceToDiskCommand(const char* friendlyName)
            : URSequencePoint(friendlyName ? friendlyName : "", 0)
        {
        }

        void SaveSliceToDiskCommand::Capture(
            const SliceTransaction::SliceAssetPtr& before, const SliceTransaction::SliceAssetPtr& after, const char* fullPath)
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);
            m_filePath = fullPath ? fullPath : "";
            // A null guid marks a slice that has no saved asset yet. The flag decides what Undo
            // does: delete the file while it is true, write the captured bytes back once it is
            // false.
            m_sliceIsNew = before.GetId().m_guid.IsNull();

            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            VQ_Assert(context, "Failed to retrieve serialize context.");

            if (!m_sliceIsNew)
            {
                VQ_PROFILE_SCOPE(VqToolsFramework, "SliceUtilities::Internal::SaveSliceToDiskCommand::Capture:SaveBefore");
                m_beforeDataComplete = SerializeSliceRoot(before, m_sliceAssetBeforeData, context);
            }
            else if (VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
                     fileIO && fileIO->Exists(m_filePath.c_str()) && !fileIO->IsDirectory(m_filePath.c_str()) &&
                     !VQ::Utils::NamesAPipe(m_filePath.c_str()))
            {
                // A new slice saved where a file already was (the save dialog's "replace"): undoing the save gives that
                // file back as it was, rather than deleting what the user had there.
                const VQ::Utils::FileReadOutcome<VQStd::string> existing = VQ::Utils::ReadFile<VQStd::string>(VQ::IO::PathView(m_filePath));
                if (existing.IsSuccess())
                {
                    // The old file is kept as raw bytes and not parsed, so it need not be a
                    // readable slice. m_beforeDataComplete keeps its initial true on this path,
                    // which lets Undo write the bytes back. Capture must therefore run before the
                    // new content reaches the disk.
                    m_sliceAssetBeforeData.assign(existing.GetValue().begin(), existing.GetValue().end());
                    // Sends Undo down the write-back branch instead of the deleting one.
                    m_sliceIsNew = false;
                }
            }
            VQ_PROFILE_SCOPE(VqToolsFramework, "SliceUtilities::Internal::SaveSliceToDiskCommand::Capture:SaveAfter");
            // Serialized now, so later changes to the asset in memory do not alter what a redo
            // writes.
            m_afterDataComplete = SerializeSliceRoot(after, m_sliceAssetAfterData, context);
        }

        void SaveSliceToDiskCommand::Undo()
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);
            if (m_sliceIsNew)
            {
                VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
                VQ_Assert(fileIO, "File IO is not initialized.");
                // The file may already be gone when the undo runs; there is then nothing to
                // remove.
                if (fileIO && fileIO->Exists(m_filePath.c_str()))
                {
                    fileIO->Remove(m_filePath.c_str());
                }
                return;
            }
            // The stream leaves out what it cannot write: put back, a partial slice would replace the saved one.
            VQ_Error("SliceTransaction", m_beforeDataComplete, "The slice \"%s\" as it was before the save could not be serialized whole; undo leaves the file as it is.",
                m_filePath.c_str());
            if (m_beforeDataComplete)
            {
                SaveSliceToDisk(m_filePath.c_str(), m_sliceAssetBeforeData, nullptr);
            }
        }

        void SaveSliceToDiskCommand::Redo()
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);
            // An incomplete after state writes nothing and stores a failure instead. Redo returns
            // no value, so a caller learns the outcome from GetRedoResult.
            m_redoResult = m_afterDataComplete ? SaveSliceToDisk(m_filePath.c_str(), m_sliceAssetAfterData, nullptr) : IncompleteSliceFailure();
        }
    } // namespace SliceUtilities::Internal
} // namespace VqToolsFramework
