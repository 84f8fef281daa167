// Settings folders: which files of a "Registry" folder take part in a merge,
// read from the specialisation tags in their names, and the order in which
// they are merged.

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Settings/Internal/SettingsText.h>

#include <algorithm>
#include <locale>

namespace VQ
{
    using MergeSettingsResult = SettingsRegistryInterface::MergeSettingsResult;
    using MergeSettingsReturnCode = SettingsRegistryInterface::MergeSettingsReturnCode;
    using Specializations = SettingsRegistryInterface::Specializations;

    namespace
    {
        constexpr const char* Window = "Settings Registry";

        // Messages print string views with "%.*s", since a view need not end in a null character;
        // this supplies the length that the format takes before the pointer.
        constexpr auto Length = &SettingsInternal::TextLength;

        using SettingsInternal::FormatText;

        //! The last component of a name, split at '/' or '\'.
        VQStd::string_view LastComponent(VQStd::string_view name)
        {
            // Both separators count on every platform: "a/b\c.setreg" gives "c.setreg". A name
            // that ends in a separator gives an empty view.
            const std::size_t separator = name.find_last_of("/\\");
            return separator == VQStd::string_view::npos ? name : name.substr(separator + 1);
        }
    } // namespace

    // Specializations

    Specializations::Specializations(std::initializer_list<VQStd::string_view> specializations)
    {
        // The result of Append is not looked at, so a tag that is too long, or one past the
        // maximum, is reported and left out while the others are still added.
        for (VQStd::string_view specialization : specializations)
        {
            Append(specialization);
        }
    }

    Specializations& Specializations::operator=(std::initializer_list<VQStd::string_view> specializations)
    {
        for (VQStd::string_view specialization : specializations)
        {
            Append(specialization);
        }
        return *this;
    }

    // 64-bit FNV-1a over the lower-cased name, so "Debug" and "debug" are the same tag. File names
    // and active specializations are matched by this hash alone, so both sides have to go through
    // this function.
    u64 Specializations::Hash(VQStd::string_view name)
    {
        constexpr u64 OffsetBasis = 14695981039346656037ull;
        constexpr u64 Prime = 1099511628211ull;
        FixedValueString lowered;
        // A name too long for the buffer gets the start value, which is also the hash of the empty
        // string; all such names therefore hash alike.
        if (name.size() > lowered.max_size())
        {
            VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", name.size(), lowered.max_size());
            return OffsetBasis;
        }
        lowered.assign(name.data(), name.size());
        // Lower-casing follows the global C++ locale, so hashes can be relied on to match only if
        // that locale is the same when each is computed.
        const auto& facet = std::use_facet<std::ctype<char>>(std::locale());
        facet.tolower(lowered.data(), lowered.data() + lowered.size());
        u64 hash = OffsetBasis;
        for (char c : lowered)
        {
            // The byte is sign-extended before the XOR: 0x41 enters as 0x41, but 0xC3 as
            // 0xFFFFFFFFFFFFFFC3. For ASCII names this equals plain FNV-1a; for bytes from 0x80 up
            // it does not, so changing the casts would change the hashes of such names.
            hash ^= static_cast<u64>(static_cast<s64>(static_cast<signed char>(c)));
            hash *= Prime;
        }
        return hash;
    }

    // The position at which a tag is added becomes its priority, so the order of calls decides
    // which specialized files override which. A refused tag leaves the list as it was.
    bool Specializations::Append(VQStd::string_view specialization)
    {
        if (m_count >= MaxCount)
        {
            VQ_Error(Window, false, "Too many specialization for the Settings Registry. The maximum is %zu.", MaxCount);
            return false;
        }
        if (specialization.size() > MaxTagNameSize)
        {
            VQ_Error(Window, false, "Cannot append Specialization tag of \"%.*s.\" It is longer than the MaxTagNameSize of %zu",
                Length(specialization), specialization.data(), MaxTagNameSize);
            return false;
        }
        TagName& name = m_names[m_count];
        name.assign(specialization.data(), specialization.size());
        const auto& facet = std::use_facet<std::ctype<char>>(std::locale());
        facet.tolower(name.data(), name.data() + name.size());
        // Hash lower-cases its input itself, so passing the original spelling gives the same value
        // as passing the stored name.
        m_hashes[m_count] = Hash(specialization);
        ++m_count;
        return true;
    }

    bool Specializations::Contains(VQStd::string_view specialization) const
    {
        return Contains(Hash(specialization));
    }

