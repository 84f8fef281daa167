#pragma once
// Finding files by a wildcard filter, reading text files line by line, and
// reading "key = value" settings from simple configuration (cfg) files.

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework::FileFunc
{
    //! Full paths of the files below folder whose names match filter (every file for an empty filter),
    //! depth first through the system file functions. Only sub-folders whose names match are entered.
    VQStd::list<VQStd::string> FindFilesInPath(const VQStd::string& folder, const VQStd::string& filter, bool recurseSubFolders);
    //! Breadth first through the process-wide file IO; fails only without one.
    VQ::Outcome<VQStd::list<VQStd::string>, VQStd::string> FindFileList(const VQStd::string& folder, const char* filter, bool recurse);
    //! Calls back with each line as read (line end included, at most 511 characters a piece) until it answers false.
    VQ::Outcome<void, VQStd::string> ReadTextFileByLine(const VQStd::string& filePath, VQStd::function<bool(const char* line)> perLineCallback);
    VQ::Outcome<VQStd::string, VQStd::string> GetCfgFileContents(const VQStd::string& filePath);
    VQ::Outcome<VQStd::string, VQStd::string> GetValueForKeyInCfgFile(const VQStd::string& filePath, const char* key);
    //! The rest of the line after "key =" where the key starts the text or a later line; the key is a regular expression.
    VQ::Outcome<VQStd::string, VQStd::string> GetValueForKeyInCfgFileContents(const VQStd::string& configFileContents, const char* key);
} // namespace VqFramework::FileFunc
