/*
 * Translates between source paths, asset ids and product paths, and cleans up file names. Path
 * lookups normalise their input first and then ask the asset system, which reports the source's
 * info and the watch folder it lies in. ResolvePathReference turns a reference made inside one
 * source file into a path, and the MakeAssetId overload with two paths feeds that result to the
 * simpler one. Nothing is cached here, so each lookup asks the asset system or catalog again.
 */
#include <Lumora/RPI.Edit/Common/AssetUtils.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <string>

namespace VQ::RPI::AssetUtils
{
    namespace
    {
        using VqToolsFramework::AssetSystem::AssetSystemRequest;
        using VqToolsFramework::AssetSystem::AssetSystemRequestBus;

        //! The path with "/" separators, a leading file IO alias replaced, lexically normalised.
        VQ::IO::FixedMaxPath Normalized(const VQStd::string& path)
        {
            VQ::IO::FixedMaxPath fixedPath(VQStd::string_view(path), VQ::IO::PosixPathSeparator);
            if (VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance())
            {
                VQ::IO::FixedMaxPath replaced;
                // The replaced path is taken over only on success; otherwise the path goes on to
                // normalisation with its alias as written.
                if (fileIO->ReplaceAlias(replaced, fixedPath))
                {
                    fixedPath = replaced;
                }
            }
            return fixedPath.NormalizedCopy();
        }

        // Only a leading slash of either kind counts, so an empty path is treated as relative.
        bool IsAbsolute(VQStd::string_view path)
        {
            return !path.empty() && (path.front() == '/' || path.front() == '\\');
        }

        bool FindSource(const VQStd::string& path, VQ::Data::AssetInfo& info, VQStd::string& watchFolder)
        {
            // Starts as false so that a broadcast nobody answers reads as "not found".
            bool found = false;
            AssetSystemRequestBus::BroadcastResult(found, &AssetSystemRequest::GetSourceInfoBySourcePath, path.c_str(), info, watchFolder);
            return found;
        }

        //! The watch folder joined with the relative path when both allow it; the path otherwise.
        VQStd::string JoinWithWatchFolder(const VQStd::string& watchFolder, const VQStd::string& path)
        {
            VQStd::string full;
            // With watch folder "/proj/Assets" and path "mats/a.lua" the result is
            // "/proj/Assets/mats/a.lua". A path that already starts with a slash must not be
            // joined again, so it comes back unchanged.
            if (IsAbsolute(watchFolder) && !IsAbsolute(path) &&
                VQ::StringFunc::Path::ConstructFull(watchFolder.c_str(), path.c_str(), full, true))
            {
                return full;
            }
            return path;
        }
    } // namespace

    // Looks beside the originating file first, then takes the reference as it stands, so a
    // neighbouring file wins over one of the same relative path elsewhere. From
    // "mats/metal/base.txt", the reference "../common/a.lua" is first tried as
    // "mats/common/a.lua".
    VQStd::string ResolvePathReference(const VQStd::string& originatingSourceFilePath, const VQStd::string& referencedSourceFilePath)
    {
        const VQ::IO::FixedMaxPath originating = Normalized(originatingSourceFilePath);
        const VQ::IO::FixedMaxPath referenced = Normalized(referencedSourceFilePath);
        const VQStd::string referencedText(referenced.Native().c_str());
        // An empty or absolute reference does not depend on the originating file, so it is
        // returned without asking the asset system.
        if (referencedText.empty() || IsAbsolute(referencedText))
        {
            return referencedText;
        }

        VQ::Data::AssetInfo info;
        VQStd::string watchFolder;
        VQ::IO::FixedMaxPath besideOriginating(originating.ParentPath());
        besideOriginating /= referenced;
        const VQStd::string candidate(besideOriginating.NormalizedCopy().Native().c_str());
        if (FindSource(candidate, info, watchFolder))
        {
            return JoinWithWatchFolder(watchFolder, candidate);
        }
        if (FindSource(referencedText, info, watchFolder))
        {
            return JoinWithWatchFolder(watchFolder, referencedText);
        }
        // Neither place is a known source. The normalised reference is still returned, so a
        // non-empty result does not prove that the file exists.
        return referencedText;
    }

    // The guid comes from the source file found and the sub id straight from the caller. Success
    // means the source is known; it does not check that a product with that sub id exists.
    VQ::Outcome<VQ::Data::AssetId, void> MakeAssetId(const VQStd::string& sourcePath, uint32_t productSubId, TraceLevel reporting)
    {
        VQ::Data::AssetInfo info;
        VQStd::string watchFolder;
        if (FindSource(VQStd::string(Normalized(sourcePath).Native().c_str()), info, watchFolder))
        {
            return VQ::Outcome<VQ::Data::AssetId, void>::Success(VQ::Data::AssetId(info.m_assetId.m_guid, productSubId));
        }
        ReportIssue(reporting, VQStd::string::format("Could not find asset for source file [%s]", sourcePath.c_str()).c_str());
        return VQ::Outcome<VQ::Data::AssetId, void>::Failure();
    }