    bool Specializations::Contains(u64 hash) const
    {
        return GetPriority(hash) != NotFound;
    }

    std::size_t Specializations::GetPriority(VQStd::string_view specialization) const
    {
        return GetPriority(Hash(specialization));
    }

    // Searches only the m_count slots in use, so what lies in the rest of the array cannot match.
    // If a tag was added twice, its first position counts.
    std::size_t Specializations::GetPriority(u64 hash) const
    {
        const auto end = m_hashes.begin() + m_count;
        const auto found = std::find(m_hashes.begin(), end, hash);
        return found == end ? NotFound : static_cast<std::size_t>(found - m_hashes.begin());
    }

    // An index past the end gives an empty view instead of reading an unused slot.
    VQStd::string_view Specializations::GetSpecialization(std::size_t index) const
    {
        return index < m_count ? VQStd::string_view(m_names[index]) : VQStd::string_view{};
    }

    // File names

    bool SettingsRegistryImpl::ExtractFileDescription(RegistryFile& output, VQStd::string_view filename, const Specializations& specializations)
    {
        // The output has to be a fresh RegistryFile, because tags are added behind those it
        // already counts. On a false return it may be partly filled, and MergeSettingsFolder drops
        // it.
        if (filename.empty())
        {
            VQ_Error(Window, false, "Settings file without name found");
            return false;
        }
        const VQStd::string_view component = LastComponent(filename);
        VQStd::string_view stem = component;
        VQStd::string_view extension;
        const std::size_t dot = component.rfind('.');
        // A leading dot does not start an extension: ".setreg" keeps its whole text as the stem
        // and is reported below as a file without extension. In "game.test.setreg" the last dot
        // splits off ".setreg" and leaves "game.test".
        if (dot != VQStd::string_view::npos && dot != 0 && component != "..")
        {
            stem = component.substr(0, dot);
            extension = component.substr(dot);
        }

        VQStd::string_view rest = stem;
        // Splits the stem at its dots. "game.debug.test" gives three hashes, where the first is
        // the file's name and the others are its tags; empty or blank parts, as in "game..test",
        // are skipped.
        while (!rest.empty())
        {
            const std::size_t end = rest.find('.');
            const VQStd::string_view part = rest.substr(0, end);
            rest = end == VQStd::string_view::npos ? VQStd::string_view{} : rest.substr(end + 1);
            if (part.find_first_not_of(' ') == VQStd::string_view::npos)
            {
                continue;
            }
            if (output.m_tagCount == RegistryFile::MaxTags)
            {
                // More distinct tags than can ever be active: the file can never apply.
                return false;
            }
            output.m_tags[output.m_tagCount++] = Specializations::Hash(part);
        }

        if (extension.empty())
        {
            VQ_Error(Window, false, "Settings file without extension found: \"%.*s\"", Length(filename), filename.data());
            return false;
        }
        // Compared with case, unlike the tags: "game.SETREG" is turned away. A foreign extension
        // is no error, so other files may lie in the folder without a report.
        if (extension == ".setregpatch")
        {
            output.m_isPatch = true;
        }
        else if (extension != ".setreg")
        {
            return false;
        }
        if (output.m_tagCount == 0)
        {
            // A stem of dots and blanks ("..setreg") names nothing: without a name the merge order has
            // nothing to place the file by.
            VQ_Error(Window, false, "Settings file without name found");
            return false;
        }

        if (output.m_tagCount > 1)
        {
            const auto begin = output.m_tags.begin();
            const auto end = begin + output.m_tagCount;
            // The name stays in front and only the tags behind it are sorted. This brings equal
            // tags next to each other for the duplicate test, and gives "game.a.b" and "game.b.a"
            // the same tag list, so IsLessThan recognises them as the same specialization.
            std::sort(begin + 1, end);
            if (std::adjacent_find(begin, end) != end)
            {
                VQ_Error(Window, false, "One or more tags are duplicated in registry file \"%.*s\"", Length(filename), filename.data());
                return false;
            }
            // Each tag has to be active for the file to take part: "game.debug.test.setreg" is
            // left out if only "debug" is active. That is the normal way of filtering, hence no
            // report.
            for (auto tag = begin + 1; tag != end; ++tag)
            {
                if (!specializations.Contains(*tag))
                {
                    return false;
                }
            }
        }

        if (filename.size() >= MaxKeyPathLength)
        {
            VQ_Error(Window, false, "Found relative path to settings file \"%.*s\" is too long.", Length(filename), filename.data());
            return false;
        }
        output.m_relativePath = IO::FixedMaxPath(filename, IO::PosixPathSeparator);
        return true;
    }

