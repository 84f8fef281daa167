#pragma once
// The process-wide services of view bookmarks: saving, loading and removing
// the camera bookmarks of the open level (twelve numbered slots and the last
// known location), and replacing the file access behind them. Fetched through
// VQ::Interface; the view bookmark system component registers the one
// implementation while it is active. Main thread only.

#include <VqToolsFramework/Viewport/ViewBookmark.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>


namespace VqToolsFramework
{
    class ViewBookmarkInterface
    {
    public:
        VQ_RTTI(ViewBookmarkInterface, "{71E7E178-4107-4975-A6E6-1C4B005C981A}");
        virtual ~ViewBookmarkInterface() = default;

        //! Stores the bookmark in slot 0 to 11 and writes the file; false when either fails.
        virtual bool SaveBookmarkAtIndex(const ViewBookmark& bookmark, int index) = 0;
        virtual bool SaveLastKnownLocation(const ViewBookmark& bookmark) = 0;
        //! Empty when the slot is not in the file.
        virtual VQStd::optional<ViewBookmark> LoadBookmarkAtIndex(int index) = 0;
        //! Empty until a last known location was stored.
        virtual VQStd::optional<ViewBookmark> LoadLastKnownLocation() = 0;
        //! The later bookmarks move down one slot.
        virtual bool RemoveBookmarkAtIndex(int index) = 0;
    };

    class ViewBookmarkPersistInterface
    {
    public:
        VQ_RTTI(ViewBookmarkPersistInterface, "{16D3997B-DE3E-42FB-8F0B-39DF0ED8FA24}");
        virtual ~ViewBookmarkPersistInterface() = default;

        //! Writes the content of the named bookmark file through the writer; true when it was written.
        using StreamWriteFn =
            VQStd::function<bool(const VQ::IO::PathView&, VQStd::string_view, VQStd::function<bool(VQ::IO::GenericStream&, const VQStd::string&)>)>;
        //! The bytes of the named bookmark file; empty when it cannot be read.
        using StreamReadFn = VQStd::function<VQStd::vector<char>(const VQ::IO::PathView&)>;
        //! Whether a usable (non-empty) bookmark file of that name is there.
        using FileExistsFn = VQStd::function<bool(const VQ::IO::PathView&)>;

        virtual void OverrideStreamWriteFn(StreamWriteFn streamWriteFn) = 0;
        virtual void OverrideStreamReadFn(StreamReadFn streamReadFn) = 0;
        virtual void OverrideFileExistsFn(FileExistsFn fileExistsFn) = 0;
    };
} // namespace VqToolsFramework
