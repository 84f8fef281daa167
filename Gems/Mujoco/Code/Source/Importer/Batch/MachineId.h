#pragma once
// The per-machine folder name of --local: the hardware address of the first
// network interface (in name order, loopback skipped) without its colons.

#include <filesystem>
#include <optional>
#include <string>

namespace Mujoco
{
    //! The first non-empty address line of the interfaces below netFolder;
    //! nothing when the folder is missing or no interface has one.
    std::optional<std::string> ReadHardwareAddress(const std::filesystem::path& netFolder = "/sys/class/net");

    //! The address with every ':' removed, letter case kept.
    std::string MachineIdFromAddress(const std::string& address);
} // namespace Mujoco