    // Merge order

    bool SettingsRegistryImpl::IsLessThan(MergeSettingsResult& result, const RegistryFile& lhs, const RegistryFile& rhs,
                                          const Specializations& specializations, VQStd::string_view folderPath)
    {
        // An element compared with itself would otherwise run through to the end and be reported
        // as a conflict.
        if (&lhs == &rhs)
        {
            return false;
        }
        VQ_Assert(lhs.m_tagCount > 0 && rhs.m_tagCount > 0, "Comparing a settings file without at least a name tag.");
        if (lhs.m_tagCount == 0 || rhs.m_tagCount == 0)
        {
            return lhs.m_tagCount < rhs.m_tagCount;
        }
        if (lhs.m_tags[0] != rhs.m_tags[0])
        {
            // Byte order, the shorter first when one is a prefix of the other.
            return lhs.m_relativePath.Native() < rhs.m_relativePath.Native();
        }
        // Fewer tags go first, so the general file is merged before the specialized one:
        // "game.setreg" is the base and "game.test.setreg" overrides it.
        if (lhs.m_tagCount != rhs.m_tagCount)
        {
            return lhs.m_tagCount < rhs.m_tagCount;
        }
        // With "debug" added before "test", their priorities are 0 and 1, so "game.debug.setreg"
        // is merged first and "game.test.setreg" overrides it. Files with several tags are
        // compared in hash order, not in the order of their names, and the first pair that differs
        // decides.
        for (std::size_t index = 1; index < lhs.m_tagCount; ++index)
        {
            const std::size_t left = specializations.GetPriority(lhs.m_tags[index]);
            const std::size_t right = specializations.GetPriority(rhs.m_tags[index]);
            if (left != right)
            {
                return left < right;
            }
        }
        // On equal tags the file from the common folder goes first, which lets the platform's file
        // override it.
        if (lhs.m_isPlatformFile != rhs.m_isPlatformFile)
        {
            return !lhs.m_isPlatformFile;
        }
        const VQStd::string_view left = lhs.m_relativePath.Native();
        const VQStd::string_view right = rhs.m_relativePath.Native();
        // Nothing is left to tell the two apart, so neither may silently win. The extension is not
        // part of the comparison: "game.setreg" and "game.setregpatch" in one folder end here too.
        // The new text is added behind earlier messages, so several conflicts can be reported
        // together.
        result = MergeSettingsResult(MergeSettingsReturnCode::Failure,
            result.GetMessages() +
                FormatText("Two registry files in \"%.*s\" point to the same specialization: \"%.*s\" and \"%.*s\"", Length(folderPath),
                    folderPath.data(), Length(left), left.data(), Length(right), right.data()));
        return false;
    }

    // Folders

