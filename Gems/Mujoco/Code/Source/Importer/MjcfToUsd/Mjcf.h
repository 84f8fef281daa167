#pragma once
// One MJCF model in, one USD stage out: validation with MuJoCo, reading,
// conversion, post-processing and saving happen in a fresh private temporary
// folder (ImportTempFolder), whose output is then copied into the destination
// folder; the temporary folder is removed whatever the outcome.

#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>
#include <Importer/Validation/CompiledTexture.h>

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mujoco
{
    //! What MuJoCo said of a model: whether it compiled, and its message when
    //! not; with the pixels of its textures that only MuJoCo's compile makes.
    struct MjcfValidation
    {
        bool compiled = false;
        QString message;
        std::vector<CompiledTexture> textures;
    };

    //! The name of the stage file of a model of this name, "<name>.usda". A
    //! name too long for a file name is shortened (fileNameWithin, to
    //! MaxMadeFileNameBytes), and an empty name, "." or ".." takes a "_" in
    //! front; the folder beside the stage takes the same name, and the stage's
    //! root prim keeps the model's own name as its displayName.
    std::string stageFileName(const std::string& modelName);

    //! Two model files of the list whose stages would be one file: every stage
    //! takes the name of its model file (stageFileName of its stem), so one
    //! import of the two would overwrite the other's. The first such pair, in
    //! list order, with the stage's name; none when there is none. Empty
    //! entries, and one file named twice (by any names that lead to it),
    //! clash with nothing.
    struct StageNameClash
    {
        std::string first;
        std::string second;
        std::string stage;
    };
    std::optional<StageNameClash> stageNameClash(const std::vector<std::string>& files);

    class MujocoValidationWorker;

    //! Has MuJoCo parse and compile the model (see MujocoUsdAssetProvider::CheckXML,
    //! also for `next`, the model to be validated after it), on the shared
    //! worker or on the caller's own.
    MjcfValidation validateMJCF(const std::string& mjcfPath, const std::string& next = {}, MujocoValidationWorker* worker = nullptr);

    //! Imports config.mjcf_path into config.output_dir. On failure returns false
    //! with error set to the reason; on success error is left as it was. A file
    //! of the import that cannot be written (the stage, a payload, a mesh or
    //! texture copy) fails it.
    //! The reason is MuJoCo's message for a model it refuses, the text of the
    //! reader's MJCFError ("<file>:<line>: <element>: <reason>", MjcfError.h),
    //! or the message of the step that failed ("Failed to add entities",
    //! "cannot create folder ...", ...); never the text of a standard-library
    //! exception. config must outlive the call: the reader keeps a reference to it.
    //! MuJoCo's verdict is awaited on a thread of its own while the model is
    //! read and converted: from validation when given (a batch validates the
    //! next models while this one converts), else from validateMJCF of the file.
    //! config.refused_by_mujoco says whether the failure was MuJoCo's refusal.
    //! With turn given, the import may run beside other imports of its batch
    //! and still put its files in place in the batch's order: once its stage
    //! is saved and MuJoCo compiled the model, it waits in turn.wait until the
    //! models before it are in place. turn.wait answering false (the batch
    //! ended) fails it without placing anything, and turn.cancelled answering
    //! true stops its reading early; the reason of such a failure is of no
    //! use to anyone.
    struct ImportTurn
    {
        std::function<bool()> wait;
        std::function<bool()> cancelled;
    };
    bool createAssetFromMJCF(ImportConfig& config, QString& error, std::function<MjcfValidation()> validation = {},
                             const ImportTurn* turn = nullptr);
} // namespace mujoco
