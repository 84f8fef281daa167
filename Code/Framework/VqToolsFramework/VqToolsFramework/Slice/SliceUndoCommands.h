#pragma once
// Undo steps of slice edits. The two data-flag commands change the flags a
// slice keeps per entity and field address: they apply their change when they
// are made and afterwards toggle between the two captured states. The save
// command records a slice file's content before and after a save, so that
// undoing a save writes the old content back (or deletes a new slice's file)
// and redoing writes the new content again; neither touches loaded assets.

#include <VqToolsFramework/Slice/SliceTransaction.h>
#include <VqToolsFramework/Undo/UndoSystem.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    //! Sets (additive) or clears one flag at one address of an entity's slice data flags.
    class SliceDataFlagsCommand : public UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(SliceDataFlagsCommand, VQ::SystemAllocator);
        VQ_RTTI(SliceDataFlagsCommand, "{002F9CCE-3677-46FE-A2E8-FE406A002694}", UndoSystem::URSequencePoint);

        SliceDataFlagsCommand(const VQ::EntityId& entityId, const VQ::DataPatch::AddressType& targetDataAddress,
            VQ::DataPatch::Flag dataFlag, bool additive, const VQStd::string& friendlyName, UndoSystem::URCommandID commandId = 0);

        void Undo() override;
        void Redo() override;
        bool Changed() const override { return m_previousDataFlags != m_nextDataFlags; }

    private:
        VQ::EntityId m_entityId;
        VQ::DataPatch::AddressType m_dataAddress;
        VQ::DataPatch::Flags m_previousDataFlags = 0;
        VQ::DataPatch::Flags m_nextDataFlags = 0;
        //! Whether a slice held the entity when the states were captured; without one there is nothing to replay.
        bool m_captured = false;
    };

    //! Clears every flag of an entity at and below one address.
    class ClearSliceDataFlagsBelowAddressCommand : public UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(ClearSliceDataFlagsBelowAddressCommand, VQ::SystemAllocator);
        VQ_RTTI(ClearSliceDataFlagsBelowAddressCommand, "{3128AD23-40EB-4DEE-A16A-3FA04D94B573}", UndoSystem::URSequencePoint);

        ClearSliceDataFlagsBelowAddressCommand(const VQ::EntityId& entityId, const VQ::DataPatch::AddressType& targetDataAddress,
            const VQStd::string& friendlyName, UndoSystem::URCommandID commandId = 0);

        void Undo() override;
        void Redo() override;
        bool Changed() const override;

    private:
        VQ::EntityId m_entityId;
        VQ::DataPatch::AddressType m_dataAddress;
        VQ::DataPatch::FlagsMap m_previousDataFlagsMap;
        VQ::DataPatch::FlagsMap m_nextDataFlagsMap;
        //! Whether a slice held the entity when the maps were captured; without one there is nothing to replay.
        bool m_captured = false;
    };

    namespace SliceUtilities::Internal
    {
        //! One undo step for one slice save; its redo writes the file.
        class SaveSliceToDiskCommand : public UndoSystem::URSequencePoint
        {
        public:
            VQ_CLASS_ALLOCATOR(SaveSliceToDiskCommand, VQ::SystemAllocator);
            VQ_RTTI(SaveSliceToDiskCommand, "{F036A88D-7487-4BE9-BD2C-41B80B86ACC5}", UndoSystem::URSequencePoint);

            explicit SaveSliceToDiskCommand(const char* friendlyName);

            //! Serializes both states; `before` is the slice as loaded before the save,
            //! an asset without an id for a new slice.
            void Capture(const SliceTransaction::SliceAssetPtr& before, const SliceTransaction::SliceAssetPtr& after, const char* fullPath);

            void Undo() override;
            void Redo() override;
            bool Changed() const override { return true; }

            //! The outcome of the last redo; "No redo run." before the first.
            const SliceTransaction::Result& GetRedoResult() const { return m_redoResult; }

        private:
            VQStd::string m_filePath;
            bool m_sliceIsNew = false;
            VQStd::vector<char> m_sliceAssetBeforeData;
            VQStd::vector<char> m_sliceAssetAfterData;
            //! Whether each side was written whole: a stream that left something out is never put on disk.
            bool m_beforeDataComplete = true;
            bool m_afterDataComplete = false;
            SliceTransaction::Result m_redoResult = SliceTransaction::Result::Failure(VQStd::string("No redo run."));
        };
    } // namespace SliceUtilities::Internal
} // namespace VqToolsFramework
