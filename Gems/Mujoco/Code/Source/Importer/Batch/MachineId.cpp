/*
 * Finds the hardware address of the first network interface that offers one and turns it into an
 * id without colons. Interfaces are tried in sorted order, and one without a readable, non-empty
 * address line gives way to the next.
 */
#include <Importer/Batch/MachineId.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace Mujoco
{
    std::optional<std::string> ReadHardwareAddress(const std::filesystem::path& netFolder)
    {
        std::error_code code;
        if (!std::filesystem::is_directory(netFolder, code))
        {
            return std::nullopt;
        }
        std::vector<std::filesystem::path> entries;
        for (const auto& entry : std::filesystem::directory_iterator(netFolder, code))
        {
            entries.push_back(entry.path());
        }
        // Directory iteration has no fixed order; sorting makes the choice repeatable, so eth0 is
        // tried before wlan0.
        std::sort(entries.begin(), entries.end());

        for (const std::filesystem::path& entry : entries)
        {
            if (entry.filename() == "lo")
            {
                continue;
            }
            const std::filesystem::path addressFile = entry / "address";
            if (!std::filesystem::is_regular_file(addressFile, code))
            {
                continue;
            }
            std::ifstream stream(addressFile);
            if (!stream)
            {
                continue;
            }
            std::string line;
            std::getline(stream, line);
            // An empty file leaves line empty, and the search goes on.
            if (!line.empty())
            {
                return line;
            }
        }
        return std::nullopt;
    }

    std::string MachineIdFromAddress(const std::string& address)
    {
        std::string id = address;
        // remove moves the kept characters forward and erase cuts the tail: "aa:bb:0c" becomes
        // "aabb0c".
        id.erase(std::remove(id.begin(), id.end(), ':'), id.end());
        return id;
    }
} // namespace Mujoco
