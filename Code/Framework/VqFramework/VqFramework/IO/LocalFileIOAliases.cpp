// Alias table, path resolution and the reverse conversion to aliased paths.
#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/StringFunc/AsciiCase.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/Utils/AbsolutePath.h>
#include <VqCore/Utils/EnginePaths.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace VQ::IO
{
    namespace
    {
        constexpr const char* ProductsAlias = "@products@";
        constexpr std::size_t ProductsAliasLength = 10;
        //! Room for "@products@/" in front of a path of MaxPathLength characters.
        constexpr std::size_t PrefixedPathLength = MaxPathLength + ProductsAliasLength + 1;
        constexpr std::size_t MaxDeprecatedAliasSteps = 8;

        bool IsSeparator(char character)
        {
            return character == '/' || character == '\\';
        }

        //! Backslashes become slashes and runs of separators collapse to one, in place.
        void NormalizeSeparators(char* buffer, u64 bufferSize)
        {
            u64 write = 0;
            for (u64 read = 0; read < bufferSize && buffer[read] != '\0'; ++read)
            {
                const char character = buffer[read] == '\\' ? '/' : buffer[read];
                if (character == '/' && write > 0 && buffer[write - 1] == '/')
                {
                    continue;
                }
                buffer[write++] = character;
            }
            if (write < bufferSize)
            {
                buffer[write] = '\0';
            }
        }

        //! The folder spelt as the normalised paths it is compared with: null for none.
        const char* NormalizedFolder(const char* folder, char* buffer, u64 bufferSize)
        {
            if (!folder)
            {
                return nullptr;
            }
            const std::size_t length = std::strlen(folder);
            if (length >= bufferSize)
            {
                return folder;
            }
            std::memcpy(buffer, folder, length + 1);
            NormalizeSeparators(buffer, bufferSize);
            return buffer;
        }

        //! Where the folder's last part ends in the path when each part of the folder, split at either separator,
        //! equals the path's part in its place byte for byte; npos when one does not.
        std::size_t EndOfLeadingParts(VQStd::string_view path, VQStd::string_view folder)
        {
            const bool pathRooted = !path.empty() && IsSeparator(path.front());
            const bool folderRooted = !folder.empty() && IsSeparator(folder.front());
            if (pathRooted != folderRooted)
            {
                return VQStd::string_view::npos;
            }
            std::size_t inPath = 0;
            std::size_t inFolder = 0;
            std::size_t end = 0;
            for (;;)
            {
                while (inFolder < folder.size() && IsSeparator(folder[inFolder]))
                {
                    ++inFolder;
                }
                if (inFolder == folder.size())
                {
                    return end;
                }
                while (inPath < path.size() && IsSeparator(path[inPath]))
                {
                    ++inPath;
                }
                std::size_t folderPartEnd = inFolder;
                while (folderPartEnd < folder.size() && !IsSeparator(folder[folderPartEnd]))
                {
                    ++folderPartEnd;
                }
                std::size_t pathPartEnd = inPath;
                while (pathPartEnd < path.size() && !IsSeparator(path[pathPartEnd]))
                {
                    ++pathPartEnd;
                }
                if (folder.substr(inFolder, folderPartEnd - inFolder) != path.substr(inPath, pathPartEnd - inPath))
                {
                    return VQStd::string_view::npos;
                }
                inFolder = folderPartEnd;
                inPath = pathPartEnd;
                end = pathPartEnd;
            }
        }

        //! Parts of base equal the leading parts of path, byte for byte. Paths without "." or ".." are compared as
        //! they are, whatever their number of parts; the lexical form the others need holds at most 64.
        bool PathLiesInside(VQStd::string_view path, VQStd::string_view folder)
        {
            if (HasNoDotParts(path) && HasNoDotParts(folder))
            {
                return EndOfLeadingParts(path, folder) != VQStd::string_view::npos;
            }
            const LexicalParts pathParts(path);
            const LexicalParts folderParts(folder);
            if (!pathParts.IsValid() || !folderParts.IsValid() || pathParts.IsRooted() != folderParts.IsRooted() ||
                folderParts.Count() > pathParts.Count())
            {
                return false;
            }
            for (std::size_t index = 0; index < folderParts.Count(); ++index)
            {
                if (folderParts.Part(index) != pathParts.Part(index))
                {
                    return false;
                }
            }
            return true;
        }

        //! Where the input's remainder after the folder begins. The folder was found in the input part by part,
        //! both normalised, so the input may spell it with doubled separators or "." and ".." parts: its remainder
        //! follows the input's own last part that matched, which the folder's length does not find.
        std::size_t RestOffset(VQStd::string_view input, VQStd::string_view folder)
        {
            const std::size_t keep = (!folder.empty() && IsSeparator(folder.back())) ? 1 : 0;
            const std::size_t byLength = std::min(input.size(), folder.size() - keep);
            if (HasNoDotParts(input) && HasNoDotParts(folder))
            {
                const std::size_t end = EndOfLeadingParts(input, folder);
                return end == VQStd::string_view::npos ? byLength : end;
            }
            // The folder's last lexical part, found among the input's: the remainder follows it in the input.
            const LexicalParts inputParts(input);
            const LexicalParts folderParts(folder);
            if (!inputParts.IsValid() || !folderParts.IsValid() || folderParts.Count() == 0 || folderParts.Count() > inputParts.Count())
            {
                return byLength;
            }
            const VQStd::string_view last = inputParts.Part(folderParts.Count() - 1);
            return static_cast<std::size_t>(last.data() - input.data()) + last.size();
        }

        //! "@gemroot:<name>@/rest" of an installed layout: the engine's Gems folder joined with rest.
        VQStd::optional<FixedMaxPath> ResolveGemRoot(VQStd::string_view path)
        {
            if (path.empty() || path.front() != '@')
            {
                return std::nullopt;
            }
            const std::size_t lastAt = path.rfind('@');
            char token[11] = {};
            const std::size_t tokenLength = std::min<std::size_t>(lastAt > 0 ? lastAt - 1 : 0, 10);
            for (std::size_t index = 0; index < tokenLength; ++index)
            {
                token[index] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[index + 1])));
            }
            if (tokenLength < 7 || std::strncmp(token, "gemroot", 7) != 0)
            {
                return std::nullopt;
            }
            SettingsRegistryInterface* registry = Interface<SettingsRegistryInterface>::Get();
            if (!registry || !SettingsRegistryMergeUtils::IsDistributionLayout(*registry))
            {
                return std::nullopt;
            }
            VQStd::string_view rest = path.substr(lastAt + 1);
            if (!rest.empty() && IsSeparator(rest.front()))
            {
                rest.remove_prefix(1);
            }
            FixedMaxPath resolved = SettingsRegistryMergeUtils::FindEngineRoot(*registry) / "Gems";
            resolved /= rest;
            std::replace(resolved.Native().begin(), resolved.Native().end(), '\\', '/');
            return resolved;
        }

        //! The text begins with the folder, ignoring case, and the folder ends there as a whole part: a folder
        //! beside it whose name only begins the same way is another folder.
        bool BeginsWithFolder(const char* text, const char* folder)
        {
            const std::size_t length = std::strlen(folder);
            return StringFunc::Ascii::EqualFolded(VQStd::string_view(text, strnlen(text, length)), VQStd::string_view(folder, length)) &&
                (length == 0 || IsSeparator(folder[length - 1]) || text[length] == '\0' || IsSeparator(text[length]));
        }

        //! Copies a terminated text into the fixed path's storage and sets its length.
        void StoreIn(FixedMaxPath& out, VQStd::string_view text)
        {
            out.Native().assign(text.data(), text.size());
        }
    } // namespace

    bool HasNoDotParts(VQStd::string_view path)
    {
        std::size_t start = 0;
        while (start <= path.size())
        {
            std::size_t end = start;
            while (end < path.size() && !IsSeparator(path[end]))
            {
                ++end;
            }
            const VQStd::string_view part = path.substr(start, end - start);
            if (part == "." || part == "..")
            {
                return false;
            }
            start = end + 1;
        }
        return true;
    }

    LexicalParts::LexicalParts(VQStd::string_view path)
        : m_path(path)
    {
        constexpr std::size_t capacity = sizeof(m_parts) / sizeof(m_parts[0]);
        if (path.size() > UINT16_MAX)
        {
            m_valid = false;
            return;
        }
        m_rooted = !path.empty() && IsSeparator(path.front());
        std::size_t start = 0;
        while (start < path.size())
        {
            std::size_t end = start;
            while (end < path.size() && !IsSeparator(path[end]))
            {
                ++end;
            }
            const VQStd::string_view part = path.substr(start, end - start);
            const bool parent = part == "..";
            if (parent && m_count > 0 && Part(m_count - 1) != "..")
            {
                --m_count;
            }
            else if ((parent && !m_rooted) || (!parent && !part.empty() && part != "."))
            {
                // A relative path keeps the ".." parts that lead out of it.
                if (m_count == capacity)
                {
                    m_valid = false;
                    return;
                }
                m_parts[m_count++] = { static_cast<u16>(start), static_cast<u16>(part.size()) };
            }
            start = end + 1;
        }
    }

    FixedMaxPath LexicalParts::Joined() const
    {
        FixedMaxPath joined;
        if (!m_valid)
        {
            return joined;
        }
        std::size_t length = m_rooted ? 1 : 0;
        for (std::size_t index = 0; index < m_count; ++index)
        {
            length += Part(index).size() + (index > 0 ? 1 : 0);
        }
        if (length > MaxPathLength)
        {
            return joined;
        }
        auto& text = joined.Native();
        if (m_rooted)
        {
            text.push_back('/');
        }
        for (std::size_t index = 0; index < m_count; ++index)
        {
            if (index > 0)
            {
                text.push_back('/');
            }
            text.append(Part(index).data(), Part(index).size());
        }
        return joined;
    }

    void LocalFileIO::SetAlias(const char* alias, const char* path)
    {
        if (!alias || !path)
        {
            return;
        }
        char absolutePath[MaxPathLength];
        if (!Utils::ConvertToAbsolutePath(path, absolutePath, MaxPathLength))
        {
            // A relative path too long to make absolute is refused rather than cut.
            VQ_Error("FileIO", false, "Unable to set alias %s: the path %s cannot be made absolute", alias, path);
            return;
        }
        m_aliases[alias] = absolutePath;
    }

    void LocalFileIO::ClearAlias(const char* alias)
    {
        if (alias)
        {
            m_aliases.erase(alias);
        }
    }

    void LocalFileIO::SetDeprecatedAlias(VQStd::string_view oldAlias, VQStd::string_view newAlias)
    {
        m_deprecatedAliases[VQStd::string(oldAlias)] = VQStd::string(newAlias);
    }

    const char* LocalFileIO::GetAlias(const char* alias) const
    {
        if (!alias)
        {
            return nullptr;
        }
        if (auto found = m_aliases.find(alias); found != m_aliases.end())
        {
            return found->second.c_str();
        }
        auto deprecated = m_deprecatedAliases.find(alias);
        if (deprecated == m_deprecatedAliases.end())
        {
            return nullptr;
        }
        VQ_Error("FileIO", false, "Alias \"%s\" is deprecated. Please use alias \"%s\" instead", alias, deprecated->second.c_str());

        VQStd::fixed_vector<VQStd::string_view, MaxDeprecatedAliasSteps> visited;
        const VQStd::string* current = &deprecated->second;
        while (!current->empty() && current->front() == '@')
        {
            const VQStd::string_view value(*current);
            if (std::find(visited.begin(), visited.end(), value) != visited.end())
            {
                VQ_Error("FileIO", false, "Cycle found with for alias %.*s when trying to resolve deprecated alias %s",
                    static_cast<int>(value.size()), value.data(), alias);
                return nullptr;
            }
            if (visited.size() == MaxDeprecatedAliasSteps)
            {
                VQ_Error("FileIO", false, "Unable to resolve path to deprecated alias %s within %zu steps", alias, MaxDeprecatedAliasSteps);
                return nullptr;
            }
            visited.push_back(value);
            if (auto next = m_aliases.find(*current); next != m_aliases.end())
            {
                current = &next->second;
            }
            else if (auto nextDeprecated = m_deprecatedAliases.find(*current); nextDeprecated != m_deprecatedAliases.end())
            {
                current = &nextDeprecated->second;
            }
            else
            {
                return nullptr;
            }
        }
        return current->c_str();
    }

    void LocalFileIO::CheckInvalidWrite(const char* path) const
    {
        const char* products = GetAlias(ProductsAlias);
        if (!path || !products)
        {
            return;
        }
        const Utils::SettingsText devWriteStorage = Utils::GetDevWriteStoragePath();
        if (!devWriteStorage.empty() && PathLiesInside(path, devWriteStorage))
        {
            return;
        }
        VQ_Error("FileIO", !PathLiesInside(path, products),
            "You may not alter data inside the asset cache.  Please check the call stack and consider writing into the source asset "
            "folder instead.\nAttempted write location: %s",
            path);
    }

    bool LocalFileIO::LowerIfBeginsWith(char* inOutBuffer, u64 bufferLen, const char* prefix)
    {
        if (!prefix || !inOutBuffer)
        {
            return false;
        }
        const std::size_t prefixLength = std::strlen(prefix);
        if (!BeginsWithFolder(inOutBuffer, prefix))
        {
            return false;
        }
        for (u64 index = prefixLength; index < bufferLen && inOutBuffer[index] != '\0'; ++index)
        {
            inOutBuffer[index] = VQ::StringFunc::Ascii::ToLower(inOutBuffer[index]);
        }
        return true;
    }

    VQStd::string LocalFileIO::RemoveTrailingSlash(const VQStd::string& path)
    {
        if (!path.empty() && IsSeparator(path.back()))
        {
            return VQStd::string(path.data(), path.size() - 1);
        }
        return path;
    }

    VQStd::string LocalFileIO::CheckForTrailingSlash(const VQStd::string& path)
    {
        if (path.empty() || path.back() == '/')
        {
            return path;
        }
        VQStd::string result = path;
        if (result.back() == '\\')
        {
            result.back() = '/';
        }
        else
        {
            result.push_back('/');
        }
        return result;
    }

    bool LocalFileIO::ResolvePath(const char* path, char* resolvedPath, u64 resolvedPathSize) const
    {
        if (!resolvedPath || resolvedPathSize == 0)
        {
            return false;
        }
        resolvedPath[0] = '\0';
        if (!path)
        {
            return false;
        }

        const PathView pathView(path);
        if (pathView.HasRootPath())
        {
            const PathView relative = pathView.RelativePath();
            if (relative.empty() || relative.Native().front() != '@')
            {
                const std::size_t length = std::strlen(path);
                if (length + 1 > resolvedPathSize)
                {
                    return false;
                }
                std::memcpy(resolvedPath, path, length + 1);
                // Whether the path lies in the cache is asked of the form it resolves to: /p//Cache/pc is the cache.
                NormalizeSeparators(resolvedPath, resolvedPathSize);
                char products[MaxPathLength];
                LowerIfBeginsWith(resolvedPath, resolvedPathSize, NormalizedFolder(GetAlias(ProductsAlias), products, sizeof(products)));
                return true;
            }
            path = relative.Native().data();
        }

        char prefixedPath[PrefixedPathLength + 1] = {};
        const char* aliasedPath = path;
        if (path[0] != '@')
        {
            const std::size_t length = std::strlen(path);
            if (GetAlias(ProductsAlias) != nullptr)
            {
                if (length + ProductsAliasLength + 1 < PrefixedPathLength + 1)
                {
                    std::memcpy(prefixedPath, ProductsAlias, ProductsAliasLength);
                    prefixedPath[ProductsAliasLength] = '/';
                    std::memcpy(prefixedPath + ProductsAliasLength + 1, path, length + 1);
                }
                else
                {
                    VQ_Error("FileIO", false,
                        "Prepending the %.*s alias to the input path results in a path longer than the VQ::IO::MaxPathLength + the "
                        "alias size of %zu. The size of the potential failed path is %zu",
                        static_cast<int>(ProductsAliasLength), ProductsAlias, PrefixedPathLength, length + ProductsAliasLength + 1);
                    // Refused, not resolved as the empty path.
                    return false;
                }
            }
            else if (!Utils::ConvertToAbsolutePath(path, prefixedPath, sizeof(prefixedPath)))
            {
                return false;
            }
            aliasedPath = prefixedPath;
        }

        if (!ResolveAliases(aliasedPath, resolvedPath, resolvedPathSize))
        {
            return false;
        }
        NormalizeSeparators(resolvedPath, resolvedPathSize);
        return true;
    }

    bool LocalFileIO::ResolvePath(FixedMaxPath& resolvedPath, const PathView& path) const
    {
        char pathText[MaxPathLength + 1] = {};
        const VQStd::string_view native = path.Native();
        if (native.size() > MaxPathLength)
        {
            // Refused whole: the empty text left in its place would resolve to the products folder.
            VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", native.size(), MaxPathLength);
            return false;
        }
        // Resolved as a C string, a path holding a NUL would stand for the text before it: another file.
        if (native.find('\0') != VQStd::string_view::npos)
        {
            return false;
        }
        std::memcpy(pathText, native.data(), native.size());
        char resolved[MaxPathLength + 1];
        if (!ResolvePath(pathText, resolved, sizeof(resolved)))
        {
            return false;
        }
        StoreIn(resolvedPath, resolved);
        return true;
    }

    bool LocalFileIO::ResolveAliases(const char* path, char* resolvedPath, u64 resolvedPathSize) const
    {
        if (!path || path[0] == '%')
        {
            VQ_Assert(false, "%% is deprecated, @ is the only valid alias token");
            return false;
        }
        const VQStd::string_view pathView(path);
        auto match = std::find_if(m_aliases.begin(), m_aliases.end(),
            [pathView](const auto& alias) { return pathView.starts_with(VQStd::string_view(alias.first)); });
        // A path that only begins with a name (no separator after it) is not aliased but copied as it is,
        // and its room is that of the copy: a long name for a short folder would otherwise let it overrun.
        if (match != m_aliases.end() && pathView.size() != match->first.size() && !IsSeparator(pathView[match->first.size()]))
        {
            match = m_aliases.end();
        }
        const std::size_t nameLength = match != m_aliases.end() ? match->first.size() : 0;
        const std::size_t folderLength = match != m_aliases.end() ? match->second.size() : 0;
        const std::size_t requiredSize = pathView.size() - nameLength + folderLength + 1;
        if (path == resolvedPath)
        {
            VQ_Assert(false, "ResolveAliases does not support inplace update of the path");
            return false;
        }
        if (resolvedPathSize < requiredSize)
        {
            VQ_Assert(false, "Resolved path size %llu not large enough. It needs to be %zu",
                static_cast<unsigned long long>(resolvedPathSize), requiredSize);
            return false;
        }

        if (match != m_aliases.end())
        {
            std::memcpy(resolvedPath, match->second.data(), folderLength);
            const VQStd::string_view rest = pathView.substr(nameLength);
            std::memcpy(resolvedPath + folderLength, rest.data(), rest.size());
            // Separators are normalised here, while it is known which characters came from the folder: whether the
            // result lies in the cache is asked of that form, as the same path spelt /p//Cache/pc is the cache too.
            const std::size_t composedLength = folderLength + rest.size();
            std::size_t written = 0;
            std::size_t folderEnd = 0;
            for (std::size_t read = 0; read < composedLength; ++read)
            {
                const char character = resolvedPath[read] == '\\' ? '/' : resolvedPath[read];
                if (character != '/' || written == 0 || resolvedPath[written - 1] != '/')
                {
                    resolvedPath[written++] = character;
                }
                if (read + 1 == folderLength)
                {
                    folderEnd = written;
                }
            }
            resolvedPath[written] = '\0';
            // Only what lies below the cache folder is lower-cased; the folder's own name keeps its case even
            // where it came from the path, or the result would name another folder.
            char productsBuffer[MaxPathLength];
            const char* products = NormalizedFolder(GetAlias(ProductsAlias), productsBuffer, sizeof(productsBuffer));
            if (products && BeginsWithFolder(resolvedPath, products))
            {
                for (std::size_t index = std::max(folderEnd, std::strlen(products)); resolvedPath[index] != '\0'; ++index)
                {
                    resolvedPath[index] = VQ::StringFunc::Ascii::ToLower(resolvedPath[index]);
                }
            }
            return true;
        }

        std::memcpy(resolvedPath, path, pathView.size() + 1);
        if (VQStd::optional<FixedMaxPath> gemPath = ResolveGemRoot(pathView))
        {
            // Cut to the buffer, the result would name another file or folder.
            const std::size_t gemRequiredSize = gemPath->Native().size() + 1;
            if (resolvedPathSize < gemRequiredSize)
            {
                VQ_Assert(false, "Resolved path size %llu not large enough. It needs to be %zu", static_cast<unsigned long long>(resolvedPathSize),
                    gemRequiredSize);
                return false;
            }
            std::memcpy(resolvedPath, gemPath->c_str(), gemRequiredSize);
            return true;
        }
        VQ_Warning("LocalFileIO::ResolveAlias", path[0] != '@', "Failed to resolve an alias: %s", path);
        return false;
    }

    VQStd::optional<u64> LocalFileIO::ConvertToAliasBuffer(char* outBuffer, u64 outBufferLength, VQStd::string_view inBuffer) const
    {
        const std::pair<const VQStd::string, VQStd::string>* longest = nullptr;
        for (const auto& alias : m_aliases)
        {
            const std::size_t folderLength = alias.second.size();
            if (longest && (folderLength <= longest->second.size() || folderLength > inBuffer.size()))
            {
                continue;
            }
            if (PathLiesInside(inBuffer, alias.second))
            {
                longest = &alias;
            }
        }

        if (longest)
        {
            const VQStd::string& name = longest->first;
            const VQStd::string& folder = longest->second;
            const VQStd::string_view rest = inBuffer.substr(RestOffset(inBuffer, folder));
            const std::size_t length = rest.size() + name.size();
            if (length < outBufferLength)
            {
                std::memmove(outBuffer + name.size(), rest.data(), rest.size());
                std::memcpy(outBuffer, name.data(), name.size());
                outBuffer[length] = '\0';
                return length;
            }
            VQ_Error("FileIO", false, "Alias %.*s cannot fit in output buffer. The output buffer is too small (max len %lu, actual len %zu)",
                static_cast<int>(name.size()), name.data(), static_cast<unsigned long>(outBufferLength), length);
            return std::nullopt;
        }

        if (inBuffer.data() != outBuffer)
        {
            if (inBuffer.size() >= outBufferLength)
            {
                VQ_Error("FileIO", false,
                    "Path \"%.*s\" cannot fit in output buffer. The output buffer is too small (max len %llu, actual len %zu)",
                    static_cast<int>(inBuffer.size()), inBuffer.data(), static_cast<unsigned long long>(outBufferLength), inBuffer.size());
                return std::nullopt;
            }
            std::memcpy(outBuffer, inBuffer.data(), inBuffer.size());
            outBuffer[inBuffer.size()] = '\0';
        }
        return inBuffer.size();
    }

    VQStd::optional<u64> LocalFileIO::ConvertToAlias(char* inOutBuffer, u64 bufferLength) const
    {
        const VQStd::string_view input = inOutBuffer ? VQStd::string_view(inOutBuffer) : VQStd::string_view{};
        return ConvertToAliasBuffer(inOutBuffer, bufferLength, input);
    }

    bool LocalFileIO::ConvertToAlias(FixedMaxPath& convertedPath, const PathView& path) const
    {
        char converted[MaxPathLength + 1];
        const VQStd::optional<u64> length = ConvertToAliasBuffer(converted, sizeof(converted), path.Native());
        if (!length)
        {
            return false;
        }
        StoreIn(convertedPath, VQStd::string_view(converted, *length));
        return true;
    }

    bool LocalFileIO::ReplaceAlias(FixedMaxPath& replacedAliasPath, const PathView& path) const
    {
        const VQStd::string_view input = path.Native();
        if (input.empty())
        {
            replacedAliasPath = PathView(VQStd::string_view{}, path.PreferredSeparator());
            return true;
        }
        for (const auto& alias : m_aliases)
        {
            if (input.size() >= alias.first.size() && StringFunc::Ascii::EqualFolded(input.substr(0, alias.first.size()), VQStd::string_view(alias.first.c_str(), alias.first.size())))
            {
                const VQStd::string_view rest = input.substr(alias.first.size());
                if (alias.second.size() + rest.size() > MaxPathLength)
                {
                    return false;
                }
                // The output may be the input's own storage: build the result aside first.
                char replaced[MaxPathLength + 1];
                std::memcpy(replaced, alias.second.data(), alias.second.size());
                std::memcpy(replaced + alias.second.size(), rest.data(), rest.size());
                StoreIn(replacedAliasPath, VQStd::string_view(replaced, alias.second.size() + rest.size()));
                return true;
            }
        }
        if (VQStd::optional<FixedMaxPath> gemPath = ResolveGemRoot(input))
        {
            replacedAliasPath = *gemPath;
            return true;
        }
        if (input.size() > MaxPathLength)
        {
            return false;
        }
        if (input.data() != replacedAliasPath.Native().data())
        {
            replacedAliasPath = path;
        }
        return true;
    }
} // namespace VQ::IO