    MergeSettingsResult SettingsRegistryImpl::MergeSettingsFolder(VQStd::string_view path, const Specializations& specializations,
                                                                  VQStd::string_view platform, VQStd::string_view anchorKey,
                                                                  VQStd::vector<char>* scratchBuffer)
    {
        VQ_UNUSED(scratchBuffer);
        if (path.empty())
        {
            return MergeSettingsResult(MergeSettingsReturnCode::Failure, "Path provided for MergeSettingsFolder is empty.");
        }
        // Holds back room for what is appended to the folder path, more of it when a platform
        // folder is involved. For the platform "Linux" 19 characters are reserved, so the longest
        // path accepted is MaxPathLength - 19.
        const std::size_t reserved = platform.empty() ? 3 : platform.size() + 14;
        if (path.size() + reserved >= IO::MaxPathLength + 1)
        {
            return MergeSettingsResult(MergeSettingsReturnCode::Failure,
                FormatText("Folder path for the Setting Registry is too long: %.*s\n", Length(path), path.data()));
        }

        struct Payload
        {
            bool m_isPlatformFile;
            IO::FixedMaxPath m_directory;
        };
        VQStd::vector<Payload> payloads;
        // The common folder is listed first, so its files are the first to use up the entry limit,
        // which both folders share. The merge order does not depend on the listing; it is worked
        // out by the sort below.
        payloads.push_back({false, IO::FixedMaxPath(path, IO::PosixPathSeparator)});
        if (!platform.empty())
        {
            IO::FixedMaxPath platformFolder(path, IO::PosixPathSeparator);
            platformFolder /= "Platform";
            platformFolder /= platform;
            payloads.push_back({true, platformFolder});
        }

        // The folder listing reads the local file system: no file IO instance exists to route it through.
        MergeSettingsResult accumulated;
        VQStd::vector<RegistryFile> files;
        files.reserve(MaxRegistryFolderEntries);
        for (const Payload& payload : payloads)
        {
            bool full = false;
            const VQStd::string filter = VQStd::string(payload.m_directory.Native()) + "/*";
            IO::SystemFile::FindFiles(filter.c_str(),
                [&](const char* name, bool isFile)
                {
                    if (!isFile || full)
                    {
                        return true;
                    }
                    // Only files that take part fill the limit, since rejected ones are removed
                    // again. Once it is reached, however, the next file of whatever kind triggers
                    // the failure, because this test comes before its name is looked at. The files
                    // gathered so far are still sorted and merged.
                    if (files.size() == MaxRegistryFolderEntries)
                    {
                        VQ_Error(Window, false, "Too many files in registry folder.");
                        {
                            ScopedLock lock = LockForWriting();
                            accumulated.Combine(MergeSettingsResult(MergeSettingsReturnCode::Failure,
                                FormatText("Too many files in registry folder \"%.*s\". The limit is %zu\n",
                                    Length(payload.m_directory.Native()), payload.m_directory.Native().data(), MaxRegistryFolderEntries)));
                        }
                        full = true;
                        return false;
                    }
                    // The entry is built in place so that each file starts without tags, and is
                    // taken out again if its name does not qualify.
                    files.emplace_back();
                    if (ExtractFileDescription(files.back(), name, specializations))
                    {
                        files.back().m_isPlatformFile = payload.m_isPlatformFile;
                    }
                    else
                    {
                        files.pop_back();
                    }
                    return true;
                });
        }
        // A folder without a file that applies gives a default-constructed result, not an explicit
        // Success or Failure.
        if (files.empty())
        {
            return MergeSettingsResult();
        }

        // Files of one name are compared with each other first: spellings of a name that differ in case
        // with another name between them byte-wise (A, B, a) have no consistent order, and the sort
        // may then never put the two side by side, merging both instead of failing the folder.
        MergeSettingsResult order(MergeSettingsReturnCode::Success);
        for (std::size_t left = 0; left < files.size(); ++left)
        {
            for (std::size_t right = left + 1; right < files.size(); ++right)
            {
                if (files[left].m_tagCount > 0 && files[right].m_tagCount > 0 && files[left].m_tags[0] == files[right].m_tags[0])
                {
                    // Called for its side effect alone: on a conflict it turns the order result
                    // into a failure. The comparison itself is of no use here.
                    IsLessThan(order, files[left], files[right], specializations, path);
                }
            }
        }
        // Returning before the first merge means that a conflict leaves the registry untouched,
        // rather than with half of the folder applied.
        if (!order)
        {
            return order;
        }

        // A plain insertion sort over indices: it stays in range even when the order is inconsistent.
        VQStd::vector<std::size_t> sorted;
        sorted.reserve(files.size());
        for (std::size_t index = 0; index < files.size(); ++index)
        {
            std::size_t position = sorted.size();
            // Moves the new index left past each file it has to precede. With "game.test.setreg"
            // at 0 and "game.setreg" at 1, the list goes from [0] to [1, 0], so the file without
            // tags is merged first.
            while (position > 0 && IsLessThan(order, files[index], files[sorted[position - 1]], specializations, path))
            {
                --position;
            }
            sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(position), index);
        }
        if (!order)
        {
            return order;
        }

        // Later files override earlier ones under the same anchor, which is how the sorted order
        // takes effect. A file that fails does not stop the loop; its result is combined with the
        // others.
        for (std::size_t index : sorted)
        {
            const RegistryFile& file = files[index];
            // The path is put together anew because the entry holds only the name from the
            // listing, and whether it came from the platform folder is known from its flag.
            IO::FixedMaxPath filePath(path, IO::PosixPathSeparator);
            if (file.m_isPlatformFile)
            {
                filePath /= "Platform";
                filePath /= platform;
            }
            filePath /= file.m_relativePath;
            const VQStd::string terminated(filePath.Native());
            // A ".setregpatch" file is applied as a JSON Patch, whose operations act on the values
            // already present, so it depends on the files sorted before it having been merged. A
            // ".setreg" file is overlaid as a merge patch.
            accumulated.Combine(MergeSettingsFileInternal(terminated.c_str(), file.m_isPatch ? Format::JsonPatch : Format::JsonMergePatch, anchorKey));
        }
        return accumulated;
    }
} // namespace VQ