    VQ::Outcome<VQ::Data::AssetId, void> MakeAssetId(const VQStd::string& originatingSourcePath, const VQStd::string& referencedSourceFilePath,
        uint32_t productSubId, TraceLevel reporting)
    {
        // Failure messages from this overload therefore show the resolved path, not the reference
        // as it was written.
        return MakeAssetId(ResolvePathReference(originatingSourcePath, referencedSourceFilePath), productSubId, reporting);
    }

    namespace Internal
    {
        bool HasProductsAlias()
        {
            const VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
            // False both when there is no file IO instance and when the alias is not set.
            return fileIO && fileIO->GetAlias("@products@");
        }

        VQStd::string LoadFailureMessage(const char* assetTypeName, const char* sourcePathForDebug, const VQ::Data::Asset<VQ::Data::AssetData>& asset)
        {
            // The pointer is tested before its first character is read, so a null and an empty
            // path both print as "<unknown>".
            const char* source = sourcePathForDebug && sourcePathForDebug[0] ? sourcePathForDebug : "<unknown>";
            const char* cache = asset.GetHint().empty() ? "<unknown>" : asset.GetHint().c_str();
            return VQStd::string::format("Could not load %s [Source='%s' Cache='%s' AssetID=%s] ", assetTypeName, source, cache,
                asset.GetId().ToString().c_str());
        }
    } // namespace Internal

    VQStd::string GetProductPathByAssetId(const VQ::Data::AssetId& assetId)
    {
        // A null guid names no asset, so the answer is an empty path without a catalog request.
        if (assetId.m_guid.IsNull())
        {
            return {};
        }
        VQStd::string productPath;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(productPath, &VQ::Data::AssetCatalogRequests::GetAssetPathById, assetId);
        VQ::StringFunc::Path::Normalize(productPath);
        return productPath;
    }

    VQStd::string GetSourcePathByAssetId(const VQ::Data::AssetId& assetId)
    {
        if (assetId.m_guid.IsNull())
        {
            return {};
        }
        bool found = false;
        VQ::Data::AssetInfo assetInfo;
        VQStd::string watchFolder;
        VqToolsFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &VqToolsFramework::AssetSystem::AssetSystemRequest::GetSourceInfoBySourceUUID, assetId.m_guid, assetInfo, watchFolder);
        VQStd::string sourcePath;
        if (found)
        {
            // Runs only for a source that was found; otherwise sourcePath stays empty, which is
            // how callers recognise failure.
            VQ::StringFunc::Path::ConstructFull(watchFolder.c_str(), assetInfo.m_relativePath.c_str(), sourcePath, true);
        }
        return sourcePath;
    }

    namespace
    {
        bool IsFileNameCharacter(char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        }

        //! Every run of characters that `inRun` accepts, at least `shortest` long, replaced by `replacement`.
        template<class InRun>
        std::string ReplaceRuns(const std::string& text, InRun inRun, std::size_t shortest, const char* replacement)
        {
            std::string result;
            result.reserve(text.size());
            for (std::size_t start = 0; start < text.size();)
            {
                std::size_t end = start;
                while (end < text.size() && inRun(text[end]))
                {
                    ++end;
                }
                // No run starts here: the character is copied and start moves on by one. Without
                // that step the outer loop would never advance.
                if (end == start)
                {
                    result += text[start++];
                    continue;
                }
                if (end - start >= shortest)
                {
                    result += replacement;
                }
                else
                {
                    // Runs below the minimum are kept as they are: with a minimum of 2 the dot of
                    // "a.b" survives, while "a..b" becomes "a_b".
                    result.append(text, start, end - start);
                }
                start = end;
            }
            return result;
        }
    } // namespace

    // As a trace, "a b?..c." becomes "a_b_..c.", then "a_b__c.", then "a_b_c." and finally
    // "a_b_c". A name made of a single dot ends up empty, so callers must be ready for an empty
    // result.
    VQStd::string SanitizeFileName(VQStd::string filename)
    {
        // The four replacements of the expressions [^a-zA-Z0-9_\-.]+ -> _, \.\.+ -> _, __+ -> _ and \.+$ -> nothing, made
        // in one linear walk each: the standard library's expression engine recurses once per character of a run,
        // so a long name overflowed the stack.
        std::string text(filename.c_str(), filename.size());
        text = ReplaceRuns(text, [](char c) { return !IsFileNameCharacter(c); }, 1, "_");
        text = ReplaceRuns(text, [](char c) { return c == '.'; }, 2, "_");
        // Has to follow the two passes above, because the underscores they insert can land next to
        // each other or next to ones already in the name.
        text = ReplaceRuns(text, [](char c) { return c == '_'; }, 2, "_");
        // Longer runs of dots are underscores by now, so "name." loses its dot but "name.." has
        // become "name_".
        while (!text.empty() && text.back() == '.')
        {
            text.pop_back();
        }
        return VQStd::string(text.c_str(), text.size());
    }
} // namespace VQ::RPI::AssetUtils
