/*
 * Checks that layers stored in a zip package can be addressed, opened and composed, and that
 * damaged archives and paths holding no regular file are refused with a stated reason. StoredZip
 * builds archives in memory; the SdfPackage fixture writes one to disk beside a scene that
 * references it, so its tests go from archive bytes through layers to a composed stage. The
 * refusal tests share the table NotAFileCases, whose functions turn an attempted open into a
 * string that RefusedAsNoFile then judges. A fixture test works in a directory named after it,
 * remade in SetUp and removed in TearDown.
 */
#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/ar/packageUtils.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/zipFile.h>
#include <pxr/usd/usd/primCompositionQuery.h>
#include <pxr/usd/usd/stage.h>

#include <Tests/Support/BoundedAddressSpace.h>
#include <Tests/Support/ReadBesideFifo.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace
{
    using namespace pxr;
    namespace fs = std::filesystem;

    TEST(ArPackagePaths, SplitAndJoin)
    {
        struct Case
        {
            const char* path;
            bool packageRelative;
            const char* outer;
            const char* outerRest;
            const char* inner;
            const char* innerRest;
        };
        // The nested row tells the two splits apart: the outer one cuts at the first bracket,
        // giving "a.usdz" and "b.usdz[c.usda]", the inner one at the last, giving "a.usdz[b.usdz]"
        // and "c.usda". "[x]" has no package before its bracket, so it counts as a plain path and
        // comes back whole with an empty rest.
        const Case cases[] = {
            { "/a/robot.usdz[robot.usda]", true, "/a/robot.usdz", "robot.usda", "/a/robot.usdz", "robot.usda" },
            { "a.usdz[b.usdz[c.usda]]", true, "a.usdz", "b.usdz[c.usda]", "a.usdz[b.usdz]", "c.usda" },
            { "/a/plain.usda", false, "/a/plain.usda", "", "/a/plain.usda", "" },
            { "[x]", false, "[x]", "", "[x]", "" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ArIsPackageRelativePath(c.path), c.packageRelative) << c.path;
            const auto outer = ArSplitPackageRelativePathOuter(c.path);
            EXPECT_EQ(outer.first, c.outer) << c.path;
            EXPECT_EQ(outer.second, c.outerRest) << c.path;
            const auto inner = ArSplitPackageRelativePathInner(c.path);
            EXPECT_EQ(inner.first, c.inner) << c.path;
            EXPECT_EQ(inner.second, c.innerRest) << c.path;
            if (c.packageRelative)
            {
                EXPECT_EQ(ArJoinPackageRelativePath(outer.first, outer.second), c.path);
                EXPECT_EQ(ArJoinPackageRelativePath(inner.first, inner.second), c.path);
            }
        }
    }

    // A zip archive of stored files, as .usdz packages are written.
    std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // Bytes are written low first by shifting, as zip requires, so the result does not depend
        // on the byte order of the host.
        auto u16 = [](std::string& o, uint32_t v) {
            o += static_cast<char>(v & 0xff);
            o += static_cast<char>((v >> 8) & 0xff);
        };
        auto u32 = [&](std::string& o, uint32_t v) {
            u16(o, v & 0xffff);
            u16(o, v >> 16);
        };
        // Bitwise CRC-32, as zip stores it. The term 0u - (c & 1u) is all ones when the low bit is
        // set and zero otherwise, so the polynomial is mixed in only for a set bit, without a
        // branch.
        auto crc = [](const std::string& s) {
            uint32_t c = 0xffffffffu;
            for (unsigned char ch : s)
            {
                c ^= ch;
                for (int k = 0; k < 8; ++k)
                {
                    c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
                }
            }
            return ~c;
        };
        std::string out, central;
        for (const auto& [name, data] : files)
        {
            // Taken before the local header is written, because the central entry must point at
            // the header and not at the data. The first file gets offset 0.
            const uint32_t offset = static_cast<uint32_t>(out.size());
            u32(out, 0x04034b50u);
            u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0);
            // Compressed and uncompressed size are the same number, since the method field above
            // is 0, meaning stored.
            u32(out, crc(data)), u32(out, static_cast<uint32_t>(data.size())), u32(out, static_cast<uint32_t>(data.size()));
            u16(out, static_cast<uint32_t>(name.size())), u16(out, 0);
            out += name + data;
            u32(central, 0x02014b50u);
            u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
            u32(central, crc(data)), u32(central, static_cast<uint32_t>(data.size())),
                u32(central, static_cast<uint32_t>(data.size()));
            u16(central, static_cast<uint32_t>(name.size())), u16(central, 0), u16(central, 0), u16(central, 0),
                u16(central, 0);
            u32(central, 0), u32(central, offset);
            central += name;
        }
        // The directory can only be appended once the local entries are complete; its offset is
        // the size of the output at that moment, and the end record below repeats it for readers
        // that start from the end.
        const uint32_t cdOffset = static_cast<uint32_t>(out.size());
        out += central;
        u32(out, 0x06054b50u);
        u16(out, 0), u16(out, 0), u16(out, static_cast<uint32_t>(files.size())), u16(out, static_cast<uint32_t>(files.size()));
        u32(out, static_cast<uint32_t>(central.size())), u32(out, cdOffset), u16(out, 0);
        return out;
    }

    class SdfPackage : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            dir = fs::temp_directory_path() /
                  ("usd_package_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
            // Clears what a run that never reached TearDown left behind. The death test relies on
            // this too: its child process runs SetUp again on the same directory and must not find
            // the parent's link there.
            fs::remove_all(dir);
            fs::create_directories(dir / "meshes");
            // robot.usda comes first because the first file of a package is the layer that opening
            // the package gives. The stream is a temporary, so the file is flushed and closed at
            // the end of the statement, before a test reads it.
            std::ofstream(dir / "robot.usdz", std::ios::binary) << StoredZip({
                { "robot.usda", "#usda 1.0\n(\n    defaultPrim = \"Robot\"\n)\ndef Xform \"Robot\" (\n"
                                "    prepend references = @parts/arm.usda@</Arm>\n)\n{\n    int r = 1\n}\n" },
                { "parts/arm.usda", "#usda 1.0\ndef Mesh \"Arm\"\n{\n    int a = 2\n}\n" },
            });
            std::ofstream(dir / "scene.usda") << "#usda 1.0\ndef \"World\" (\n    references = @./robot.usdz@\n)\n{\n}\n";
        }
        void TearDown() override { fs::remove_all(dir); }
        fs::path dir;
    };

    TEST_F(SdfPackage, LayersInsideAPackageOpenWithPackageRelativePaths)
    {
        const std::string package = (dir / "robot.usdz").string();
        SdfLayerRefPtr root = SdfLayer::FindOrOpen(package);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->GetRealPath(), package + "[robot.usda]");
        SdfLayerRefPtr arm = SdfLayer::FindOrOpen(package + "[parts/arm.usda]");
        ASSERT_TRUE(arm);
        EXPECT_TRUE(arm->GetPrimAtPath(SdfPath("/Arm")));
        EXPECT_EQ(SdfLayer::Find(package), root);
        // Set only after the opens that succeed, so it holds just the two failures below, in
        // order: the refused save at index 0, the missing file at index 1. The size is asserted
        // first to keep that index in range.
        TfErrorMark mark;
        EXPECT_FALSE(root->Save());
        EXPECT_FALSE(SdfLayer::FindOrOpen(package + "[missing.usda]"));
        ASSERT_EQ(mark.GetErrors().size(), 2u);
        EXPECT_NE(mark.GetErrors()[1].find("holds no file 'missing.usda'"), std::string::npos);
    }

    TEST_F(SdfPackage, StagesComposeThroughPackagesAndTheQueryNamesPackagedLayers)
    {
        // The scene names no prim in its reference, so defaultPrim leads to Robot, which brings r;
        // Robot in turn references Arm, which brings a = 2.
        UsdStageRefPtr stage = UsdStage::Open((dir / "scene.usda").string());
        ASSERT_TRUE(stage);
        UsdPrim world = stage->GetPrimAtPath(SdfPath("/World"));
        int a = 0, r = 0;
        EXPECT_TRUE(world.GetAttribute(TfToken("r")).Get(&r));
        EXPECT_TRUE(world.GetAttribute(TfToken("a")).Get(&a)); // nested reference inside the package
        EXPECT_EQ(a, 2);
        const auto arcs = UsdPrimCompositionQuery(world).GetCompositionArcs();
        ASSERT_EQ(arcs.size(), 3u); // root, the package, the packaged arm
        const std::string package = (dir / "robot.usdz").string();
        EXPECT_EQ(arcs[1].GetTargetLayer()->GetRealPath(), package + "[robot.usda]");
        EXPECT_EQ(arcs[2].GetTargetLayer()->GetRealPath(), package + "[parts/arm.usda]");
        EXPECT_EQ(ArSplitPackageRelativePathOuter(arcs[2].GetTargetLayer()->GetRealPath()).first, package);
    }

    TEST(SdfZipFile, DamagedOrCompressedArchivesFailWithAReason)
    {
        const std::string good = StoredZip({ { "a.usda", "#usda 1.0\n" } });
        ASSERT_TRUE(SdfZipFile::OpenFromBytes(good, "good.usdz").IsValid());
        // The archive is 120 bytes long: 46 for the local entry, 52 for the directory and 22 for
        // the end record. A cut at any n from 0 to 119 therefore loses at least the last byte of
        // the end record.
        for (std::size_t n = 0; n < good.size(); ++n)
        {
            const SdfZipFile cut = SdfZipFile::OpenFromBytes(good.substr(0, n), "cut.usdz");
            EXPECT_FALSE(cut.IsValid()) << n;
            EXPECT_NE(cut.GetError().find("cut.usdz: not a readable zip archive"), std::string::npos) << n;
            std::string flipped = good;
            flipped[n] = static_cast<char>(flipped[n] ^ 0xff);
            SdfZipFile::OpenFromBytes(flipped, "flipped.usdz"); // must not crash
        }
        std::string compressed = good;
        compressed[8] = 8; // deflate in the local header
        // The method field lies 8 bytes into a local header but 10 into a central one, so both are
        // changed to agree. Here the central header starts at 46 and its method is at 56.
        const std::size_t central = compressed.find("PK\x01\x02");
        compressed[central + 10] = 8;
        EXPECT_NE(SdfZipFile::OpenFromBytes(compressed, "c.usdz").GetError().find("must be stored uncompressed"),
                  std::string::npos);
    }

    // What stands at a layer's path when it is no regular file: a FIFO once held the open for a writer, a
    // folder read as an empty layer, and a link to a device read until memory ran out. Each open gives the
    // error it posted, or "opened".
    struct NotAFileCase
    {
        const char* what;
        const char* name;
        std::function<std::string(const std::string&)> open;
    };

    std::string PostedError(bool opened, const TfErrorMark& mark)
    {
        // The open has already run when this body starts, and the mark is passed by reference, so
        // it holds the errors of that open. The empty case is tested first because back() needs an
        // element.
        return opened ? "opened" : mark.GetErrors().empty() ? "no error posted" : mark.GetErrors().back();
    }

    // The mark is made before the open so that it catches what the open posts. The last row reads
    // the archive directly and takes the error from the returned object instead. Names repeat
    // across rows, so a test must remove what it put at a path before the next row.
    const NotAFileCase NotAFileCases[] = {
        { "a text layer opened", "pipe.usda",
            [](const std::string& path) { TfErrorMark mark; return PostedError(bool(SdfLayer::FindOrOpen(path)), mark); } },
        { "a package opened", "pipe.usdz",
            [](const std::string& path) { TfErrorMark mark; return PostedError(bool(SdfLayer::FindOrOpen(path)), mark); } },
        { "a layer imported", "pipe.usda",
            [](const std::string& path) { TfErrorMark mark; return PostedError(SdfLayer::CreateAnonymous()->Import(path), mark); } },
        { "a package read", "pipe.usdz",
            [](const std::string& path) { const SdfZipFile zip = SdfZipFile::Open(path); return zip.IsValid() ? "opened" : zip.GetError(); } },
    };

    bool RefusedAsNoFile(const std::string& error, const fs::path& path)
    {
        return error.find(path.string()) != std::string::npos && error.find("not a regular file") != std::string::npos;
    }

    TEST_F(SdfPackage, AFifoOrAFolderAtALayersPathIsRefusedWithoutWaiting)
    {
        for (const NotAFileCase& c : NotAFileCases)
        {
            SCOPED_TRACE(c.what);
            const fs::path path = dir / c.name;
            const std::string fifoError = VqTest::ReadBesideFifo(path, [&] { return c.open(path.string()); });
            EXPECT_TRUE(RefusedAsNoFile(fifoError, path)) << fifoError;
            fs::remove(path);

            // The same path is used again, now for a folder, which is why the FIFO had to be
            // removed first.
            fs::create_directory(path);
            const std::string folderError = c.open(path.string());
            EXPECT_TRUE(RefusedAsNoFile(folderError, path)) << folderError;
            fs::remove(path);
        }
    }

    using SdfPackageDeathTest = SdfPackage;

    TEST_F(SdfPackageDeathTest, ALinkToADeviceIsRefusedWithoutReadingIt)
    {
        // In this style the child starts the test program afresh and runs this test up to the exit
        // check, rather than going on from a bare fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        for (const NotAFileCase& c : NotAFileCases)
        {
            SCOPED_TRACE(c.what);
            const fs::path link = dir / c.name;
            fs::create_symlink("/dev/zero", link);
            // In a child with bounded memory: a reader of the device ends there instead of filling the machine.
            const auto refusedInBoundedMemory = [&]
            {
                VqTest::BoundAddressSpace(rlim_t(1) << 30);
                // Leaves at once with the verdict as exit code, skipping TearDown and static
                // destructors in the child. The parent passes only on code 0, so running out of
                // memory or dying by a signal also fails.
                std::_Exit(RefusedAsNoFile(c.open(link.string()), link) ? 0 : 1);
            };
            EXPECT_EXIT(refusedInBoundedMemory(), ::testing::ExitedWithCode(0), "");
            fs::remove(link);
        }
    }
} // namespace
