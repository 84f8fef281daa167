#pragma once
// Seed-manager tests: platform catalogs written into a temporary cache, and
// the application's contexts answered by a stub with the seed, asset-list and
// catalog classes reflected, so that JSON and object-stream files both work.

#include "AssetCatalog/PlatformCatalogFixture.h"

#include <VqToolsFramework/Asset/AssetSeedManager.h>

#include <Common/ReflectionApplicationStub.h>

#include <VqFramework/Asset/AssetSeedList.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace VqTest
{
    //! The local file IO, but one file reads as read-only (file modes do not stop a test run as root);
    //! installed for its lifetime.
    class ReadOnlyFileIO : public VQ::IO::LocalFileIO
    {
    public:
        explicit ReadOnlyFileIO(std::string readOnlyPath)
            : m_readOnlyPath(std::move(readOnlyPath))
            , m_previous(VQ::IO::FileIOBase::GetInstance())
        {
            VQ::IO::FileIOBase::SetInstance(nullptr);
            VQ::IO::FileIOBase::SetInstance(this);
        }
        ~ReadOnlyFileIO() override
        {
            VQ::IO::FileIOBase::SetInstance(nullptr);
            VQ::IO::FileIOBase::SetInstance(m_previous);
        }
        bool IsReadOnly(const char* filePath) override { return m_readOnlyPath == filePath || LocalFileIO::IsReadOnly(filePath); }

    private:
        std::string m_readOnlyPath;
        VQ::IO::FileIOBase* m_previous;
    };

    class SeedManagerTest : public PlatformCatalogTest
    {
    protected:
        using PlatformFlags = VQ::PlatformDefaults::PlatformFlags;
        using PlatformId = VQ::PlatformDefaults::PlatformId;

        static constexpr PlatformFlags Pc = PlatformFlags::Platform_PC;
        static constexpr PlatformFlags Linux = PlatformFlags::Platform_LINUX;
        static constexpr PlatformFlags Provo = PlatformFlags::Platform_PROVO;

        void SetUp() override
        {
            PlatformCatalogTest::SetUp();
            for (VQ::SerializeContext* context : { &m_context.Get(), &m_application.Serialize() })
            {
                if (context != &m_context.Get())
                {
                    VqFramework::AssetRegistry::ReflectSerialize(context);
                }
                VqFramework::SeedInfo::Reflect(context);
                VqToolsFramework::AssetSeedManager::Reflect(context);
            }
        }

        //! Writes a file of the given bytes under the temporary folder and returns its full path.
        std::string WriteFile(const std::string& relative, const std::string& bytes)
        {
            const std::string path = File(relative);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream(path, std::ios::binary) << bytes;
            return path;
        }

        static std::string ReadFile(const std::string& path)
        {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }

        ReflectionApplicationStub m_application;
    };
} // namespace VqTest
