/*
 * Turns the root entity of a slice asset into bytes, and separately puts such bytes on disk. The
 * two halves meet only in the caller's buffer: SerializeSliceRoot fills it, and SaveSliceToDisk
 * writes it out without looking at what it holds beyond its size. The target file is not touched
 * until the temporary one has been written whole and closed.
 */
#include <VqToolsFramework/Slice/SliceSaving.h>

#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqFramework/Application/ApplicationAPI.h>
#include <VqFramework/Asset/AssetSystemBus.h>
#include <VqFramework/IO/FileOperations.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <cstdio>

namespace VqToolsFramework::SliceUtilities
{
    const char* GetSliceFileExtension()
    {
        return ".slice";
    }

    VQ::DataStream::StreamType GetSliceStreamFormat()
    {
        return VQ::DataStream::StreamXml;
    }
} // namespace VqToolsFramework::SliceUtilities

namespace VqToolsFramework::SliceUtilities::Internal
{
    namespace
    {
        using Result = SliceTransaction::Result;

        // The string is edited in place by whoever answers the broadcast; with no handler it stays
        // as it was.
        void NormalizeKeepCase(VQStd::string& path)
        {
            VqFramework::ApplicationRequests::Bus::Broadcast(&VqFramework::ApplicationRequests::NormalizePathKeepCase, path);
        }
    } // namespace

    bool SerializeSliceRoot(const SliceTransaction::SliceAssetPtr& asset, VQStd::vector<char>& data, VQ::SerializeContext* serializeContext)
    {
        // Cleared before the root is looked up, so an asset without a root leaves an empty buffer
        // and not the bytes of an earlier slice.
        data.clear();
        const VQ::Entity* root = asset.Get() ? asset.Get()->GetEntity() : nullptr;
        if (!root)
        {
            return false;
        }
        VQ::IO::BasicByteContainerStream<VQStd::vector<char>> stream(&data);
        return VQ::Utils::SaveObjectToStream(stream, GetSliceStreamFormat(), root, VQ::VqTypeInfo<VQ::Entity>::Uuid(), serializeContext);
    }

    SliceTransaction::Result IncompleteSliceFailure()
    {
        return SliceTransaction::Result::Failure(
            VQStd::string("The slice could not be serialized whole; nothing was written, so that no part of it is lost."));
    }

