#include <Importer/MjcfToUsd/Mjcf.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/MjcfImportTempFolder.h>
#include <Importer/MjcfToUsd/MjcfImporter.h>
#include <Importer/MjcfToUsd/MjcfOutputPlacement.h>
#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>
#include <Importer/MjcfToUsd/MujocoUsdAssetProvider.h>

#include <Common/StageProcess.h>

#include <VqCore/Debug/Report.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace mujoco
{
    namespace
    {
        constexpr const char* Window = "Mujoco";

        //! Size handed to the post-processing with every stage.
        constexpr std::uint64_t PostProcessSize = 512;

        bool fail(QString& error, const QString& text, bool traced)
        {
            if (traced)
            {
                VQ_Error(Window, false, "%s", text.toUtf8().constData());
            }
            error = text;
            return false;
        }

        QString pathText(const std::filesystem::path& path)
        {
            return QString::fromStdString(path.string());
        }

        QString systemMessage(const std::error_code& code)
        {
            return QString::fromStdString(code.message());
        }

        //! MuJoCo's validation of the model on a thread of its own, so that it
        //! runs while the model is read and converted into the temporary folder;
        //! its verdict is awaited before anything is saved or copied, and a
        //! model MuJoCo refuses fails with MuJoCo's message whatever the reading
        //! made of it. The destructor waits for the validation to end.
        class BackgroundValidation
        {
        public:
            explicit BackgroundValidation(std::function<MjcfValidation()> validate)
                : m_result(std::async(std::launch::async, [validate = std::move(validate)]() {
                    try
                    {
                        return validate();
                    }
                    catch (const std::exception& exception)
                    {
                        MjcfValidation failed;
                        failed.message = QString::fromUtf8(exception.what());
                        return failed;
                    }
                }))
            {
            }

            //! Whether MuJoCo has not answered yet; never waits.
            bool Pending()
            {
                return m_result.valid() && m_result.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
            }

            //! Whether MuJoCo has answered already and refused the model; never waits.
            bool RefusedAlready()
            {
                if (m_result.valid() && m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                {
                    m_verdict = m_result.get();
                }
                return !m_result.valid() && !m_verdict.compiled;
            }

            //! MuJoCo's pixels of the texture when the model compiled and MuJoCo
            //! gave them, else null; waits for the verdict.
            const CompiledTexture* Texture(const std::string& name)
            {
                if (m_result.valid())
                {
                    m_verdict = m_result.get();
                }
                if (!m_verdict.compiled)
                {
                    return nullptr;
                }
                const auto found = std::find_if(m_verdict.textures.begin(), m_verdict.textures.end(),
                                                [&name](const CompiledTexture& texture) { return texture.name == name; });
                return found == m_verdict.textures.end() ? nullptr : &*found;
            }

            //! True, with the error text set to MuJoCo's message, when MuJoCo
            //! refused the model.
            bool Refused(QString& error)
            {
                if (m_result.valid())
                {
                    m_verdict = m_result.get();
                }
                if (m_verdict.compiled)
                {
                    return false;
                }
                error = m_verdict.message;
                return true;
            }

            //! Drops the pixels of the verdict; whether the model compiled stays known.
            void ReleaseTextures()
            {
                if (m_result.valid())
                {
                    m_verdict = m_result.get();
                }
                std::vector<CompiledTexture>().swap(m_verdict.textures);
            }

        private:
            std::future<MjcfValidation> m_result;
            MjcfValidation m_verdict;
        };
    } // namespace

    std::string stageFileName(const std::string& modelName)
    {
        // The stage's name less ".usda" names the model's folder too: "." or
        // ".." there would be the output folder itself or the one above it.
        if (modelName.empty() || modelName == "." || modelName == "..")
        {
            return "_" + modelName + ".usda";
        }
        return fileNameWithin(modelName, MaxMadeFileNameBytes) + ".usda";
    }

    namespace
    {
        //! Whether two names lead to one file: the file system's answer when it
        //! has one ("link/../x.xml" is not "x.xml" when "link" leads into
        //! another folder), the names' text when neither exists.
        bool sameModelFile(const std::string& first, const std::string& second)
        {
            std::error_code code;
            const bool same = std::filesystem::equivalent(first, second, code);
            return code ? std::filesystem::path(first).lexically_normal() == std::filesystem::path(second).lexically_normal() : same;
        }
    } // namespace

    std::optional<StageNameClash> stageNameClash(const std::vector<std::string>& files)
    {
        std::map<std::string, std::string> fileByStage;
        for (const std::string& file : files)
        {
            if (file.empty())
            {
                continue;
            }
            std::string stage = stageFileName(std::filesystem::path(file).stem().string());
            const auto [found, added] = fileByStage.emplace(stage, file);
            if (!added && !sameModelFile(found->second, file))
            {
                return StageNameClash{ found->second, file, std::move(stage) };
            }
        }
        return std::nullopt;
    }

    MjcfValidation validateMJCF(const std::string& mjcfPath, const std::string& next, MujocoValidationWorker* worker)
    {
        MjcfValidation validation;
        std::string message;
        validation.compiled = worker != nullptr ? MujocoUsdAssetProvider::CheckXML(*worker, mjcfPath, message, validation.textures, next)
                                                : MujocoUsdAssetProvider::CheckXML(mjcfPath, message, validation.textures, next);
        if (!validation.compiled)
        {
            validation.message = QString::fromUtf8(message.c_str());
        }
        return validation;
    }

    bool createAssetFromMJCF(ImportConfig& config, QString& error, std::function<MjcfValidation()> validation, const ImportTurn* turn)
    {
        config.refused_by_mujoco = false;
        std::error_code code;
        // Private and fresh for every call: imports of models of the same name
        // may run at once, and the folder's name must not be predictable.
        ImportTempFolder tempFolder(config.model_name);
        if (!tempFolder.ok())
        {
            return fail(error, QString::fromStdString(tempFolder.error()), true);
        }
        config.generated_dir = tempFolder.generated().string();

        // What the reading wrote goes with the temporary folder, so a refused
        // model leaves nothing behind.
        if (!validation)
        {
            validation = [path = config.mjcf_path]() { return validateMJCF(path); };
        }
        BackgroundValidation verdict(std::move(validation));
        const auto refused = [&]() { return config.refused_by_mujoco = verdict.Refused(error); };
        // The reading takes MuJoCo's pixels of the textures only its compile
        // makes; the hook must not outlive the verdict it reads.
        struct TextureHook
        {
            ImportConfig& config;
            ~TextureHook() { config.compiled_texture = nullptr; }
        } const textureHook{ config };
        config.compiled_texture = [&verdict](const std::string& name) { return verdict.Texture(name); };

        // Every file the import makes is named after the model: the reading and
        // the conversion take the name the stage file has, for the time of the
        // call; the stage keeps the model's own name.
        const std::string modelName = config.model_name;
        const std::string fileName = stageFileName(modelName);
        struct FileNameHook
        {
            ImportConfig& config;
            const std::string modelName;
            ~FileNameHook() { config.model_name = modelName; }
        } const fileNameHook{ config, modelName };
        config.model_name = fileName.substr(0, fileName.size() - std::string_view(".usda").size());

        const std::filesystem::path stagePath = tempFolder.output() / fileName;
        pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateNew(stagePath.string());
        if (!stage)
        {
            if (refused())
            {
                return false;
            }
            // Going on would copy an empty folder and call that a success.
            return fail(error, QString("cannot create stage %1").arg(pathText(stagePath)), true);
        }
        pxr::UsdGeomSetStageUpAxis(stage, pxr::UsdGeomTokens->z);

        // The reader and the conversion report what they refuse as MJCFError. A
        // standard exception says nothing of the model ("stof"); it is reported
        // as the failure of the step it ended.
        QString step = "Load mjcf failed";
        try
        {
            pxr::UsdGeomSetStageMetersPerUnit(stage, 1.0 / static_cast<double>(config.units_per_meter));
            {
                auto importer = std::make_unique<MJCFImporter>(pxr::UsdStageWeakPtr(stage), config);
                // A model MuJoCo refused fails with MuJoCo's message whatever the
                // reading makes of it: reading and converting on would only cost
                // time and memory, for a large model minutes and gigabytes.
                importer->setStopRequest([&verdict, turn]() { return verdict.RefusedAlready() || (turn != nullptr && turn->cancelled()); });
                importer->parse(config.mjcf_path);
                config.left_out_elements = importer->leftOut().count();
                if (!importer->parsed())
                {
                    if (!refused())
                    {
                        error = "Load mjcf failed";
                    }
                    return false;
                }
                step = "Failed to add entities";
                if (!importer->ConvertToUsdStage(config.root_prim_path))
                {
                    if (!refused())
                    {
                        error = "Failed to add entities";
                    }
                    return false;
                }

                // The stage holds all that the reading made; its records would
                // only add to the memory that writing the stage needs.
                importer.reset();
                if (const pxr::UsdPrim root = stage->GetPrimAtPath(pxr::SdfPath(config.root_prim_path)); root && config.model_name != modelName)
                {
                    root.SetMetadata(pxr::TfToken("displayName"), pxr::VtValue(validUtf8FileName(modelName)));
                }

                step = QString("cannot post-process and save stage %1").arg(pathText(stagePath));
                UsdImport::StageProcessOptions options;
                options.smoothMesh = config.smooth_mesh;
                options.smoothRatio = config.smooth_ratio;
                options.generateLod = config.generate_lod;
                options.splitUsd = config.split_usd;
                options.lodMinTriangleCount = PostProcessSize;
                UsdImport::RunOnStage(stage, options);

                // Saved into the temporary folder while MuJoCo may still be
                // compiling: only placing it into the project waits for its verdict.
                if (!verdict.RefusedAlready())
                {
                    const pxr::TfErrorMark mark;
                    if (!stage->Save())
                    {
                        if (refused())
                        {
                            return false;
                        }
                        const std::vector<std::string> errors = mark.GetErrors();
                        return fail(error, errors.empty() ? QString("cannot save stage %1").arg(pathText(stagePath)) : QString::fromStdString(errors.front()),
                                    false);
                    }
                    // Flushed while MuJoCo still compiles, so that placing the
                    // files after its verdict waits for the disk only for the renames.
                    if (verdict.Pending())
                    {
                        flushModelOutputAhead(tempFolder.output(), config.output_dir);
                    }
                }
            }
            // Nothing in the destination changes before MuJoCo's verdict; then
            // the model's files are put in place as one (MjcfOutputPlacement.h).
            stage = pxr::UsdStageRefPtr();
            step = QString("cannot copy folder %1 into %2").arg(pathText(tempFolder.output()), QString::fromStdString(config.output_dir));
            if (refused())
            {
                return false;
            }
            // MuJoCo's pixels were for the reading, done now: an import waiting
            // for its turn holds no more than its files in the temporary folder.
            verdict.ReleaseTextures();
            if (turn != nullptr && !turn->wait())
            {
                error = "the batch ended before this model's turn";
                return false;
            }
            const std::filesystem::path outputDir(config.output_dir);
            std::filesystem::create_directories(outputDir, code);
            if (code)
            {
                return fail(error,
                    QString("cannot create destination folder %1: %2").arg(QString::fromStdString(config.output_dir), systemMessage(code)),
                    true);
            }
            std::string placeError;
            if (!placeModelOutput(tempFolder.output(), outputDir, fileName, placeError))
            {
                return fail(error, QString("copy folder failed: %1").arg(QString::fromStdString(placeError)), true);
            }
        }
        catch (const MJCFError& exception)
        {
            if (!refused())
            {
                error = QString::fromUtf8(exception.what());
            }
            return false;
        }
        catch (const std::exception&)
        {
            if (!refused())
            {
                error = step;
            }
            return false;
        }
        return true;
    }
} // namespace mujoco
