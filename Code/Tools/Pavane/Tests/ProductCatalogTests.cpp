#include <ProductCatalog.h>

#include <Tests/Support/BoundedAddressSpace.h>
#include <Tests/Support/MessageContext.h>

#include <VqFramework/Asset/AssetRegistry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;

    // The catalog file is stored data in the cache. What stands at its name when it is no regular file is a
    // catalog that does not load and is written anew: a FIFO once held the platform's choice until a writer
    // came, and a link to a device was read until memory ran out. Each choice runs in a child with bounded
    // memory and time,
    // forked where the test stands, so that it writes in this test's cache.
    TEST(PavaneProductCatalogDeathTest, ACatalogThatIsNoRegularFileIsWrittenAnewWithoutWaiting)
    {
        struct Case
        {
            const char* what;
            std::function<int(const fs::path&)> plant;
        };
        const Case cases[] = {
            { "a FIFO", [](const fs::path& catalog) { return ::mkfifo(catalog.c_str(), 0600); } },
            { "a link to a device", [](const fs::path& catalog) { return ::symlink("/dev/zero", catalog.c_str()); } },
        };
        const fs::path cache = fs::temp_directory_path() / ("pavane_catalog_" + std::to_string(::getpid()));
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            std::error_code ignored;
            fs::remove_all(cache, ignored);
            fs::create_directories(cache / "pc");
            const fs::path catalogFile = cache / "pc" / Pavane::ProductCatalog::FileName;
            ASSERT_EQ(c.plant(catalogFile), 0);
            const auto chooseAndSave = [&]
            {
                VqTest::BoundAddressSpace(rlim_t(1) << 30);
                ::alarm(10);
                VqFrameworkTest::MessageContext messages;
                VqFramework::AssetRegistry::ReflectSerialize(&messages.Get());
                Pavane::ProductCatalog catalog(cache);
                std::_Exit(catalog.SetPlatform("pc") && !catalog.Find("robot.usda") && catalog.Save() ? 0 : 1);
            };
            EXPECT_EXIT(chooseAndSave(), ::testing::ExitedWithCode(0), "assetcatalog.xml is not a regular file");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(catalogFile)));
        }
        std::error_code ignored;
        fs::remove_all(cache, ignored);
    }
} // namespace
