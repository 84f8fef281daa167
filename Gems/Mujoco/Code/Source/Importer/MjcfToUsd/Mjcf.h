#pragma once
// One MJCF model in, one USD stage out: validation with MuJoCo, reading,
// conversion, post-processing and saving happen in a fresh temporary folder
// whose contents are then copied into the destination folder.

#include <Importer/MjcfToUsd/MjcfImportConfig.h>

#include <QString>

#include <filesystem>

namespace mujoco
{
    //! Imports config.mjcf_path into config.output_dir. On failure returns false
    //! with error set to the reason; on success error is left as it was.
    //! The reason is MuJoCo's message for a model it refuses, the text of the
    //! reader's MJCFError ("<file>:<line>: <element>: <reason>", MjcfError.h),
    //! or the message of the step that failed ("Failed to add entities",
    //! "cannot create folder ...", ...); never the text of a standard-library
    //! exception. config must outlive the call: the reader keeps a reference to it.
    bool createAssetFromMJCF(ImportConfig& config, QString& error);

    //! The folder one import of the model works in: "MorvaStudio_" and the
    //! model name in the system's temporary directory.
    std::filesystem::path importTempFolder(const ImportConfig& config);
} // namespace mujoco
