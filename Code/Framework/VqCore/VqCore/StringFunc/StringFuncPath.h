#pragma once
// Path functions over text: tests, validity, normal forms, building, splitting
// and editing of file-system paths, asset-database paths, root folders and
// relative folders, and the branch token of an application root. They parse
// nothing themselves: every one reads the text as a path with the slash as
// separator, so both slash and backslash separate parts, there are no drives,
// and results are written with '/'.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>


namespace VQ::StringFunc
{
    namespace Path
    {
        //! Never a drive here; with bAcceptRootDirectory a leading separator counts as one.
        bool HasDrive(const char* in, bool bAcceptRootDirectory = false);
        bool HasExtension(const char* in);
        //! Compares the extensions without their leading dots.
        bool IsExtension(const char* in, const char* pExtension, bool bCaseInsensitive = false);
        bool IsRelative(const char* in);
        //! The first failed rule's text goes to errors (cleared first) when it is given.
        bool IsValid(const char* in, bool bHasDrive = false, bool bHasExtension = false, VQStd::string* errors = nullptr);

        //! Lexical normal form with '/', keeping a trailing separator; true when the result is valid.
        bool Normalize(VQStd::string& inout);
        //! A trailing separator that would pass 1024 characters is refused with the capacity report.
        bool Normalize(IO::FixedMaxPathString& inout);

        //! The root must be absolute and the later parts relative.
        bool ConstructFull(const char* pRootPath, const char* pFileName, VQStd::string& out, bool bNormalize = false);
        bool ConstructFull(
            const char* pRootPath, const char* pFileName, const char* pFileExtension, VQStd::string& out, bool bNormalize = false);
        bool ConstructFull(const char* pRootPath, const char* pRelativePath, const char* pFileName, const char* pFileExtension,
            VQStd::string& out, bool bNormalize = false);

        bool Split(const char* in, VQStd::string* pDrive = nullptr, VQStd::string* pFolderPath = nullptr,
            VQStd::string* pFileName = nullptr, VQStd::string* pFileExtension = nullptr);

        //! An absolute second part replaces the first (with a warning). bJoinOverlappedPaths has no effect.
        bool Join(const char* pFirstPart, const char* pSecondPart, VQStd::string& out, bool bJoinOverlappedPaths = false,
            bool bNormalize = true);
        bool Join(const char* pFirstPart, const char* pSecondPart, IO::FixedMaxPathString& out, bool bJoinOverlappedPaths = false,
            bool bNormalize = true);

        bool StripDrive(VQStd::string& inout);
        void StripPath(VQStd::string& inout);
        void StripFullName(VQStd::string& inout);
        void StripExtension(VQStd::string& inout);
        //! Drops the first (or the last) part; false and unchanged when nothing would remain.
        bool StripComponent(VQStd::string& inout, bool bLastComponent = false);

        bool GetDrive(const char* in, VQStd::string& out);
        bool GetFullPath(const char* in, VQStd::string& out);
        bool GetFolderPath(const char* in, VQStd::string& out);
        bool GetFolder(const char* in, VQStd::string& out, bool bFirst = false);
        bool GetFullFileName(const char* in, VQStd::string& out);
        bool GetFileName(const char* in, VQStd::string& out);
        bool GetExtension(const char* in, VQStd::string& out, bool bIncludeDot = true);
        VQStd::optional<VQStd::string_view> GetParentDir(VQStd::string_view path);

        void ReplaceFullName(VQStd::string& inout, const char* pFileName = nullptr, const char* pFileExtension = nullptr);
        void ReplaceExtension(VQStd::string& inout, const char* pFileExtension);
        VQStd::string& AppendSeparator(VQStd::string& inout);

        //! The path itself when nothing exists there, else the first free name
        //! stem + suffix + n + extension (n = 1, 2, ...) in the same folder.
        IO::FixedMaxPath MakeUniqueFilenameWithSuffix(const IO::PathView& path, VQStd::string_view suffix);
    } // namespace Path

    namespace AssetDatabasePath
    {
        bool IsValid(const char* in);
        bool Normalize(VQStd::string& inout);
        //! The first output is never written; then root name, folder path, file name, extension.
        bool Split(const char* in, VQStd::string* pDstProjectRootOut = nullptr, VQStd::string* pDstDatabaseRootOut = nullptr,
            VQStd::string* pDstDatabasePathOut = nullptr, VQStd::string* pDstFileOut = nullptr,
            VQStd::string* pDstFileExtensionOut = nullptr);
        bool Join(const char* pFirstPart, const char* pSecondPart, VQStd::string& out, bool bJoinOverlappedPaths = false,
            bool bNormalize = true);
    } // namespace AssetDatabasePath

    namespace Root
    {
        //! Absolute and ending with '/'.
        bool IsValid(const char* in);
        bool Normalize(VQStd::string& inout);
    } // namespace Root

    namespace RelativePath
    {
        //! Empty, or relative and ending with '/'.
        bool IsValid(const char* in);
        bool Normalize(VQStd::string& inout);
    } // namespace RelativePath

    namespace AssetPath
    {
        //! "0x%08X" of the CRC-32 of the lower-cased root with separators as '_'
        //! and trailing separators dropped.
        void CalculateBranchToken(VQStd::string_view appRootPath, VQStd::string& token);
        void CalculateBranchToken(VQStd::string_view appRootPath, IO::FixedMaxPathString& token);
    } // namespace AssetPath
} // namespace VQ::StringFunc
