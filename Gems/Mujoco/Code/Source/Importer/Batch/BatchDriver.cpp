#include <Importer/Batch/BatchDriver.h>

#include <Importer/Batch/AssetProcessingWait.h>
#include <Importer/Batch/BatchConfig.h>
#include <Importer/Batch/ConversionAhead.h>
#include <Importer/Batch/ImportNotes.h>
#include <Importer/Batch/MachineId.h>
#include <Importer/Batch/ValidationAhead.h>
#include <Importer/MjcfToUsd/Mjcf.h>
#include <Importer/MjcfToUsd/Read/MjcfLeftOut.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Settings/CommandLine.h>
#include <VqCore/Utils/EnginePaths.h>

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mujoco
{
    namespace
    {
        //! Seconds the asset processor gets to compile the last stage.
        constexpr int AssetProcessingTimeout = 10;

        int fail(const std::string& line)
        {
            std::cerr << line << std::endl;
            return 1;
        }

        void printUsage(const char* programPath)
        {
            std::cerr << "Usage: " << (programPath != nullptr ? programPath : "") << " [--local] <config_file_path> " << std::endl
                      << "Options:" << std::endl
                      << "  --local               Use machine-specific subdirectory (sha256 of MAC)" << std::endl
                      << "Config file example: " << std::endl
                      << " <?xml version=\"1.0\" encoding=\"UTF-8\"?>" << std::endl
                      << " <config split_usd=\"false\"" << std::endl
                      << " smooth_mesh=\"false\"" << std::endl
                      << " smooth_ratio=\"1\"" << std::endl
                      << " generate_global_config=\"false\"" << std::endl
                      << " generate_lod=\"false\"" << std::endl
                      << " use_hub_cli=\"true\">" << std::endl
                      << "     <mjcf_files>" << std::endl
                      << "         <file>/path/to/model1.mjcf</file>" << std::endl
                      << "         <file>/path/to/model2.mjcf</file>" << std::endl
                      << "         <file>/path/to/model3.mjcf</file>" << std::endl
                      << "     </mjcf_files>" << std::endl
                      << " </config>" << std::endl;
        }

        //! The configuration path: the first positional value. The command-line
        //! parser gives the token after a switch to that switch, so
        //! "--local <config>", as the usage text writes it, leaves the path as
        //! the value of "local".
        std::optional<std::string> configPath(const VQ::CommandLine& commandLine)
        {
            if (commandLine.GetNumMiscValues() > 0)
            {
                return std::string(commandLine.GetMiscValue(0).c_str());
            }
            if (commandLine.HasSwitch("local") && !commandLine.GetSwitchValue("local").empty())
            {
                return std::string(commandLine.GetSwitchValue("local").c_str());
            }
            return std::nullopt;
        }

        //! The file name with control characters written as \n, \t, \r or
        //! \xNN (and the backslash doubled only then), so that it stays on
        //! one line.
        std::string printableFileName(const std::string& file)
        {
            const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; };
            if (std::none_of(file.begin(), file.end(), isControl))
            {
                return file;
            }
            std::string shown;
            for (const char c : file)
            {
                switch (c)
                {
                case '\n': shown += "\\n"; break;
                case '\t': shown += "\\t"; break;
                case '\r': shown += "\\r"; break;
                case '\\': shown += "\\\\"; break;
                default:
                    if (isControl(c))
                    {
                        char escaped[5];
                        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
                        shown += escaped;
                    }
                    else
                    {
                        shown += c;
                    }
                }
            }
            return shown;
        }

        //! 0 when the path is a folder this process may enter, else the system's reason.
        int unusableFolder(const std::filesystem::path& path)
        {
            struct stat status{};
            if (::stat(path.c_str(), &status) != 0)
            {
                return errno;
            }
            if (!S_ISDIR(status.st_mode))
            {
                return ENOTDIR;
            }
            return ::access(path.c_str(), X_OK) == 0 ? 0 : errno;
        }

        //! What a failed import prints: a first line that names the model file and
        //! the reason, then the reason's further lines (MuJoCo's element and line).
        std::string failureReport(const std::string& file, const QString& error)
        {
            std::string reason = error.isEmpty() ? std::string("the import gave no reason") : std::string(error.toUtf8().constData());
            // A line break in the file's name would split the failure's first
            // line: wherever the name stands, it stands escaped.
            const std::string shown = printableFileName(file);
            if (shown != file)
            {
                for (std::size_t at = reason.find(file); at != std::string::npos; at = reason.find(file, at + shown.size()))
                {
                    reason.replace(at, file.size(), shown);
                }
            }
            // The reader's own messages already begin with the file and line.
            if (reason.rfind(shown + ":", 0) == 0)
            {
                return reason;
            }
            return shown + ": " + reason;
        }
    } // namespace

    int RunBatchDriver(const VQ::CommandLine& commandLine, const char* programPath)
    {
        const std::optional<std::string> config = configPath(commandLine);
        if (!config)
        {
            printUsage(programPath);
            return 1;
        }
        const bool local = commandLine.HasSwitch("local");

        const std::string projectPath(VQ::Utils::GetProjectPath().c_str());
        std::error_code code;
        if (projectPath.empty() || !std::filesystem::exists(projectPath, code))
        {
            return fail("Invalid project path: \"" + projectPath + "\". Please set a valid project.");
        }
        const std::filesystem::path assetsPath = std::filesystem::path(projectPath) / "Assets";
        // Only an Assets that is not there is "not found": one that is there
        // but cannot be used (a link loop, a file, a folder it may not enter)
        // says why, as the system says it.
        struct stat assets{};
        if (::lstat(assetsPath.c_str(), &assets) != 0 && errno == ENOENT)
        {
            return fail("Assets directory not found under project path: " + assetsPath.string());
        }
        if (const int unusable = unusableFolder(assetsPath); unusable != 0)
        {
            return fail("Assets directory under project path cannot be used: " + assetsPath.string() + ": " + std::strerror(unusable));
        }

        std::string machineId;
        if (local)
        {
            const std::optional<std::string> address = ReadHardwareAddress();
            if (!address)
            {
                return fail("Error: --local flag requires a valid MAC address, but none could be read from /sys/class/net/.");
            }
            machineId = MachineIdFromAddress(*address);
            if (machineId.empty())
            {
                return fail("Error: failed to compute MAC identifier.");
            }
            std::cout << "[--local] Using machine-specific subdirectory: " << machineId << std::endl;
        }

        const std::filesystem::path outputDir = local ? assetsPath / machineId / "Importer" : assetsPath / "Importer";
        std::filesystem::create_directories(outputDir, code);
        if (code)
        {
            return fail("Cannot create output directory " + outputDir.string() + ": " + code.message());
        }

        BatchConfig batch;
        switch (LoadBatchConfig(*config, batch))
        {
        case BatchConfigStatus::LoadFailed:
            return fail("Failed to load config file: " + *config + (batch.refusal.empty() ? "" : ": " + batch.refusal));
        case BatchConfigStatus::NotRegular:
            return fail("Failed to load config file: " + *config + ": is not a regular file");
        case BatchConfigStatus::NoElement:
            return fail("Invalid config file format");
        case BatchConfigStatus::NoMjcfFiles:
            return fail("No mjcf_files section found in config");
        case BatchConfigStatus::SeveralMjcfFiles:
            return fail(batch.refusal);
        case BatchConfigStatus::Loaded:
            break;
        }
        for (const std::string& warning : batch.warnings)
        {
            std::cerr << "Warning: " << warning << std::endl;
        }

        // Two files of one name in different folders would write one stage, the
        // later over the earlier: such a batch imports neither.
        if (const std::optional<mujoco::StageNameClash> clash = mujoco::stageNameClash(batch.files))
        {
            return fail(printableFileName(clash->first) + " and " + printableFileName(clash->second) + " would both be written as " +
                        printableFileName(clash->stage) + "; give the model files distinct names");
        }

        std::vector<ImportConfig> configs(batch.files.size());
        std::vector<std::size_t> order;
        for (std::size_t index = 0; index < batch.files.size(); ++index)
        {
            const std::string& file = batch.files[index];
            if (file.empty())
            {
                continue;
            }
            ImportConfig& importConfig = configs[index];
            importConfig.mjcf_path = file;
            importConfig.output_dir = outputDir.string();
            importConfig.model_name = std::filesystem::path(file).stem().string();
            importConfig.root_prim_path = "/rootPrim";
            importConfig.split_usd = batch.split_usd;
            importConfig.smooth_mesh = batch.smooth_mesh;
            importConfig.smooth_ratio = batch.smooth_ratio;
            importConfig.generate_global_config = batch.generate_global_config;
            importConfig.generate_lod = batch.generate_lod;
            order.push_back(index);
        }

        std::string lastStageName;
        std::size_t imported = 0;
        // Made before the conversions and ended after them: they write through it.
        ConversionOutput conversionOutput;
        ValidationAhead validations(batch.files);
        // Declared after the validations: ending it abandons them first.
        std::optional<ConversionAhead> conversions;
        if (order.size() > 1 && validations.Workers() > 1)
        {
            conversions.emplace(configs, order, validations, validations.Workers());
        }
        for (std::size_t index = 0; index < batch.files.size(); ++index)
        {
            const std::string& file = batch.files[index];
            if (file.empty())
            {
                validations.ReportPlugins();
                std::cerr << "Empty mjcf file path found" << std::endl;
                continue;
            }
            ImportConfig& importConfig = configs[index];
            // From the file, not the configuration: an import running ahead on
            // another thread changes the name it holds for the time of the call.
            lastStageName = mujoco::stageFileName(std::filesystem::path(file).stem().string());

            ConversionAhead::Outcome outcome;
            if (conversions)
            {
                outcome = conversions->Finish(index);
            }
            else
            {
                outcome.output = std::make_unique<ConversionOutput::Capture>();
                outcome.notes = std::make_unique<ImportNotes>();
                outcome.done = mujoco::createAssetFromMJCF(importConfig, outcome.error, [&validations, index]() { return validations.Take(index); });
                outcome.notes->Stop();
                outcome.output->Stop();
            }
            // The conversion's own lines were held back; the first the batch
            // prints itself follows the line that names missing plug-ins.
            validations.ReportPlugins();
            // What the reading of a model MuJoCo refused wrote depends, as its
            // notes do, on how far it got before the answer came: left out.
            if (outcome.done || !importConfig.refused_by_mujoco)
            {
                outcome.output->Replay();
            }
            const ImportNotes& notes = *outcome.notes;
            const QString& error = outcome.error;
            if (!outcome.done)
            {
                // The reason comes first, the trace's report of the failure after
                // it, then what the import noted on the way unless MuJoCo refused
                // the model (those notes would depend on when its answer came);
                // the remaining files are not imported.
                std::cerr << failureReport(file, error) << std::endl;
                VQ_Error("Mujoco", false, "import failed");
                notes.PrintAfterFailure(std::cerr, error.toUtf8().constData(), importConfig.refused_by_mujoco);
                return 1;
            }
            notes.PrintEach(std::cerr);
            ++imported;
            VQ_Printf("Pelorus", "import successful: %s", printableFileName(file).c_str());
            // The trace writes through the C stream, which holds a pipe's or a
            // file's lines back: a stop before the next flush would lose the
            // news of a model whose files are in place.
            std::fflush(stdout);
            // The stage lacks what the reader left out; the warnings say what.
            if (const std::string summary = mujoco::leftOutSummary(printableFileName(file), importConfig.left_out_elements); !summary.empty())
            {
                std::cout << summary << std::endl;
            }
        }
        // A list of empty entries (or none) imports nothing: that is no success.
        if (imported == 0)
        {
            return fail("No model was imported: the configuration names no model file");
        }
        std::cout << imported << (imported == 1 ? " model" : " models") << " imported." << std::endl;
        std::cout << "Import successful." << std::endl;

        if (batch.use_hub_cli)
        {
            std::cout << "Please run PavaneCli to process the new assets." << std::endl;
            return 0;
        }

        const std::string relativePath = local ? "Assets/" + machineId + "/Importer/" + lastStageName : "Assets/Importer/" + lastStageName;
        VQ_Printf("Pelorus", "Waiting for asset processing: %s", relativePath.c_str());
        std::fflush(stdout);
        // The asset processor serves one peer and leaves with it: a second
        // importer on the project that connected to the processor the first
        // launched lost it when the first left. The waits take turns (a lock
        // on the project folder, released when the process ends however it
        // ends), each with a processor of its own.
        const int projectFolder = ::open(projectPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (projectFolder >= 0 && ::flock(projectFolder, LOCK_EX) != 0 && errno == EINTR)
        {
        }
        const bool processed = WaitForAssetProcessing(VQStd::string(relativePath.c_str()), AssetProcessingTimeout);
        if (projectFolder >= 0)
        {
            ::close(projectFolder);
        }
        if (processed)
        {
            std::cout << "Import and processing completed successfully." << std::endl;
            return 0;
        }
        return fail("Failed to process USD asset: " + relativePath);
    }
} // namespace Mujoco
