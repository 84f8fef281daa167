#pragma once
// The view bookmarks of the open level, kept per user outside the level: a
// settings file in the registry's JSON form under the project user path's
// "Registry/ViewBookmarks/", named in the level's LocalViewBookmarkComponent
// on its root container entity. The loader moves bookmarks between that file,
// the settings registry and its own copies:
// - every read merges the file under "/ZENO/ViewBookmarks" (kept for the life
//   of the process) and puts a working copy of the file's data at "/<file>";
// - every write dumps "/<file>" into the file and removes the working copy.
// Failures are reported through the trace under "LocalViewBookmarkLoader" and
// answered with false, null or an empty optional. Main thread only.

#include <VqToolsFramework/Viewport/ViewBookmarkInterface.h>

#include <VqFramework/Viewport/CameraState.h>

#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/std/string/fixed_string.h>

namespace VqToolsFramework
{
    class LocalViewBookmarkComponent;

    //! What one bookmark file holds.
    struct ViewBookmarks
    {
        VQStd::vector<ViewBookmark> m_localBookmarks; //!< index = slot
        VQStd::optional<ViewBookmark> m_lastKnownLocation;
        //! Slots, and whether the location, of which a coordinate is past the float range: they load nothing.
        VQStd::vector<int> m_slotsPastFloatRange;
        bool m_locationPastFloatRange = false;
    };

    //! Reads bookmarks back out of the registry: the floating-point values below
    //! "/ZENO/ViewBookmarks/<file>/LocalBookmarks/<slot>" and "/ZENO/ViewBookmarks/<file>/LastKnownLocation"
    //! fill the entries of the map that are already there; other values are ignored. A value past the float range
    //! marks its bookmark as one that loads nothing.
    class ViewBookmarkVisitor : public VQ::SettingsRegistryInterface::Visitor
    {
    public:
        VQ::SettingsRegistryInterface::VisitResponse Traverse(
            const VQ::SettingsRegistryInterface::VisitArgs& visitArgs, VQ::SettingsRegistryInterface::VisitAction action) override;
        using VQ::SettingsRegistryInterface::Visitor::Visit;
        void Visit(const VQ::SettingsRegistryInterface::VisitArgs& visitArgs, double value) override;
        //! A coordinate written without a fraction (5 for 5.0) is the same number.
        void Visit(const VQ::SettingsRegistryInterface::VisitArgs& visitArgs, VQ::s64 value) override;
        void Visit(const VQ::SettingsRegistryInterface::VisitArgs& visitArgs, VQ::u64 value) override;

        VQStd::fixed_string<1024> m_rootKey{ "/ZENO/ViewBookmarks" };
        VQStd::unordered_map<VQStd::string, ViewBookmarks> m_bookmarkMap;
    };

    class LocalViewBookmarkLoader
        : public ViewBookmarkInterface
        , public ViewBookmarkPersistInterface
    {
    public:
        VQ_RTTI(LocalViewBookmarkLoader, "{A64F2300-0958-4430-9EEA-1D457997E618}", ViewBookmarkInterface);

        LocalViewBookmarkLoader() = default;
        //! A loader still registered is unregistered, so that the interfaces never point at a loader that is gone.
        ~LocalViewBookmarkLoader() override;

        bool SaveBookmarkAtIndex(const ViewBookmark& bookmark, int index) override;
        bool SaveLastKnownLocation(const ViewBookmark& bookmark) override;
        VQStd::optional<ViewBookmark> LoadBookmarkAtIndex(int index) override;
        VQStd::optional<ViewBookmark> LoadLastKnownLocation() override;
        bool RemoveBookmarkAtIndex(int index) override;

        void OverrideStreamWriteFn(StreamWriteFn streamWriteFn) override;
        void OverrideStreamReadFn(StreamReadFn streamReadFn) override;
        void OverrideFileExistsFn(FileExistsFn fileExistsFn) override;

        //! Registers both interfaces, then installs the default file functions (files under the project user path);
        //! a loader already registered stays as it is.
        void RegisterViewBookmarkInterface();
        //! Unregisters both interfaces when they are this loader's.
        void UnregisterViewBookmarkInterface();

        //! The level's bookmark component, added to the root container entity and named (undoably) when missing, with
        //! its file created holding twelve zero bookmarks; null without a level or on failure.
        LocalViewBookmarkComponent* FindOrCreateLocalViewBookmarkComponent();
        //! Merges the file and makes the working copy; false when there is no registry, the merge fails (the
        //! loader's copies are then emptied) or the merged data cannot be visited.
        bool ReadViewBookmarksSettingsRegistryFromFile(const VQ::IO::PathView& fileName);
        //! Writes the working copy of the file and removes it from the registry; false (reported) when the file
        //! was not written.
        bool WriteViewBookmarksSettingsRegistryToFile(const VQ::IO::PathView& fileName);
        //! One stream write of the content; whether all of it was written.
        bool Write(VQ::IO::GenericStream& genericStream, VQStd::string_view content);

    private:
        //! The component and its file name; null (with the error the operation names) when either is missing.
        LocalViewBookmarkComponent* FindComponentFor(const char* operation);
        //! Reads the file before a change is written to it; false (reported) when the file does not read.
        bool ReadBeforeChanging(const VQ::IO::PathView& fileName);

        VQStd::vector<ViewBookmark> m_localBookmarks;
        VQStd::optional<ViewBookmark> m_lastKnownLocation;
        VQStd::vector<int> m_slotsPastFloatRange;
        bool m_locationPastFloatRange = false;
        StreamWriteFn m_streamWriteFn;
        StreamReadFn m_streamReadFn;
        FileExistsFn m_fileExistsFn;
    };

    //! "<stem of the level's root prefab file>_<system clock ticks since the epoch>.setreg"; empty without a level template.
    VQ::IO::Path GenerateBookmarkFileName();

    //! Each returns the stored bookmark, or an empty optional when nothing was stored.
    VQStd::optional<ViewBookmark> StoreViewBookmarkLastKnownLocationFromActiveCamera();
    VQStd::optional<ViewBookmark> StoreViewBookmarkLastKnownLocationFromCameraState(const VqFramework::CameraState& cameraState);
    VQStd::optional<ViewBookmark> StoreViewBookmarkFromActiveCameraAtIndex(int index);
    VQStd::optional<ViewBookmark> StoreViewBookmarkFromCameraStateAtIndex(int index, const VqFramework::CameraState& cameraState);
} // namespace VqToolsFramework
