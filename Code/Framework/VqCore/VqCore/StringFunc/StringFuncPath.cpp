/*
 * Checks, splits, joins, normalizes and renames path text, with separate validity rules for
 * file-system, database, root and relative paths, and turns an application root into a checksum
 * token. Public functions wrap the caller's text in the path types with '/' as separator, and
 * shared helpers do the joining, splitting and normalizing before the result is written back as
 * text. Each Normalize rewrites its argument first and then returns the verdict of IsValid in its
 * own namespace, so a false result does not mean the text was left as it was. No state is kept
 * between calls; only the search for a unique file name looks beyond the text, at the files that
 * exist.
 */
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/StringFunc/AsciiCase.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <charconv>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace VQ::StringFunc
{
    namespace
    {
        // Backslash is not in this set because it is tested separately, which lets Path::IsValid
        // report a wrong separator with its own message.
        constexpr const char* s_invalidCharacters = "><|\"?*\r\n";

        bool IsEmpty(const char* in) { return !in || in[0] == '\0'; }
        // Null gives false here, so callers that must refuse null test for it themselves.
        bool StartsWithSeparator(const char* in) { return in && IO::Internal::IsSeparator(in[0]); }
        bool EndsWithSeparator(VQStd::string_view in) { return !in.empty() && IO::Internal::IsSeparator(in.back()); }
        // Needs a non-null pointer, since strpbrk reads it at once; callers rule out null first.
        bool HasInvalidCharacters(const char* in) { return strpbrk(in, s_invalidCharacters) != nullptr; }

        // The rules every kind of path shares: no null, no reserved characters, no backslash.
        bool PassesCommonRules(const char* in)
        {
            // The null test has to come first because both searches read the text. Empty text
            // passes, and each caller decides what empty means for its kind of path.
            return in && !HasInvalidCharacters(in) && strchr(in, '\\') == nullptr;
        }

        IO::PathView ViewOf(const char* in) { return IO::PathView(in, IO::PosixPathSeparator); }

        void Assign(VQStd::string& out, const IO::PathView& view) { out.assign(view.Native().data(), view.Native().size()); }

        // Leaves out alone for no text; otherwise tells whether the part is there.
        bool AssignPart(const char* in, VQStd::string& out, IO::PathView (IO::PathView::*part)() const)
        {
            // Returning here keeps the old text in out, while a part that is merely absent empties
            // out below. Both cases answer false.
            if (IsEmpty(in))
            {
                return false;
            }
            // The caller picks the part through a pointer to a PathView member, so the getters
            // built on this differ only in the member they name.
            Assign(out, (ViewOf(in).*part)());
            return !out.empty();
        }

        // Normal form with '/', then one '/' appended where the kind of path asks for it.
        VQStd::string NormalizeWithSeparator(VQStd::string&& text, bool appendWhenRelative, bool requireTrailingSeparator)
        {
            // This and the next value must be read before text is moved into path, after which its
            // content can no longer be relied on.
            const bool endedWithSeparator = EndsWithSeparator(text);
            const bool hadRelativePart = IO::PathView(text).HasRelativePath();
            IO::Path path(std::move(text), IO::PosixPathSeparator);
            IO::Path normal = path.NormalizedCopy();
            const bool hasRelativePart = normal.HasRelativePath();
            // With requireTrailingSeparator, what the text ended with does not matter: "/a" gains
            // a '/', while "/" has no relative part and is not doubled. Otherwise a '/' is added
            // only if the text ended with one, and appendWhenRelative chooses whether the relative
            // part is looked for after normalizing or before.
            const bool append = requireTrailingSeparator ? hasRelativePart
                                                         : (endedWithSeparator && (appendWhenRelative ? hasRelativePart : hadRelativePart));
            if (append)
            {
                normal.Native().push_back('/');
            }
            return std::move(normal).Native();
        }

        // An absolute second part replaces the first, as any absolute path appended does.
        template<class PathType>
        bool JoinAs(const char* pFirstPart, const char* pSecondPart, PathType& out, bool bNormalize)
        {
            // Only null is refused; empty parts go on to the join. out is untouched on this
            // return.
            if (!pFirstPart || !pSecondPart)
            {
                return false;
            }
            // Fires when the condition is false, that is for an absolute second part. The join
            // still goes ahead.
            VQ_Warning("StringFunc", !StartsWithSeparator(pSecondPart),
                "The second join parameter %s is an absolute path, this will replace the first part of the path resulting in an "
                "output of just the second part",
                pSecondPart);
            PathType joined(pFirstPart, IO::PosixPathSeparator);
            joined /= pSecondPart;
            // Normalizing comes after the join so that ".." in the second part can cancel folders
            // of the first: "/a/b" with "../c" gives "/a/c".
            out = bNormalize ? joined.NormalizedCopy() : std::move(joined);
            return true;
        }

        // PathType cannot be deduced from out, because string_type is a nested name. A caller with
        // a fixed-capacity string must name the path type, and the others get the growing
        // IO::Path.
        template<class PathType = IO::Path>
        bool JoinInto(const char* pFirstPart, const char* pSecondPart, typename PathType::string_type& out, bool bNormalize)
        {
            IO::Path joined;
            if (!JoinAs(pFirstPart, pSecondPart, joined, bNormalize))
            {
                return false;
            }
            if constexpr (!std::is_same_v<PathType, IO::Path>)
            {
                // The join is made in full and fitted afterwards: a capacity refusal
                // halfway would answer with the first part, or the second, alone.
                if (const PathType first(pFirstPart, IO::PosixPathSeparator); first.Native().size() != strlen(pFirstPart))
                {
                    // A first part that does not fit by itself is refused, even if normalizing
                    // would have made the joined text short enough.
                    return false;
                }
                const PathType fitted(VQStd::string_view(joined.Native()), IO::PosixPathSeparator);
                // A size that differs from the full join means the fixed path did not take all the
                // text. out is written only after both checks, so a refusal leaves it as it was.
                if (fitted.Native().size() != joined.Native().size())
                {
                    return false;
                }
                out = fitted.Native();
            }
            else
            {
                out = std::move(joined).Native();
            }
            return true;
        }

        // File name without extension, extension with its dot, and the folders of the
        // parent after the root: "/" for a file-system path, the root as written for a
        // database path.
        void SplitInto(const IO::PathView& path, VQStd::string* pRootName, VQStd::string* pFolderPath, bool rootAsWritten,
            VQStd::string* pFileName, VQStd::string* pFileExtension)
        {
            // Each output may be null when the caller does not want that part. The strings are
            // written while path is still being read, so none of them may own the text that path
            // looks at.
            if (pRootName)
            {
                Assign(*pRootName, path.RootName());
            }
            if (pFolderPath)
            {
                if (rootAsWritten)
                {
                    Assign(*pFolderPath, path.RootPath());
                }
                else
                {
                    // The root name is left out here, since it goes to pRootName. "/a/b/c.txt"
                    // gives "/" and then "a/b", while "a/b/c.txt" gives just "a/b".
                    pFolderPath->assign(path.HasRootDirectory() ? "/" : "");
                }
                // ParentPath drops the file name and RelativePath then drops the root, so the root
                // already written above is not repeated.
                const VQStd::string_view folders = path.ParentPath().RelativePath().Native();
                pFolderPath->append(folders.data(), folders.size());
            }
            if (pFileName)
            {
                Assign(*pFileName, path.Stem());
            }
            if (pFileExtension)
            {
                Assign(*pFileExtension, path.Extension());
            }
        }

        template<class TokenString>
        void FormatBranchToken(VQ::u32 checksum, TokenString& token)
        {
            // The token takes ten characters and a terminator, so 16 bytes are enough. A checksum
            // of 0 gives "0x00000000".
            char text[16];
            snprintf(text, sizeof(text), "0x%08X", checksum);
            token.assign(text);
        }

        VQ::u32 BranchChecksum(VQStd::string_view appRootPath)
        {
            // Trailing separators are dropped so that "/dev/game" and "/dev/game/" share one
            // checksum. Text made only of separators ends up empty and gives 0.
            while (!appRootPath.empty() && IO::Internal::IsSeparator(appRootPath.back()))
            {
                appRootPath.remove_suffix(1);
            }
            if (appRootPath.empty())
            {
                return 0;
            }
            if (appRootPath.size() > IO::MaxPathLength)
            {
                // The mapped text has fixed room; what does not fit is left out of the checksum.
                IO::Internal::ReportFixedStringCapacity(appRootPath.size(), IO::MaxPathLength);
                // Roots that differ only after the first MaxPathLength characters therefore get
                // the same checksum. The cut also keeps the loop below inside mapped.
                appRootPath = appRootPath.substr(0, IO::MaxPathLength);
            }
            char mapped[IO::MaxPathLength];
            for (std::size_t i = 0; i < appRootPath.size(); ++i)
            {
                const char c = appRootPath[i];
                // "/Dev/Game" becomes "_dev_game", so letter case does not change the checksum.
                // The cast to unsigned char is needed because tolower is undefined for negative
                // char values.
                mapped[i] = IO::Internal::IsSeparator(c) ? '_' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
            }
            // mapped has no terminator, so the length must be passed along with it.
            return VQ::Crc32(mapped, appRootPath.size(), true);
        }
    } // namespace

    namespace Path
    {
        // A root name is enough by itself; a path such as "/a", with only a root directory, counts
        // just when bAcceptRootDirectory is set.
        bool HasDrive(const char* in, bool bAcceptRootDirectory)
        {
            if (IsEmpty(in))
            {
                return false;
            }
            const IO::PathView path = ViewOf(in);
            if (path.HasRootName())
            {
                return true;
            }
            return bAcceptRootDirectory && path.HasRootDirectory();
        }

        bool HasExtension(const char* in)
        {
            return !IsEmpty(in) && ViewOf(in).HasExtension();
        }

        // The leading dot is optional in pExtension: for "a.txt" both "txt" and ".txt" match.
        bool IsExtension(const char* in, const char* pExtension, bool bCaseInsensitive)
        {
            // Refusing an empty pExtension also makes the later wanted.front() valid, as front()
            // needs at least one character.
            if (IsEmpty(in) || IsEmpty(pExtension))
            {
                return false;
            }
            VQStd::string_view extension = ViewOf(in).Extension().Native();
            VQStd::string_view wanted(pExtension);
            if (!extension.empty() && extension.front() == '.')
            {
                extension.remove_prefix(1);
            }
            if (wanted.front() == '.')
            {
                wanted.remove_prefix(1);
            }
            // Equal sizes are required before the loop, which uses one index for both texts.
            if (extension.size() != wanted.size())
            {
                return false;
            }
            for (std::size_t i = 0; i < extension.size(); ++i)
            {
                const char a = bCaseInsensitive ? Ascii::ToLower(extension[i]) : extension[i];
                const char b = bCaseInsensitive ? Ascii::ToLower(wanted[i]) : wanted[i];
                if (a != b)
                {
                    return false;
                }
            }
            return true;
        }

        // Decided from the first character alone. Null and empty text count as not relative.
        bool IsRelative(const char* in)
        {
            return !IsEmpty(in) && !IO::Internal::IsSeparator(in[0]);
        }

        // Stops at the first rule that is broken, so errors holds at most one message. A drive or
        // an extension is demanded only when the matching flag is set.
        bool IsValid(const char* in, bool bHasDrive, bool bHasExtension, VQStd::string* errors)
        {
            if (errors)
            {
                // Cleared up front so that a valid path leaves no message from an earlier call.
                errors->clear();
            }
            // Always returns false, so a check can report and leave in one statement. With a null
            // path, first is the whole message and last is ignored.
            auto fail = [errors](VQStd::string_view first, const char* path, VQStd::string_view last)
            {
                if (errors)
                {
                    errors->append(first);
                    if (path)
                    {
                        errors->append(path);
                        errors->append(last);
                    }
                }
                return false;
            };
            // Must stay ahead of the character searches, which cannot take null.
            if (IsEmpty(in))
            {
                return fail("The path is Empty.", nullptr, {});
            }
            if (HasInvalidCharacters(in))
            {
                return fail("The path has invalid characters.", nullptr, {});
            }
            if (strchr(in, '\\'))
            {
                return fail("The path has wrong separator.", nullptr, {});
            }
            const IO::PathView path = ViewOf(in);
            if (bHasDrive && !path.HasRootName())
            {
                return fail("The path should have a drive. The path [", in, "] is invalid.");
            }
            if (bHasExtension && !path.HasExtension())
            {
                return fail("The path should have the a file extension. The path [", in, "] is invalid.");
            }
            return true;
        }

        bool Normalize(VQStd::string& inout)
        {
            // A trailing '/' survives only if the text had one and a relative part remains after
            // normalizing: "a/./b/" becomes "a/b/", and "a/./b" becomes "a/b".
            inout = NormalizeWithSeparator(std::move(inout), true, false);
            return IsValid(inout.c_str());
        }

        // Follows the same trailing separator rule as the VQStd::string overload, spelled out here
        // because NormalizeWithSeparator works on a growing string.
        bool Normalize(IO::FixedMaxPathString& inout)
        {
            const bool endedWithSeparator = EndsWithSeparator(inout);
            IO::FixedMaxPath normal = IO::FixedMaxPath(inout, IO::PosixPathSeparator).NormalizedCopy();
            if (endedWithSeparator && normal.HasRelativePath())
            {
                // The fixed string refuses, and reports, a separator past its capacity.
                normal.Native().insert(normal.Native().size(), 1, '/');
            }
            inout = std::move(normal).Native();
            return IsValid(inout.c_str());
        }

        bool ConstructFull(const char* pRootPath, const char* pFileName, VQStd::string& out, bool bNormalize)
        {
            // A null extension means that the one in pFileName, if there is one, is kept.
            return ConstructFull(pRootPath, pFileName, nullptr, out, bNormalize);
        }

        bool ConstructFull(const char* pRootPath, const char* pFileName, const char* pFileExtension, VQStd::string& out, bool bNormalize)
        {
            // The file name must not start with a separator, because appending an absolute part
            // would replace the root. out is untouched when the arguments are refused here.
            if (IsEmpty(pRootPath) || !StartsWithSeparator(pRootPath) || !pFileName || StartsWithSeparator(pFileName))
            {
                return false;
            }
            IO::Path path(pRootPath, IO::PosixPathSeparator);
            path /= pFileName;
            if (pFileExtension)
            {
                // Applied after the file name is appended, so it acts on that name: "/a", "b.txt"
                // and ".bin" give "/a/b.bin".
                path.ReplaceExtension(pFileExtension);
            }
            if (bNormalize)
            {
                path = path.NormalizedCopy();
            }
            // out is written last, so the inputs may point into its old text. It holds the built
            // path even when the check below answers false.
            out = std::move(path).Native();
            return IsValid(out.c_str());
        }

        bool ConstructFull(const char* pRootPath, const char* pRelativePath, const char* pFileName, const char* pFileExtension,
            VQStd::string& out, bool bNormalize)
        {
            // Each part after the root must be non-null and not absolute, since either one would
            // otherwise discard what was joined before it. An empty relative part is accepted.
            if (IsEmpty(pRootPath) || !StartsWithSeparator(pRootPath) || !pRelativePath || StartsWithSeparator(pRelativePath) ||
                !pFileName || StartsWithSeparator(pFileName))
            {
                return false;
            }
            IO::Path path(pRootPath, IO::PosixPathSeparator);
            path /= pRelativePath;
            path /= pFileName;
            if (pFileExtension)
            {
                path.ReplaceExtension(pFileExtension);
            }
            if (bNormalize)
            {
                path = path.NormalizedCopy();
            }
            out = std::move(path).Native();
            return IsValid(out.c_str());
        }

        bool Split(const char* in, VQStd::string* pDrive, VQStd::string* pFolderPath, VQStd::string* pFileName,
            VQStd::string* pFileExtension)
        {
            if (IsEmpty(in))
            {
                return false;
            }
            // Passing false keeps the root name out of the folder text, so pDrive and pFolderPath
            // do not overlap.
            SplitInto(ViewOf(in), pDrive, pFolderPath, false, pFileName, pFileExtension);
            return true;
        }

        bool Join(const char* pFirstPart, const char* pSecondPart, VQStd::string& out, bool bJoinOverlappedPaths, bool bNormalize)
        {
            (void)bJoinOverlappedPaths;
            return JoinInto(pFirstPart, pSecondPart, out, bNormalize);
        }

        bool Join(const char* pFirstPart, const char* pSecondPart, IO::FixedMaxPathString& out, bool bJoinOverlappedPaths,
            bool bNormalize)
        {
            (void)bJoinOverlappedPaths;
            // Naming the fixed path type selects the capacity checks in JoinInto, so a result that
            // is too long gives false and not a shortened path.
            return JoinInto<IO::FixedMaxPath>(pFirstPart, pSecondPart, out, bNormalize);
        }

        bool StripDrive(VQStd::string& inout)
        {
            const IO::PathView rootName = IO::PathView(inout).RootName();
            if (rootName.empty())
            {
                return false;
            }
            // The root name is a prefix of the text, so erasing its length from the front is
            // enough. What follows, including a root directory, stays.
            inout.erase(0, rootName.Native().size());
            return true;
        }

        void StripPath(VQStd::string& inout)
        {
            // The file name is a view into inout itself, so it is copied to a new string before
            // inout is overwritten.
            inout = VQStd::string(IO::PathView(inout).Filename().Native());
        }

        void StripFullName(VQStd::string& inout)
        {
            // The parent path is a prefix of the text, so cutting to its length removes the file
            // name in place: "/a/b.txt" becomes "/a".
            inout.resize(IO::PathView(inout).ParentPath().Native().size());
        }

        void StripExtension(VQStd::string& inout)
        {
            ReplaceExtension(inout, nullptr);
        }

        // "a/b/c" becomes "a/b" when the last component is dropped and "b/c" when the first is. A
        // root directory is a component too, so dropping the first of "/a/b" leaves "a/b".
        bool StripComponent(VQStd::string& inout, bool bLastComponent)
        {
            // path looks at the text of inout, so inout must not change until the remaining parts
            // have been collected.
            const IO::PathView path(inout);
            auto first = path.begin();
            auto last = path.end();
            if (first == last)
            {
                return false;
            }
            if (bLastComponent)
            {
                --last;
            }
            else
            {
                ++first;
            }
            IO::Path remaining(IO::PosixPathSeparator);
            for (; first != last; ++first)
            {
                remaining /= *first;
            }
            // Removing the only component would leave nothing; this answers false and keeps inout
            // whole.
            if (remaining.empty())
            {
                return false;
            }
            inout = std::move(remaining).Native();
            return true;
        }

        bool GetDrive(const char* in, VQStd::string& out)
        {
            return AssignPart(in, out, &IO::PathView::RootName);
        }

        bool GetFullPath(const char* in, VQStd::string& out)
        {
            // The parent keeps its root, so "/a/b.txt" gives "/a".
            return AssignPart(in, out, &IO::PathView::ParentPath);
        }

        bool GetFolderPath(const char* in, VQStd::string& out)
        {
            return GetFullPath(in, out);
        }

        // For "/a/b/c.txt" the first folder is "a" and the last is "b".
        bool GetFolder(const char* in, VQStd::string& out, bool bFirst)
        {
            if (IsEmpty(in))
            {
                return false;
            }
            const IO::PathView path = ViewOf(in);
            if (bFirst)
            {
                // The root is removed first, otherwise "/a/b" would start with a separator and
                // give an empty first part. With no separator left, the search finds nothing and
                // substr takes the whole text.
                const VQStd::string_view relative = path.RelativePath().Native();
                // A backslash ends the first part as a slash does; the parser splits on both.
                const VQStd::string_view folder = relative.substr(0, relative.find_first_of("/\\"));
                out.assign(folder.data(), folder.size());
            }
            else
            {
                // The file name of the parent path is the folder that directly holds the last
                // part.
                Assign(out, path.ParentPath().Filename());
            }
            return !out.empty();
        }

        bool GetFullFileName(const char* in, VQStd::string& out)
        {
            return AssignPart(in, out, &IO::PathView::Filename);
        }

        bool GetFileName(const char* in, VQStd::string& out)
        {
            // Only the last extension is removed: "a.tar.gz" gives "a.tar".
            return AssignPart(in, out, &IO::PathView::Stem);
        }

        bool GetExtension(const char* in, VQStd::string& out, bool bIncludeDot)
        {
            if (IsEmpty(in))
            {
                return false;
            }
            VQStd::string_view extension = ViewOf(in).Extension().Native();
            // The empty test is needed because remove_prefix must not go past the end of a view.
            // Without an extension, out is emptied and the result is false.
            if (!bIncludeDot && !extension.empty())
            {
                extension.remove_prefix(1);
            }
            out.assign(extension.data(), extension.size());
            return !out.empty();
        }

        // No parent is reported as an empty optional, never as an empty view. The returned view
        // owns no text, so the caller must keep the text behind path alive while using it.
        VQStd::optional<VQStd::string_view> GetParentDir(VQStd::string_view path)
        {
            if (path.empty())
            {
                return {};
            }
            const VQStd::string_view parent = IO::PathView(path, IO::PosixPathSeparator).ParentPath().Native();
            if (parent.empty())
            {
                return {};
            }
            return parent;
        }

        void ReplaceFullName(VQStd::string& inout, const char* pFileName, const char* pFileExtension)
        {
            // The text moves into path and is changed there, so neither pFileName nor
            // pFileExtension may point into inout.
            IO::Path path(std::move(inout), IO::PosixPathSeparator);
            // The old name goes first so that pFileName lands in the same folder. With a null
            // pFileName just the folder part is left.
            path.RemoveFilename();
            if (pFileName)
            {
                path /= pFileName;
            }
            if (pFileExtension)
            {
                path.ReplaceExtension(pFileExtension);
            }
            inout = std::move(path).Native();
        }

        void ReplaceExtension(VQStd::string& inout, const char* pFileExtension)
        {
            IO::Path path(std::move(inout), IO::PosixPathSeparator);
            // Null is handed on and does not mean "keep the extension" as it does in
            // ReplaceFullName; StripExtension relies on this.
            path.ReplaceExtension(pFileExtension);
            inout = std::move(path).Native();
        }

        VQStd::string& AppendSeparator(VQStd::string& inout)
        {
            // Empty text skips both tests, which also guards back(), and becomes "/".
            if (!inout.empty() && inout.back() == '/')
            {
                return inout;
            }
            if (!inout.empty() && inout.back() == '\\')
            {
                // A trailing backslash is turned into '/' and not followed by one; backslashes
                // earlier in the text stay.
                inout.back() = '/';
                return inout;
            }
            inout.push_back('/');
            return inout;
        }

        // Returns path itself if nothing has that name; otherwise numbers are tried from 1 up.
        // With the suffix "_" a taken "/a/b.txt" leads to "/a/b_1.txt", then "/a/b_2.txt". Nothing
        // is created, so the name is free only at the moment of the check, and another process may
        // still take it.
        IO::FixedMaxPath MakeUniqueFilenameWithSuffix(const IO::PathView& path, VQStd::string_view suffix)
        {
            // Without an installed file IO the file system itself is asked, so a
            // name that is taken is never handed out as free.
            auto exists = [](const IO::FixedMaxPath& candidate) {
                IO::FileIOBase* fileIO = IO::FileIOBase::GetInstance();
                return fileIO ? fileIO->Exists(candidate.c_str()) : IO::SystemFile::Exists(candidate.c_str());
            };
            IO::FixedMaxPath unique(path);
            if (!exists(unique))
            {
                return unique;
            }
            const VQStd::string_view stem = path.Stem().Native();
            const VQStd::string_view extension = path.Extension().Native();
            // Each candidate is formed in full before it is taken: a numbered name that
            // no longer fits would otherwise be refused and leave the folder itself,
            // and the next candidate would land in the folder above.
            IO::Path candidate(path);
            for (int n = 1;; ++n)
            {
                char number[16];
                // An int from 1 up has at most ten digits here, so the buffer is large enough and
                // the error code needs no test. to_chars writes no terminator, which is why the
                // digits are appended as a range.
                const auto written = std::to_chars(number, number + sizeof(number), n);
                // Each name starts again from the original stem, so numbers do not pile up as in
                // "b_1_2".
                VQStd::string name(stem);
                name.append(suffix).append(number, written.ptr).append(extension);
                candidate.ReplaceFilename(IO::PathView(VQStd::string_view(name)));
                // Later numbers are never shorter, so once a name is too long the search ends. The
                // caller has to treat an empty path as failure.
                if (candidate.Native().size() > IO::MaxPathLength)
                {
                    return {};
                }
                unique = IO::FixedMaxPath(candidate);
                if (!exists(unique))
                {
                    return unique;
                }
            }
        }
    } // namespace Path

    namespace AssetDatabasePath
    {
        bool IsValid(const char* in)
        {
            if (!PassesCommonRules(in) || in[0] == '\0')
            {
                return false;
            }
            // The last character can be read because empty text was refused above. A database path
            // names an entry, so "a/b" passes and "a/b/" does not.
            return in[strlen(in) - 1] != '/';
        }

        bool Normalize(VQStd::string& inout)
        {
            // A trailing '/' on a relative part is kept, not trimmed: "a/b/" stays "a/b/" and the
            // check below then answers false.
            inout = NormalizeWithSeparator(std::move(inout), false, false);
            return IsValid(inout.c_str());
        }

        bool Split(const char* in, VQStd::string* pDstProjectRootOut, VQStd::string* pDstDatabaseRootOut,
            VQStd::string* pDstDatabasePathOut, VQStd::string* pDstFileOut, VQStd::string* pDstFileExtensionOut)
        {
            (void)pDstProjectRootOut;
            if (IsEmpty(in))
            {
                return false;
            }
            // Passing true puts the root as written in front of the folders, so a root name
            // appears in both the database root and the database path.
            SplitInto(ViewOf(in), pDstDatabaseRootOut, pDstDatabasePathOut, true, pDstFileOut, pDstFileExtensionOut);
            return true;
        }

        bool Join(const char* pFirstPart, const char* pSecondPart, VQStd::string& out, bool bJoinOverlappedPaths, bool bNormalize)
        {
            (void)bJoinOverlappedPaths;
            return JoinInto(pFirstPart, pSecondPart, out, bNormalize);
        }
    } // namespace AssetDatabasePath

    namespace Root
    {
        bool IsValid(const char* in)
        {
            if (!PassesCommonRules(in) || in[0] == '\0')
            {
                return false;
            }
            // Both ends matter: "/a/" passes, "/a" lacks the closing '/', and "a/" has no root.
            return ViewOf(in).HasRootPath() && in[strlen(in) - 1] == '/';
        }

        bool Normalize(VQStd::string& inout)
        {
            // The closing '/' is added where a relative part exists, so "/a" becomes "/a/" and is
            // valid. "a" becomes "a/" but still fails for want of a root.
            inout = NormalizeWithSeparator(std::move(inout), true, true);
            return IsValid(inout.c_str());
        }
    } // namespace Root

    namespace RelativePath
    {
        bool IsValid(const char* in)
        {
            if (!PassesCommonRules(in))
            {
                return false;
            }
            // Empty text is a valid relative path, unlike in the other kinds. It must be handled
            // before the last character is read below.
            if (in[0] == '\0')
            {
                return true;
            }
            if (ViewOf(in).HasRootName() || in[0] == '/')
            {
                return false;
            }
            return in[strlen(in) - 1] == '/';
        }

        bool Normalize(VQStd::string& inout)
        {
            // "a/b" becomes "a/b/" and passes. An absolute path keeps its root through this step
            // and is then refused by the check.
            inout = NormalizeWithSeparator(std::move(inout), true, true);
            return IsValid(inout.c_str());
        }
    } // namespace RelativePath

    namespace AssetPath
    {
        void CalculateBranchToken(VQStd::string_view appRootPath, VQStd::string& token)
        {
            // The checksum is complete before token is written, so appRootPath may even be a view
            // of the token's old text.
            FormatBranchToken(BranchChecksum(appRootPath), token);
        }

        void CalculateBranchToken(VQStd::string_view appRootPath, IO::FixedMaxPathString& token)
        {
            // Shares both helpers with the other overload, so the same root gives the same token
            // text in either string type.
            FormatBranchToken(BranchChecksum(appRootPath), token);
        }
    } // namespace AssetPath
} // namespace VQ::StringFunc