    // With a project root of "/game/" and a user folder of "/game/user", "/game/slices/a.slice"
    // gives "/game/user/slices/a.slice.slicetemp", while "/game2/a.slice" only gains the suffix.
    VQStd::string MakeTemporaryFilePathForSave(const char* targetPath)
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        VQ_Assert(fileIO, "File IO is not initialized.");
        VQStd::string result = targetPath ? targetPath : "";
        if (fileIO)
        {
            const char* projectAlias = fileIO->GetAlias("@projectroot@");
            const char* userAlias = fileIO->GetAlias("@user@");
            VQStd::string projectRoot = projectAlias ? projectAlias : "";
            VQStd::string userFolder = userAlias ? userAlias : "";
            NormalizeKeepCase(projectRoot);
            NormalizeKeepCase(userFolder);
            NormalizeKeepCase(result);
            // The alias is expanded first, because a path still starting with "@projectroot@"
            // would not match the root's text in the test below.
            VQ::StringFunc::Replace(result, "@projectroot@", projectRoot.c_str(), false);
            // Only a path inside the project moves below the user folder: the root's
            // text must lead the path and end at a folder boundary, so that a sibling
            // folder whose name merely starts with it, or a path that holds it further
            // in, keeps its own place.
            for (VQStd::string* folder : { &projectRoot, &userFolder })
            {
                // The rest of the target path brings its own separator. Were the root left as
                // "/game/", the boundary test would look at the character after the slash and turn
                // down paths that are inside the project.
                while (!folder->empty() && (folder->back() == '/' || folder->back() == '\\'))
                {
                    folder->pop_back();
                }
            }
            // An empty root is ruled out because its text would be found at the start of every
            // path. The comparison of sizes comes before the character test, so that the index is
            // read only when the path is longer than the root.
            const bool insideProject = !projectRoot.empty() && result.size() >= projectRoot.size() &&
                VQ::StringFunc::Find(result, projectRoot.c_str(), 0, false, false) == 0 &&
                (result.size() == projectRoot.size() || result[projectRoot.size()] == '/' || result[projectRoot.size()] == '\\');
            if (insideProject && !userFolder.empty())
            {
                result.replace(0, projectRoot.size(), userFolder);
            }
        }
        // The suffix is added even when the folder did not change, so the temporary file never has
        // the target's own name.
        return result + ".slicetemp";
    }

    Result SaveSliceToDisk(const char* targetPath, VQStd::vector<char>& data, VQ::SerializeContext* serializeContext)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (!fileIO)
        {
            VQ_Assert(false, "File IO is not initialized.");
            return Result::Failure(VQStd::string("File IO is not initialized."));
        }
        if (!serializeContext)
        {
            VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
            VQ_Assert(serializeContext, "Failed to retrieve serialize context.");
        }

        const VQStd::string tempPath = MakeTemporaryFilePathForSave(targetPath);
        // A failed save leaves nothing behind: the temporary file goes with the failure.
        const auto discard = [fileIO, &tempPath](Result failure)
        {
            // The outcome of the removal is not reported, so the caller sees the failure that
            // stopped the save.
            if (fileIO->Exists(tempPath.c_str()))
            {
                fileIO->Remove(tempPath.c_str());
            }
            return failure;
        };
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "SliceUtilities::Internal::SaveSliceToDisk:SaveToFileStream");
            VQ::IO::FileIOStream stream(tempPath.c_str(), VQ::IO::OpenMode::Write | VQ::IO::OpenMode::Binary | VQ::IO::OpenMode::CreatePath);
            if (!stream.IsOpen())
            {
                return FailWith("Unable to create temporary slice file at location: \"%s\".", tempPath.c_str());
            }
            const VQ::IO::SizeType written = data.empty() ? 0 : stream.Write(data.size(), data.data());
            // Closed before the count is judged, so the file is no longer open when it is removed
            // or moved.
            stream.Close();
            // Zero is tested by itself: an empty buffer writes 0 of 0 bytes, which the second test
            // alone would accept, and an empty file would replace the slice.
            if (written == 0 || written != data.size())
            {
                return discard(FailWith("Unable to save slice to a temporary file at location: \"%s\".", tempPath.c_str()));
            }
        }

        VQ_PROFILE_SCOPE(VqToolsFramework, "SliceUtilities::Internal::SaveSliceToDisk:TempToTargetFileReplacement");
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "SliceUtilities::Internal::SaveSliceToDisk:TempToTargetFileReplacement:RemoveTarget");
            // A target that does not exist yet passes. A read-only one is reported here, with
            // advice the user can act on, before a move is tried.
            if (fileIO->Exists(targetPath) && fileIO->IsReadOnly(targetPath))
            {
                return discard(
                    Result::Failure(VQStd::string("Unable to modify existing target slice file. Please make the slice writeable and try again.")));
            }
        }
        {
            // One move that keeps the old target until the new one is in place: a
            // failed replacement never leaves the slice removed.
            VQ_PROFILE_SCOPE(VqToolsFramework, "SliceUtilities::Internal::SaveSliceToDisk:TempToTargetFileReplacement:RenameTempFile");
            if (!VQ::IO::SmartMove(tempPath.c_str(), targetPath))
            {
                return discard(FailWith("Unable to move temporary slice file \"%s\" to target location.", tempPath.c_str()));
            }
        }
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "SliceUtilities::Internal::SaveSliceToDisk:TempToTargetFileReplacement:GetAssetStatus");
            // Comes last because the new file is at the target path only after the move. No answer
            // is read, so the save counts as done even when nobody handles the request.
            VqFramework::AssetSystem::AssetSystemRequestBus::Broadcast(
                &VqFramework::AssetSystem::AssetSystemRequests::EscalateAssetBySearchTerm, VQStd::string_view(targetPath));
        }
        return Result::Success();
    }
} // namespace VqToolsFramework::SliceUtilities::Internal
