/*
 * Builds temporary folders with one subfolder per network interface, each holding an address file,
 * and checks which address is read from them and that the id is that address without its colons.
 */
#include <Importer/Batch/MachineId.h>

#include <Common/TempFolder.h>

#include <gtest/gtest.h>

namespace
{
    TEST(MachineIdTest, FirstInterfaceInNameOrderWithAnAddressWins)
    {
        MujocoTest::TempFolder net;
        net.Write("lo/address", "00:00:00:00:00:00\n");
        net.Write("eth1/address", "aa:bb:cc:dd:ee:02\n");
        net.Write("eth0/address", "\n");               // empty line: next interface
        // Name order is bond0, eth0, eth1, lo, wlan0, so two unusable entries must be passed over
        // before eth1 supplies the address.
        std::filesystem::create_directories(net.Path() / "bond0"); // no address file
        net.Write("wlan0/address", "AA:BB:CC:DD:EE:03\n");

        const auto address = Mujoco::ReadHardwareAddress(net.Path());
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(*address, "aa:bb:cc:dd:ee:02");
        EXPECT_EQ(Mujoco::MachineIdFromAddress(*address), "aabbccddee02");
    }

    TEST(MachineIdTest, LinkedAddressFilesCountAndZeroAddressesAreAccepted)
    {
        MujocoTest::TempFolder net;
        const std::string real = net.Write("devices/x/address", "00:00:00:00:00:00\n");
        std::filesystem::create_directories(net.Path() / "net" / "enp1");
        // The address is reachable only through a link, so a lookup that ignored links would find
        // nothing here.
        std::filesystem::create_symlink(real, net.Path() / "net" / "enp1" / "address");

        const auto address = Mujoco::ReadHardwareAddress(net.Path() / "net");
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(Mujoco::MachineIdFromAddress(*address), "000000000000");
    }

    TEST(MachineIdTest, NothingWhenOnlyLoopbackOrNoFolder)
    {
        MujocoTest::TempFolder net;
        // The previous test accepts the same zero address under enp1, so it is the name lo that
        // rules this one out, not the value.
        net.Write("lo/address", "00:00:00:00:00:00\n");
        EXPECT_FALSE(Mujoco::ReadHardwareAddress(net.Path()).has_value());
        EXPECT_FALSE(Mujoco::ReadHardwareAddress(net.Path() / "missing").has_value());
        EXPECT_EQ(Mujoco::MachineIdFromAddress(":::"), "");
    }
} // namespace
