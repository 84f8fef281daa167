#pragma once
// Where a new slice is saved. QueryUserForSliceFilename proposes a file name
// (numbered when the user asked for numbering), shows the save dialog, and
// refuses, with a message box each, names that are not ASCII, folders outside
// the asset-safe folders (Retry reopens the dialog there), and files that
// already exist on disk or in the asset catalog: a new slice never overwrites
// an existing one, since that would break its instances. The chosen folder is
// remembered in the caller's SliceUserSettings. UI thread only: the dialogs
// are modal.

#include <VqToolsFramework/Slice/SliceSaving.h>

#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

class QString;
class QWidget;

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        //! The verdict on a chosen save path.
        enum class SliceSaveResult : VQ::u32
        {
            Continue = 0, //!< the path is accepted
            Retry = 1, //!< ask again, possibly at a new suggested path
            Cancel = 2,
        };

        //! Registers the slice tooling's user settings.
        void Reflect(VQ::ReflectContext* context);

        //! True when the user chose a path; the name is the file's base name. The
        //! save location is read from, and the chosen folder stored in, the
        //! settings under `userSettingsId`; without settings there the dialog
        //! starts in `initialTargetDirectory`.
        bool QueryUserForSliceFilename(const VQStd::string& suggestedName, const char* initialTargetDirectory, VQ::u32 userSettingsId,
            QWidget* activeWindow, VQStd::string& outSliceName, VQStd::string& outSliceFilePath);

        namespace Internal
        {
            //! The directory (with "/" added), the name with spaces made "_", and
            //! ".slice"; with numbering on, the first of "_001" to "_999" that does
            //! not exist yet, or the directory alone when all of them do.
            void GenerateSuggestedSlicePath(const VQStd::string& suggestedName, const VQStd::string& targetDirectory, VQStd::string& suggestedFullPath);

            //! Continue for a path inside an asset-safe folder, and when the folders
            //! cannot be asked for. Otherwise asks the user: Retry sets `inOutRetryPath`
            //! to the first safe folder with the chosen file name, anything else cancels.
            SliceSaveResult IsSlicePathValidForAssets(QWidget* activeWindow, const QString& slicePath, VQStd::string& inOutRetryPath);
        } // namespace Internal
    } // namespace SliceUtilities
} // namespace VqToolsFramework
