// Pack reading beside Debian's unzip, on archives that Debian's zip makes from
// random files (random names, folders, sizes and contents, stored, deflated
// or both in one archive): the pack lists what `unzip -l` lists and reads
// what `unzip -p` prints, with every local header and CRC checked.

#include <VqFramework/Archive/ZipDirCacheFactory.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Support/RandomRounds.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::IO::ZipDir;

    struct File
    {
        std::string m_name;
        std::string m_data;
        bool m_stored = false; //!< added by a second zip run with -0
    };
    using Listing = std::map<std::string, std::string>; //!< name to contents

    // Returns 1 to 6 files with distinct names. All choices come from the passed generator in a
    // fixed order, so the same generator state gives the same files; adding or moving a draw
    // changes what a seed produces.
    std::vector<File> RandomFiles(std::mt19937& random)
    {
        static constexpr char nameCharacters[] = "abcXYZ019_-.";
        // Gives a number from 0 to bound - 1. The bound must be at least 1, because 0 - 1 wraps to
        // the largest size_t.
        auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
        std::vector<File> files(1 + below(6));
        std::map<std::string, bool> taken;
        for (File& file : files)
        {
            // Folders are single letters that no file name starts with, so a path is never both a file and a folder.
            do
            {
                // A rejected name is drawn again from nothing; without the clear, the retry would
                // append to it. "d" and "D" count as different folders, so two paths may differ in
                // case alone and must still both be read.
                file.m_name.clear();
                for (std::size_t folders = below(3); folders > 0; --folders)
                {
                    file.m_name += std::string(1, "dDe"[below(3)]) + "/";
                }
                file.m_name += std::string(1, "fgh"[below(3)]);
                for (std::size_t length = below(8); length > 0; --length)
                {
                    // sizeof counts the closing null character, so 1 is taken off to keep it out
                    // of the names.
                    file.m_name += nameCharacters[below(sizeof(nameCharacters) - 1)];
                }
            } while (taken.count(file.m_name));
            taken[file.m_name] = true;

            // About one file in ten may reach 69999 bytes, the others stay below 3000. Either draw
            // can give 0, so empty files occur too.
            const std::size_t size = below(10) == 0 ? below(70000) : below(3000);
            // About half the files repeat three characters and deflate well; the others hold
            // random bytes, which deflate can hardly shrink.
            const bool repetitive = below(2) == 0;
            file.m_data.resize(size);
            for (char& c : file.m_data)
            {
                c = static_cast<char>(repetitive ? "ab\n"[below(3)] : below(256));
            }
            file.m_stored = below(4) == 0;
        }
        return files;
    }

    class ZipToolOracle : public ::testing::Test
    {
    protected:
        void SetUp() override { VQ::IO::FileIOBase::SetDirectInstance(&m_fileIO); }
        // The instance points at a member, so it must be cleared before the fixture is destroyed.
        void TearDown() override { VQ::IO::FileIOBase::SetDirectInstance(nullptr); }

        static bool HaveTools() { return std::system("command -v zip > /dev/null 2>&1 && command -v unzip > /dev/null 2>&1") == 0; }

        // Runs a shell command inside the temp folder and tells whether it exited with 0. The
        // folder change and the command are joined by &&, so the command does not run when the
        // change fails.
        bool Run(const std::string& command) const { return std::system(("cd '" + m_temp.Path() + "' && " + command + " 2>/dev/null").c_str()) == 0; }

        // Binary mode keeps the bytes as they are. An empty file and one that cannot be opened
        // both give an empty string, so callers check the command that wrote the file first.
        std::string Read(const std::string& relative) const
        {
            std::ifstream file(m_temp.Path(relative), std::ios::binary);
            std::stringstream bytes;
            bytes << file.rdbuf();
            return bytes.str();
        }

        //! Packs the files with zip in a fresh folder: deflated first, then the stored ones added with -0.
        bool MakeArchive(const std::vector<File>& files) const
        {
            // zip adds to an archive that already exists, so an a.zip left from the round before
            // would bring its entries into this one.
            std::filesystem::remove_all(m_temp.Path("src"));
            std::filesystem::remove(m_temp.Path("a.zip"));
            std::string deflated;
            std::string stored;
            for (const File& file : files)
            {
                m_temp.Write("src/" + file.m_name, file.m_data);
                (file.m_stored ? stored : deflated) += file.m_name + "\n";
            }
            m_temp.Write("deflated.list", deflated);
            m_temp.Write("stored.list", stored);
            // zip -@ reads one name per line from standard input. A group without names is
            // skipped, since zip fails when it has nothing to pack. The second run adds to the
            // archive the first one made, or creates it when every file is stored.
            return (deflated.empty() || Run("cd src && zip -q -X ../a.zip -@ < ../deflated.list")) &&
                (stored.empty() || Run("cd src && zip -q -X -0 ../a.zip -@ < ../stored.list"));
        }

        //! What unzip says the archive holds: the names and sizes of `unzip -l`, cut from the bytes of `unzip -p`.
        bool ListByUnzip(Listing& listing) const
        {
            // The second command prints the contents back to back, without names or separators, in
            // the order of the first one's table.
            if (!Run("unzip -l a.zip > list.txt") || !Run("unzip -p a.zip > data.bin"))
            {
                return false;
            }
            std::istringstream lines(Read("list.txt"));
            const std::string data = Read("data.bin");
            std::size_t offset = 0;
            std::string line;
            bool inTable = false;
            while (std::getline(lines, line))
            {
                // The first dashed line opens the table and the second closes it, which keeps the
                // totals line below it out of the listing.
                if (line.rfind("---------", 0) == 0)
                {
                    if (inTable)
                    {
                        break;
                    }
                    inTable = true;
                    continue;
                }
                if (!inTable)
                {
                    continue;
                }
                // "  <length>  <date> <time>   <name>"
                std::istringstream fields(line);
                std::size_t length = 0;
                std::string date;
                std::string time;
                fields >> length >> date >> time;
                std::string name;
                std::getline(fields >> std::ws, name);
                if (!name.empty() && name.back() != '/')
                {
                    // With lengths 3 and 5, the first name gets bytes 0 to 2, the second gets
                    // bytes 3 to 7, and offset ends at 8.
                    listing[name] = data.substr(offset, length);
                    offset += length;
                }
            }
            // Bytes left over or missing mean that the lengths and the output do not describe the
            // same files.
            return offset == data.size();
        }

        // Reads the files of one folder into the listing under their full paths, then calls itself
        // for each subfolder. The prefix is empty at the root and otherwise ends in '/', so folder
        // "d" inside "e" yields names such as "e/d/f".
        static void Collect(FileEntryTree& tree, const std::string& prefix, Cache& cache, Listing& listing, std::string& errors)
        {
            for (auto it = tree.GetFileBegin(); it != tree.GetFileEnd(); ++it)
            {
                const std::string name = prefix + std::string(it->first.Native().data(), it->first.Native().size());
                FileEntry* entry = it->second.get();
                std::string data(entry->lSizeUncompressed, '\0');
                const ErrorEnum result = cache.ReadFile(entry, nullptr, data.data());
                if (result != ZD_ERROR_SUCCESS)
                {
                    // A failed read is noted and the walk goes on, so one message can name several
                    // bad entries.
                    errors += name + ": " + Error{ result }.getError() + "; ";
                }
                listing[name] = data;
            }
            for (auto it = tree.GetDirBegin(); it != tree.GetDirEnd(); ++it)
            {
                Collect(*it->second, prefix + std::string(it->first.Native().data(), it->first.Native().size()) + "/", cache, listing, errors);
            }
        }

        //! Empty when the pack and unzip agree on the archive zip made of the files.
        std::string Compare(const std::vector<File>& files)
        {
            if (!MakeArchive(files))
            {
                return "zip failed";
            }
            Listing expected;
            if (!ListByUnzip(expected))
            {
                return "unzip failed or its listing does not cover its output";
            }
            // Must exist before the pack is opened, so that warnings from opening count as well as
            // those from reading.
            VqTest::RecordingTrace trace;
            CacheFactory factory(CacheFactory::CheckLocalHeadersAndCrc, CacheFactory::OpenReadOnly);
            CachePtr cache = factory.New(m_temp.Path("a.zip").c_str());
            if (!cache)
            {
                return "the pack does not open";
            }
            Listing actual;
            std::string errors;
            Collect(*cache->GetRoot(), "", *cache, actual, errors);
            // NumFiles is compared besides the maps, because a name met twice would fold into one
            // key of actual and go unnoticed.
            if (!errors.empty() || actual != expected || cache->NumFiles() != expected.size() || !trace.Warnings().empty())
            {
                std::string names;
                for (const auto& [name, data] : actual)
                {
                    auto found = expected.find(name);
                    names += name + (found == expected.end() ? " (unzip lacks it)" : found->second != data ? " (differs)" : "") + ", ";
                }
                for (const auto& [name, data] : expected)
                {
                    names += actual.count(name) ? "" : name + " (the pack lacks it), ";
                }
                return "the pack reads " + names + errors + (trace.Warnings().empty() ? "" : "warning: " + trace.Warnings()[0]);
            }
            return {};
        }

        static std::string Describe(const std::vector<File>& files)
        {
            std::string text;
            for (const File& file : files)
            {
                text += file.m_name + " (" + std::to_string(file.m_data.size()) + " bytes" + (file.m_stored ? ", stored" : "") + ") ";
            }
            return text;
        }

        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
    };

    TEST_F(ZipToolOracle, PacksOfRandomFilesReadAsUnzipReadsThem)
    {
        if (!HaveTools())
        {
            GTEST_SKIP() << "Debian's zip and unzip are not installed";
        }
        std::size_t archives = 0;
        std::size_t entries = 0;
        VqTest::ForEachRandomCase(3,
            [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
            {
                const std::vector<File> files = RandomFiles(random);
                ++archives;
                entries += files.size();
                if (const std::string problem = Compare(files); !problem.empty())
                {
                    // Each candidate is packed and read again from the start. An empty one is
                    // ruled out: no archive would be made, unzip would fail, and Compare would
                    // report that as a problem, so the sequence could shrink to nothing.
                    const std::vector<File> small =
                        VqTest::ShrinkSequence(files, [&](const std::vector<File>& candidate) { return !candidate.empty() && !Compare(candidate).empty(); });
                    ADD_FAILURE() << VqTest::SeedText(seed, round) << ": " << Describe(files) << "shrinks to " << Describe(small) << ": " << Compare(small);
                    return false;
                }
                return true;
            });
        std::printf("[ zip ] %zu archives of %zu files read alike\n", archives, entries);
    }
} // namespace
