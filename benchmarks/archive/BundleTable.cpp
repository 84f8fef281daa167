/*
 * Times building a bundle from a folder of small text files and extracting it again, for the
 * archive component, the zip and unzip commands, and libzip. For each tree size Run writes the
 * files, times the three builds in turn, times three extractions of the component's bundle, and
 * compares the extracted files with the text kept in memory. The timed steps record failures in
 * shared flags that are tested after the timing. The file IO, the archive interface and the
 * component are set up in that order and taken down in reverse.
 */
#include "BundleTable.h"

#include <VqToolsFramework/Archive/ArchiveComponent.h>

#include <VqFramework/Archive/Archive.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Interface/Interface.h>

#include <support/PairedTable.h>

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace BundleTable
{
    namespace
    {
        namespace fs = std::filesystem;

        constexpr std::size_t FileSize = 4096;
        constexpr int DeflateLevel = 8; // the level the archive commands deflate with

        // The results go into shell commands; the quotes keep a path with spaces in one piece.
        std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

        //! Words in random order, about as compressible as source assets.
        std::string Content(std::mt19937& random)
        {
            static const char* const words[] = { "robot", "joint", "body", "geom", "mesh", "inertial", "0.25", "-1.5", "name=", "pos=\"",
                "quat", "\n", "<", "/>", "actuator", "motor", "site", "tendon", "12", "3.14159" };
            std::string text;
            while (text.size() < FileSize)
            {
                text += words[random() % (sizeof(words) / sizeof(words[0]))];
                text += ' ';
            }
            // Cuts the last word so that each file is exactly 4,096 bytes and never empty, which
            // ExtractedIntact relies on.
            text.resize(FileSize);
            return text;
        }

        // A file that is missing or cannot be opened gives an empty string and no error. As the
        // expected contents are never empty, the comparison in ExtractedIntact then fails as it
        // should.
        std::string ReadFile(const fs::path& path)
        {
            std::ifstream file(path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            return text.str();
        }

        //! A folder of count files, a hundred to a subfolder, and the relative names in order.
        struct Tree
        {
            fs::path m_folder;
            // m_names and m_contents run in parallel: the same index gives a file's relative name
            // and its bytes.
            std::vector<std::string> m_names;
            std::vector<std::string> m_contents;
        };

        bool MakeTree(const fs::path& folder, int count, Tree& tree)
        {
            // Seeding with the count gives a tree of a given size the same bytes in each run.
            std::mt19937 random(static_cast<unsigned>(count));
            tree.m_folder = folder;
            for (int index = 0; index < count; ++index)
            {
                const std::string name = "group" + std::to_string(index / 100) + "/entry" + std::to_string(index) + ".xml";
                std::error_code error;
                // The error is not looked at, because a folder that could not be made leaves the
                // stream below unopened, and the test of file reports that.
                fs::create_directories((folder / name).parent_path(), error);
                std::ofstream file(folder / name, std::ios::binary);
                tree.m_names.push_back(name);
                tree.m_contents.push_back(Content(random));
                file << tree.m_contents.back();
                if (!file)
                {
                    return false;
                }
            }
            return true;
        }

        //! Every file of the tree is in the extracted folder with its bytes.
        bool ExtractedIntact(const Tree& tree, const fs::path& folder)
        {
            // Goes by the tree's own list, so extra files in the extracted folder go unnoticed;
            // the first missing or different file ends the check.
            for (std::size_t index = 0; index < tree.m_names.size(); ++index)
            {
                if (ReadFile(folder / tree.m_names[index]) != tree.m_contents[index])
                {
                    std::fprintf(stderr, "%s: %s is missing or differs\n", folder.c_str(), tree.m_names[index].c_str());
                    return false;
                }
            }
            return true;
        }

        bool LibzipBuild(const fs::path& archivePath, const fs::path& folder)
        {
            int error = 0;
            // The two flags together start from an empty archive whether or not the file exists.
            zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
            if (!archive)
            {
                return false;
            }
            bool added = true;
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            {
                if (!entry.is_regular_file())
                {
                    continue;
                }
                // Names are relative to the folder and use forward slashes, so the bundle holds
                // group2/entry250.xml and not the temporary path.
                const std::string name = fs::relative(entry.path(), folder).generic_string();
                // Start 0 and length -1 mean the whole file. libzip does not read it here:
                // reading, compressing and writing happen in zip_close, so the files must stay in
                // place until then.
                zip_source_t* source = zip_source_file(archive, entry.path().c_str(), 0, -1);
                // A successful zip_file_add takes over the source. After a failure it still
                // belongs to the caller, hence the zip_source_free below, which accepts null as
                // well.
                const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
                if (index < 0)
                {
                    zip_source_free(source);
                    added = false;
                    break;
                }
                added = zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, DeflateLevel) == 0;
            }
            if (!added)
            {
                zip_discard(archive);
                return false;
            }
            return zip_close(archive) == 0;
        }

        bool LibzipExtract(const fs::path& archivePath, const fs::path& destination)
        {
            int error = 0;
            zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
            if (!archive)
            {
                return false;
            }
            bool written = true;
            std::vector<char> buffer;
            const zip_int64_t count = zip_get_num_entries(archive, 0);
            for (zip_int64_t index = 0; index < count && written; ++index)
            {
                zip_stat_t stat;
                // The entry is opened only if its stat succeeded, since stat.size and stat.name
                // are used below.
                zip_file_t* file = zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0
                    ? zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0)
                    : nullptr;
                if (!file)
                {
                    written = false;
                    break;
                }
                buffer.resize(stat.size);
                written = zip_fread(file, buffer.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
                zip_fclose(file);
                const fs::path target = destination / stat.name;
                std::error_code ignored;
                fs::create_directories(target.parent_path(), ignored);
                std::FILE* out = written ? std::fopen(target.c_str(), "wb") : nullptr;
                written = out && std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
                // fclose comes ahead of written in the condition, so the file is closed even after
                // a short write. Its result counts because buffered bytes may reach the disk only
                // at this point.
                written = out && std::fclose(out) == 0 && written;
            }
            zip_discard(archive);
            return written;
        }

        // A path that does not exist counts as success, so the first round can clear bundles and
        // folders that were never made.
        bool Remove(const fs::path& path)
        {
            std::error_code error;
            fs::remove_all(path, error);
            return !error;
        }
    } // namespace

    int Run()
    {
        // Tested before anything is created or registered, so this early return has nothing to
        // undo.
        if (std::system("command -v zip > /dev/null 2>&1 && command -v unzip > /dev/null 2>&1") != 0)
        {
            std::fprintf(stderr, "the bundle table needs the zip and unzip commands\n");
            return 1;
        }
        std::string pattern = (fs::temp_directory_path() / "vqbundlebenchXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
        {
            return 1;
        }
        const fs::path root = pattern;

        VQ::IO::LocalFileIO fileIO;
        // The pak benchmarks may have set a direct file IO of their own: it is put back at the end.
        VQ::IO::FileIOBase* const previousDirect = VQ::IO::FileIOBase::GetDirectInstance();
        VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        VQ::IO::FileIOBase::SetDirectInstance(&fileIO);
        // Registered before the component is activated and unregistered after it is deactivated,
        // so the interface is there for the component's whole active life.
        VQ::IO::Archive archiveSystem;
        VQ::Interface<VQ::IO::IArchive>::Register(&archiveSystem);
        VqToolsFramework::ArchiveComponent component;
        component.Activate();

        bool intact = true;
        std::vector<VqBenchmark::PairedRow> rows;
        for (const int count : { 100, 1000, 10000 })
        {
            Tree tree;
            const fs::path folder = root / ("tree" + std::to_string(count));
            if (!MakeTree(folder, count, tree))
            {
                intact = false;
                break;
            }
            const fs::path ours = root / "ours.pak";
            const fs::path zipped = root / "zipped.zip";
            const fs::path libzipped = root / "libzip.zip";
            // Both counts are odd, so the median is the time of an actual round.
            const int rounds = count >= 10000 ? 3 : 7;
            bool built = true;
            // Clearing all three bundles makes each build start from nothing; zip would otherwise
            // update the archive it finds.
            const auto removeBundles = [&] { built = Remove(ours) && Remove(zipped) && Remove(libzipped) && built; };
            // The work stands before && built here and in the other builders, so a step still runs
            // after an earlier failure while the flag stays false. get() waits for the result,
            // which puts the whole job inside the timed call.
            const auto buildOurs = [&] { built = component.CreateArchive(ours.string().c_str(), folder.string().c_str()).get() && built; };
            // The cd makes the stored names relative to the folder, and zip is not started if it
            // fails. The -8 must match DeflateLevel, which the libzip side uses.
            const auto buildZip = [&]
            { built = std::system(("cd " + Quoted(folder) + " && zip -q -r -8 " + Quoted(zipped) + " .").c_str()) == 0 && built; };
            const auto buildLibzip = [&] { built = LibzipBuild(libzipped, folder) && built; };
            // The order of the three builders must match the column titles given to PrintTable,
            // and the same goes for the extractions below.
            rows.push_back(VqBenchmark::TimeInTurn("build", count, rounds, removeBundles, { buildOurs, buildZip, buildLibzip }));
            // Each run's preparation removed the other bundles: build each once more for the sizes and the extraction.
            removeBundles();
            buildOurs();
            buildZip();
            buildLibzip();
            if (!built)
            {
                std::fprintf(stderr, "building a bundle of %d files failed\n", count);
                intact = false;
                break;
            }

            // Every side extracts the bundle the framework built.
            const fs::path destinations[3] = { root / "ours", root / "unzipped", root / "libzip" };
            bool extracted = true;
            rows.push_back(VqBenchmark::TimeInTurn("extract", count, rounds,
                [&]
                {
                    for (const fs::path& destination : destinations)
                    {
                        // With the folders gone before a run, each side creates its files anew and
                        // none is overwritten.
                        extracted = Remove(destination) && extracted;
                    }
                },
                { [&] { extracted = component.ExtractArchive(ours.string().c_str(), destinations[0].string().c_str()).get() && extracted; },
                    [&]
                    {
                        // With -o unzip overwrites without asking, so it cannot stop to wait for
                        // an answer.
                        extracted = std::system(("unzip -q -o " + Quoted(ours) + " -d " + Quoted(destinations[1])).c_str()) == 0 && extracted;
                    },
                    [&] { extracted = LibzipExtract(ours, destinations[2]) && extracted; } }));
            // The last preparation removed every destination but the last one: check each side's output after one more run.
            const fs::path* const last = &destinations[2];
            // Relies on libzip being the last timed run, whose output is still there. The other
            // two sides extract once more, untimed, before they are compared.
            extracted = extracted && ExtractedIntact(tree, *last);
            extracted = extracted && component.ExtractArchive(ours.string().c_str(), destinations[0].string().c_str()).get() &&
                ExtractedIntact(tree, destinations[0]);
            extracted = extracted && std::system(("unzip -q -o " + Quoted(ours) + " -d " + Quoted(destinations[1])).c_str()) == 0 &&
                ExtractedIntact(tree, destinations[1]);
            if (!extracted)
            {
                std::fprintf(stderr, "extracting the bundle of %d files failed or gave other bytes\n", count);
                intact = false;
                break;
            }
            std::error_code error;
            std::printf("%d files of %zu bytes: bundle %ju bytes, zip %ju, libzip %ju\n", count, FileSize, fs::file_size(ours, error),
                fs::file_size(zipped, error), fs::file_size(libzipped, error));
            // Frees the disk space before the next, ten times larger tree. The bundles need no
            // removal here, as the next size's preparation clears the same paths.
            Remove(folder);
        }

        component.Deactivate();
        VQ::Interface<VQ::IO::IArchive>::Unregister(&archiveSystem);
        VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        VQ::IO::FileIOBase::SetDirectInstance(previousDirect);
        Remove(root);
        // One failed size suppresses the whole table, including rows already measured for smaller
        // trees.
        if (intact)
        {
            VqBenchmark::PrintTable("Bundles of 4 KiB files beside zip, unzip and libzip, files (medians)", { "archive commands", "zip/unzip", "libzip" },
                rows);
        }
        return intact ? 0 : 1;
    }
} // namespace BundleTable
