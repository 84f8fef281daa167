/*
 * Answers what a peer asks about the sources and products of one project, and carries out the
 * moves and deletions it orders. Handle picks the case by message type and passes the unpacked
 * request to a member that builds the response from the disk, the catalog and the job history.
 * Source paths pass through SourceFile, which keeps them inside the project and out of the cache,
 * and product paths are led back to a source by FindSource. ChangeReport works in a fixed order:
 * the disk first, then jobs, catalog and database. Registered source types are shared state: two
 * messages edit the list, and SourceRecord reads it to give a source its type.
 */
#include <AssetQueryService.h>
#include <AssetStatusResolver.h>

#include <VqFramework/FileFunc/WildcardMatch.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace Pavane
{
    using namespace VqFramework::AssetSystem;
    namespace Tools = VqToolsFramework::AssetSystem;
    namespace fs = std::filesystem;

    namespace
    {
        // Lowers byte by byte, so "Rock.PNG" gives "rock.png". The lambda takes an unsigned char
        // because std::tolower is undefined for negative values, which bytes above 127 would be
        // where char is signed.
        std::string Lower(std::string text)
        {
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return text;
        }

        // A std::string may carry a NUL, but the system calls behind std::filesystem stop at it:
        // "a\0b" would be looked up as "a". Paths with one are turned away before they reach the
        // disk.
        bool HasNul(const std::string& text) { return text.find('\0') != std::string::npos; }
    } // namespace

    // The project root is the one root given to m_sources, the same folder that m_projectRoot
    // names; the members below rely on that when they make a resolved source relative to
    // m_projectRoot.
    AssetQueryService::AssetQueryService(const AssetStatusResolver& resolver, ProductCatalog& catalog, JobHistory& jobs, AssetDatabaseWriter& database)
        : m_projectRoot(resolver.ProjectRoot())
        , m_catalog(catalog)
        , m_jobs(jobs)
        , m_database(database)
        , m_sources({ resolver.ProjectRoot() })
    {
    }

    // Each case must name the same request type in its label and in ServeRequest, since the label
    // alone decides how the payload is read. Requests with an answer go through ServeRequest;
    // those sent alone are unpacked here or accepted unread.
    RequestOutcome AssetQueryService::Handle(
        const VqFramework::MessageFrame::Header& header, const std::uint8_t* payload, const Reply& reply, const Announce& announce)
    {
        switch (header.m_type)
        {
        case GetRelativeProductPathFromFullSourceOrProductPathRequest::MessageType:
            return ServeRequest<GetRelativeProductPathFromFullSourceOrProductPathRequest>(header, payload, reply,
                [this](const auto& request) { return RelativeProductPath(Text(request.m_sourceOrProductPath)); });
        case GenerateRelativeSourcePathRequest::MessageType:
            return ServeRequest<GenerateRelativeSourcePathRequest>(
                header, payload, reply, [this](const auto& request) { return RelativeSourcePath(Text(request.m_sourcePath)); });
        case GetFullSourcePathFromRelativeProductPathRequest::MessageType:
            return ServeRequest<GetFullSourcePathFromRelativeProductPathRequest>(
                header, payload, reply, [this](const auto& request) { return FullSourcePath(Text(request.m_relativeProductPath)); });
        case SourceAssetInfoRequest::MessageType:
            return ServeRequest<SourceAssetInfoRequest>(header, payload, reply, [this](const auto& request) { return SourceInfo(request); });
        case AssetInfoRequest::MessageType:
            return ServeRequest<AssetInfoRequest>(header, payload, reply, [this](const auto& request) { return ProductInfo(request); });
        case AssetDependencyInfoRequest::MessageType:
            return ServeRequest<AssetDependencyInfoRequest>(
                header, payload, reply, [this](const auto& request) { return m_catalog.Dependencies(request.m_assetId, request.m_dependencyType); });
        case GetUnresolvedDependencyCountsRequest::MessageType:
            return ServeRequest<GetUnresolvedDependencyCountsRequest>(header, payload, reply,
                [this](const auto& request)
                {
                    // Products name their dependencies by id only, so no reference by path can stay unresolved.
                    GetUnresolvedDependencyCountsResponse response;
                    response.m_unresolvedAssetIdReferences = m_catalog.CountUnresolved(request.m_assetId);
                    return response;
                });
        case AssetChangeReportRequest::MessageType:
            // The announce callback is captured by reference, so the lambda may run only while
            // this call lasts. ChangeReport calls it before it returns its response, not
            // afterwards.
            return ServeRequest<AssetChangeReportRequest>(
                header, payload, reply, [this, &announce](const auto& request) { return ChangeReport(request, announce); });
        case Tools::AssetJobsInfoRequest::MessageType:
            return ServeRequest<Tools::AssetJobsInfoRequest>(header, payload, reply, [this](const auto& request) { return JobsInfo(request); });
        case Tools::GetAbsoluteAssetDatabaseLocationRequest::MessageType:
            return ServeRequest<Tools::GetAbsoluteAssetDatabaseLocationRequest>(header, payload, reply,
                [this](const auto&)
                {
                    // Without a database (its file was not ours to take over) the answer says so.
                    Tools::GetAbsoluteAssetDatabaseLocationResponse response;
                    response.m_isSuccess = m_database.IsOpen();
                    response.m_absoluteAssetDatabaseLocation = response.m_isSuccess ? m_database.Path().c_str() : "";
                    return response;
                });
        case RegisterSourceAssetRequest::MessageType:
        {
            RegisterSourceAssetRequest request; // sent alone: nothing is answered
            // A payload that cannot be unpacked leaves the list of types as it was.
            if (!UnpackMessage(payload, header.m_size, request))
            {
                return RequestOutcome::Unreadable;
            }
            // Entries are appended without a look for earlier ones, so one type may have several
            // filters. Their order matters: SourceRecord takes the first filter that matches.
            m_sourceTypes.emplace_back(request.m_assetType, Text(request.m_assetFileFilter));
            return RequestOutcome::Handled;
        }
        case UnregisterSourceAssetRequest::MessageType:
        {
            UnregisterSourceAssetRequest request;
            if (!UnpackMessage(payload, header.m_size, request))
            {
                return RequestOutcome::Unreadable;
            }
            // Drops every filter registered for the type, not just the latest; the filter in the
            // request plays no part.
            m_sourceTypes.erase(std::remove_if(m_sourceTypes.begin(), m_sourceTypes.end(),
                                    [&request](const auto& entry) { return entry.first == request.m_assetType; }),
                m_sourceTypes.end());
            return RequestOutcome::Handled;
        }
        case RequestEscalateAsset::MessageType:
        case ShowDazazIredizireRequest::MessageType:
        case UpdateSourceControlStatusRequest::MessageType:
        case ShowAssetInDazazIredizireRequest::MessageType:
            // Sent alone, and nothing here applies: every compile runs while its
            // request waits, and there is no window and no source control.
            return RequestOutcome::Handled;
        default:
            return RequestOutcome::NotServed;
        }
    }

    // Gives the resolved path of a source, or an empty path when it is refused. With a cache at
    // /p/Cache in the project /p, both /p/Cache/x and /p itself are refused, while /p/Art passes.
    // The result says nothing about existence or kind: ChangeReport resolves destinations that are
    // still to be made with it, so callers check for a file or folder themselves.
    fs::path AssetQueryService::SourceFile(const std::string& peerPath) const
    {
        const fs::path source = m_sources.Resolve(peerPath);
        std::error_code error;
        // The weak form also resolves a cache folder that has not been made yet. If it fails, the
        // cache's place is unknown and nothing can be told apart from it, so the path is refused.
        const fs::path cacheFolder = fs::weakly_canonical(m_catalog.CacheFolder(), error);
        // Nothing in the cache is a source, nor is a folder that holds the cache: deleted or moved, it would take the cache along.
        if (source.empty() || error || !ResolveWithin(cacheFolder, source, true).empty() || !ResolveWithin(source, cacheFolder, true).empty())
        {
            return {};
        }
        return source;
    }

    // Gives the link itself where SourceFile gives what the path resolves to; empty when there is
    // no link to act on. The cache check is made on the folder that holds the link, because
    // resolving the link would test its target instead.
    fs::path AssetQueryService::LinkEntry(const std::string& peerPath) const
    {
        const fs::path link = m_sources.ResolveLink(peerPath);
        std::error_code error;
        const fs::path cacheFolder = fs::weakly_canonical(m_catalog.CacheFolder(), error);
        if (link.empty() || error || !ResolveWithin(cacheFolder, link.parent_path(), true).empty())
        {
            return {};
        }
        return link;
    }

    // Gives the catalog's root with links resolved, so that it can be compared with resolved
    // paths. It is empty when the catalog has no root or when the folder does not exist, as
    // fs::canonical needs an existing path; callers must test for that before using it as a base.
    fs::path AssetQueryService::CacheRoot() const
    {
        std::error_code error;
        const fs::path root = m_catalog.CacheRoot().empty() ? fs::path() : fs::canonical(m_catalog.CacheRoot(), error);
        return error ? fs::path() : root;
    }

    GetRelativeProductPathFromFullSourceOrProductPathResponse AssetQueryService::RelativeProductPath(const std::string& path) const
    {
        if (path.empty() || HasNul(path))
        {
            return {};
        }
        // The cache may lie inside the project, so a product path is recognised first.
        const fs::path cacheRoot = CacheRoot();
        // Only an absolute path can be recognised as a product here. A relative one is taken for a
        // source path below, even if a product has the same name.
        if (!cacheRoot.empty() && fs::path(path).is_absolute())
        {
            const fs::path product = ResolveWithin(cacheRoot, path, false);
            if (!product.empty())
            {
                // The answer is relative to the cache root and in lower case: under the root /c,
                // the product /c/Textures/Rock.bin is answered as "textures/rock.bin".
                return GetRelativeProductPathFromFullSourceOrProductPathResponse(
                    true, VQStd::string(Lower(product.lexically_relative(cacheRoot).generic_string()).c_str()));
            }
        }
        const fs::path source = SourceFile(path);
        if (source.empty())
        {
            return {};
        }
        return GetRelativeProductPathFromFullSourceOrProductPathResponse(true, VQStd::string(ProductCatalog::ProductPathOf(source, m_projectRoot).c_str()));
    }

    // The answer keeps the letter case of the resolved path, unlike a product path, and comes with
    // the project root it is relative to.
    GenerateRelativeSourcePathResponse AssetQueryService::RelativeSourcePath(const std::string& path) const
    {
        const fs::path source = SourceFile(path);
        if (source.empty())
        {
            return {};
        }
        return GenerateRelativeSourcePathResponse(
            true, VQStd::string(source.lexically_relative(m_projectRoot).generic_string().c_str()), VQStd::string(m_projectRoot.c_str()));
    }

    GetFullSourcePathFromRelativeProductPathResponse AssetQueryService::FullSourcePath(const std::string& productPath) const
    {
        const fs::path source = FindSource(productPath);
        if (source.empty())
        {
            return {};
        }
        return GetFullSourcePathFromRelativeProductPathResponse(true, VQStd::string(source.c_str()));
    }

    // Finds the source of a product path whose letter case was lost, by walking down from the
    // project root and comparing lowered names: "textures/rock.png" finds Textures/Rock.PNG. Each
    // part of the path costs a scan of one folder. If two entries differ only in case, the first
    // one the system lists is taken, and that order is not specified.
    fs::path AssetQueryService::FindSource(const std::string& productPath) const
    {
        if (productPath.empty() || HasNul(productPath) || fs::path(productPath).is_absolute())
        {
            return {};
        }
        fs::path current = m_projectRoot;
        // Normalising first folds inner steps, so "a/../b" is walked as "b". What is left of ".."
        // then leads upwards and is refused below, as are "." and the empty last part that a
        // trailing slash leaves.
        for (const fs::path& part : fs::path(productPath).lexically_normal())
        {
            const std::string wanted = Lower(part.string());
            if (wanted.empty() || wanted == "." || wanted == "..")
            {
                return {};
            }
            std::error_code error;
            fs::path next;
            // A folder that cannot be read, or a file standing where a folder is needed, sets the
            // error and ends the loop with no match, so the search answers empty instead of
            // throwing.
            for (fs::directory_iterator entry(current, error), end; !error && entry != end; entry.increment(error))
            {
                if (Lower(entry->path().filename().string()) == wanted)
                {
                    next = entry->path();
                    break;
                }
            }
            if (next.empty())
            {
                return {};
            }
            current = next;
        }
        // A link met on the way may lead out of the project; such a source is not ours.
        const fs::path source = SourceFile(current.string());
        std::error_code error;
        // The walk may end on a folder, which is no source of a product.
        return !source.empty() && fs::is_regular_file(source, error) ? source : fs::path();
    }

    // Describes a source from its path and the registered types. A type the caller already knows
    // wins; otherwise the first registered filter that matches decides, and with no match the type
    // stays null.
    VQ::Data::AssetInfo AssetQueryService::SourceRecord(const fs::path& source, const VQ::Data::AssetType& knownType) const
    {
        VQ::Data::AssetInfo info;
        info.m_assetId = VQ::Data::AssetId(ProductCatalog::SourceUuidOf(source, m_projectRoot), 0);
        info.m_relativePath = VQStd::string(source.lexically_relative(m_projectRoot).generic_string().c_str());
        std::error_code error;
        const std::uintmax_t size = fs::file_size(source, error);
        // On failure fs::file_size returns the largest value its type holds, which must not be
        // passed on as a size.
        info.m_sizeBytes = error ? 0 : size;
        info.m_assetType = knownType;
        const std::string name = source.filename().string();
        // The filters see the file name alone, without its folders. The null test in the loop's
        // condition ends the search at the first match.
        for (auto type = m_sourceTypes.begin(); info.m_assetType.IsNull() && type != m_sourceTypes.end(); ++type)
        {
            if (VqFramework::FileFunc::WildcardMatch(type->second, name))
            {
                info.m_assetType = type->first;
            }
        }
        return info;
    }

    // An id is looked up through the catalog's product and led back to the file, so a source
    // without a catalogued product is found by path but not by id. Only the guid of the id counts,
    // not its sub id.
    SourceAssetInfoResponse AssetQueryService::SourceInfo(const SourceAssetInfoRequest& request) const
    {
        fs::path source;
        if (request.m_assetId.IsValid())
        {
            const std::optional<VQ::Data::AssetInfo> product = m_catalog.FindBySourceUuid(request.m_assetId.m_guid);
            source = product ? FindSource(Text(product->m_relativePath)) : fs::path();
        }
        else
        {
            source = SourceFile(Text(request.m_assetPath));
        }
        std::error_code error;
        // SourceFile accepts folders and paths that do not exist, so the kind is checked here.
        if (source.empty() || !fs::is_regular_file(source, error))
        {
            return {};
        }
        SourceAssetInfoResponse response(SourceRecord(source, request.m_assetType), m_projectRoot.c_str());
        response.m_found = true;
        return response;
    }

    // An empty platform name is accepted as the served one. A valid id is preferred to the path,
    // which may be relative to the cache root or absolute inside it.
    AssetInfoResponse AssetQueryService::ProductInfo(const AssetInfoRequest& request) const
    {
        // One platform is served: the one the peer negotiated.
        if (!request.m_platformName.empty() && Text(request.m_platformName) != m_catalog.Platform())
        {
            return {};
        }
        std::optional<VQ::Data::AssetInfo> product;
        if (request.m_assetId.IsValid())
        {
            product = m_catalog.Find(request.m_assetId);
        }
        else
        {
            std::string path = Text(request.m_assetPath);
            const fs::path cacheRoot = CacheRoot();
            if (!path.empty() && !HasNul(path) && fs::path(path).is_absolute())
            {
                const fs::path inCache = cacheRoot.empty() ? fs::path() : ResolveWithin(cacheRoot, path, false);
                // An absolute path outside the cache becomes an empty string, so it is never
                // looked up as if it were a product path.
                path = inCache.empty() ? std::string() : inCache.lexically_relative(cacheRoot).generic_string();
            }
            product = m_catalog.Find(path);
        }
        if (!product)
        {
            return {};
        }
        AssetInfoResponse response(*product);
        response.m_found = true;
        response.m_rootFolder = VQStd::string(CacheRoot().c_str());
        return response;
    }

    // The id is tried first, then the job key, then the search term as a source path. A term that
    // resolves to a source is answered with true even when no job of it is on record.
    Tools::AssetJobsInfoResponse AssetQueryService::JobsInfo(const Tools::AssetJobsInfoRequest& request) const
    {
        // Escalation asks nothing of it: every job runs while its request waits.
        if (request.m_assetId.IsValid())
        {
            return Tools::AssetJobsInfoResponse(m_jobs.OfSourceUuid(request.m_assetId.m_guid), true);
        }
        if (request.m_isSearchTermJobKey)
        {
            return Tools::AssetJobsInfoResponse(m_jobs.OfKey(Text(request.m_searchTerm)), true);
        }
        const fs::path source = SourceFile(Text(request.m_searchTerm));
        if (source.empty())
        {
            return {}; // no source of this project
        }
        return Tools::AssetJobsInfoResponse(m_jobs.Of(source.lexically_relative(m_projectRoot).generic_string(), false), true);
    }

    // Serves both the checks and the real changes. The two share every refusal, so a check fails
    // for the same bad paths as the change would; the check then only lists the products that
    // would go. Jobs and catalog are touched only after the disk operation has succeeded.
    AssetChangeReportResponse AssetQueryService::ChangeReport(const AssetChangeReportRequest& request, const Announce& announce)
    {
        using ChangeType = AssetChangeReportRequest::ChangeType;
        const auto fail = [](std::string line) { return AssetChangeReportResponse({ VQStd::string(line.c_str()) }, false); };

        std::string from = Text(request.m_fromPath);
        if (request.m_isFolder && from.size() >= 2 && from.compare(from.size() - 2, 2, "/*") == 0)
        {
            from.resize(from.size() - 2); // the asset browser names a folder's contents
        }
        const fs::path source = SourceFile(from);
        std::error_code error;
        if (source.empty())
        {
            return fail(from + " is not inside the project");
        }
        if (request.m_isFolder ? !fs::is_directory(source, error) : !fs::is_regular_file(source, error))
        {
            return fail(from + " does not exist");
        }
        const bool isMove = request.m_type == ChangeType::CheckMove || request.m_type == ChangeType::Move;
        fs::path destination;
        if (isMove)
        {
            const std::string to = Text(request.m_toPath);
            destination = SourceFile(to);
            if (destination.empty())
            {
                return fail(to + " is not inside the project");
            }
            // The status is taken without following links, so a dangling link at that path also
            // counts as existing. The test matters because fs::rename replaces an existing file
            // without a word.
            if (fs::exists(fs::symlink_status(destination, error)))
            {
                return fail(to + " already exists");
            }
            // Refused before its folders are made: no folder goes into itself.
            if (request.m_isFolder && !ResolveWithin(source, destination, false).empty())
            {
                return fail(to + " lies inside " + from);
            }
        }

        const bool carryOut = request.m_type == ChangeType::Move || request.m_type == ChangeType::Delete;
        // A link is moved or removed itself: what it points to, with its job and its products, stays.
        const fs::path link = LinkEntry(from);
        if (!link.empty())
        {
            // A mere check runs no file operation that would reset the error. The look at a free
            // destination may have left "not found" there, and the check would then be reported as
            // failed.
            error.clear(); // what the checks above left in it
            if (carryOut && isMove)
            {
                fs::create_directories(destination.parent_path(), error);
                if (!error)
                {
                    fs::rename(link, destination, error);
                }
            }
            else if (carryOut)
            {
                // Plain remove takes the link alone, even for a folder request, so the contents of
                // the folder it points to stay.
                fs::remove(link, error);
            }
            return error ? fail(from + ": " + error.message()) : AssetChangeReportResponse({}, true);
        }

        const std::string productPath = ProductCatalog::ProductPathOf(source, m_projectRoot);
        VQStd::vector<VQStd::string> lines;
        // Check types end here, before anything on disk or in the catalog changes.
        if (!carryOut)
        {
            for (const std::string& product : m_catalog.ProductsOf(productPath, request.m_isFolder))
            {
                lines.emplace_back(("The product " + product + " is removed").c_str());
            }
            return AssetChangeReportResponse(lines, true);
        }

        if (isMove)
        {
            fs::create_directories(destination.parent_path(), error);
            if (!error)
            {
                fs::rename(source, destination, error);
            }
        }
        else if (request.m_isFolder)
        {
            fs::remove_all(source, error);
        }
        else
        {
            fs::remove(source, error);
        }
        if (error)
        {
            return fail(from + ": " + error.message());
        }
        // The sources that went away, and their jobs with them; a moved source is a new one, compiled when asked for.
        const std::string relativeSource = source.lexically_relative(m_projectRoot).generic_string();
        // Forget both drops the jobs and returns them, which is the only list of the sources that
        // were in a folder: the folder itself is already gone from its place.
        const Tools::JobInfoContainer forgotten = m_jobs.Forget(relativeSource, request.m_isFolder);
        std::vector<std::string> goneSources;
        for (const Tools::JobInfo& job : forgotten)
        {
            goneSources.push_back(Text(job.m_sourceFile));
        }
        // A single file that was never compiled has no job to forget, yet its removal must still
        // be announced. For a folder, only sources that had a job are announced.
        if (!request.m_isFolder && std::find(goneSources.begin(), goneSources.end(), relativeSource) == goneSources.end())
        {
            goneSources.push_back(relativeSource);
        }
        for (const std::string& gone : goneSources)
        {
            announce(Tools::SourceFileNotificationMessage::MessageType,
                Tools::SourceFileNotificationMessage(VQStd::string(gone.c_str()), VQStd::string(m_projectRoot.c_str()),
                    Tools::SourceFileNotificationMessage::FileRemoved, ProductCatalog::SourceUuidOf(m_projectRoot / gone, m_projectRoot)));
        }

        // The products of what moved or went away are stale.
        BulkAssetNotificationMessage removed;
        removed.m_type = AssetNotificationMessage::NotificationType::AssetRemoved;
        for (AssetNotificationMessage& message : m_catalog.Remove(productPath, request.m_isFolder))
        {
            // The product's name is copied into the line before the message is moved from; the
            // other way round it could be empty.
            lines.emplace_back((std::string("Removed the product ") + message.m_data.c_str()).c_str());
            removed.m_messages.push_back(std::move(message));
        }
        if (!removed.m_messages.empty())
        {
            // The catalog is saved before its removals are announced, so a peer that reads the
            // file on hearing of them finds them gone, unless the write failed. A failed write
            // only adds a line: the change on disk is done, and the answer stays true.
            if (!m_catalog.Save())
            {
                lines.emplace_back("The catalog file could not be written");
            }
            announce(BulkAssetNotificationMessage::MessageType, removed);
        }
        // Write replaces all rows with the jobs that remain, so it must come after Forget. With no
        // job forgotten, or no open database, it is skipped.
        if (!forgotten.empty() && m_database.IsOpen() && !m_database.Write(m_jobs.All(), m_catalog))
        {
            lines.emplace_back("The asset database could not be written");
        }
        return AssetChangeReportResponse(lines, true);
    }
} // namespace Pavane
