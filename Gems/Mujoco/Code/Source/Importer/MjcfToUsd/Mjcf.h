#pragma once
// One MJCF model in, one USD stage out: validation with MuJoCo, reading,
// conversion, post-processing and saving happen in a fresh private temporary
// folder (ImportTempFolder), whose output is then copied into the destination
// folder; the temporary folder is removed whatever the outcome.

#include <Importer/MjcfToUsd/MjcfImportConfig.h>

#include <QString>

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
} // namespace mujoco
