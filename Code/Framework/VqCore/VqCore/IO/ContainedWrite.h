#pragma once
// Writing a file whose name comes from outside the process (an archive entry,
// a catalog, bundle or bookmark name, an importer's output) into a folder the
// caller chose. The rule, stated once for every such write:
//
// - the name is relative and holds no ".." part (nor a NUL character);
// - no folder on its way below the chosen folder is a symbolic link: folders
//   are walked one by one without following links, so a planted link is
//   refused, never written through;
// - the file is written to a new file beside its final place and renamed over
//   it, so a link planted at the final name is replaced, and a reader never
//   sees a half-written file.
//
// The chosen folder itself is the caller's and is trusted, links included; it
// is created when it is missing.
// Every call says why it failed in `error` and returns false; nothing is left
// behind by a failed write.

#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

namespace VQ::IO
{
    //! Null when the name may be joined to a chosen folder, otherwise why not.
    const char* CheckContainedName(VQStd::string_view name);
    //! Null when the name is one entry of a folder (a file or folder name beside others: no separator, not "."
    //! nor ".."), otherwise why not. Removing or renaming such an entry never reaches through a link.
    const char* CheckPlainName(VQStd::string_view name);

    //! Writes the bytes as folder/name, creating the folders between when they are missing.
    bool WriteContainedFile(const char* folder, VQStd::string_view name, const void* bytes, u64 size, VQStd::string& error);

    //! Makes the folder folder/name and those between, the same way (an existing folder is kept).
    bool MakeContainedFolder(const char* folder, VQStd::string_view name, VQStd::string& error);

    //! Copies the regular file at `source` to folder/name the same way.
    bool CopyContainedFile(const char* folder, VQStd::string_view name, const char* source, VQStd::string& error);

    //! Moves the regular file at `source` (itself no link) to folder/name the same way: renamed into its place
    //! at once, so that a writer can prepare the file beforehand on the folder's file system and let it appear
    //! later; where folder/name lies on another file system the file is copied, then removed.
    bool MoveContainedFile(const char* folder, VQStd::string_view name, const char* source, VQStd::string& error);
} // namespace VQ::IO
