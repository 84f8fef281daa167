#pragma once
// What the bundle-input fuzzers share: a quiet trace, the application's
// serialize and JSON contexts with the bundle classes reflected, and a local
// file IO, made once per process.

#include "../../VqCore/Fuzz/QuietTrace.h"
#include "../../../TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <VqToolsFramework/Asset/AssetBundler.h>
#include <VqToolsFramework/Asset/AssetFileInfoListComparison.h>
#include <VqToolsFramework/Asset/AssetSeedManager.h>

#include <VqFramework/Asset/AssetSeedList.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Asset/AssetCommon.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace VqFuzz
{
    struct BundleInputSetup
    {
        BundleInputSetup()
        {
            VQ::Data::AssetId::Reflect(&m_application.Serialize());
            VQ::Data::AssetInfo::Reflect(&m_application.Serialize());
            VqFramework::SeedInfo::Reflect(&m_application.Serialize());
            VqToolsFramework::AssetSeedManager::Reflect(&m_application.Serialize());
            VqToolsFramework::AssetBundleSettings::Reflect(&m_application.Serialize());
            VqToolsFramework::AssetFileInfoListComparison::Reflect(&m_application.Serialize());
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
        }

        //! A fresh temporary folder's file of the given name, for readers that take a path.
        static std::string TemporaryFile(const char* name)
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "vqbundlefuzz-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr)
            {
                std::abort();
            }
            return pattern + "/" + name;
        }

        static void Write(const std::string& path, const std::uint8_t* data, std::size_t size)
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }

        QuietTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        VQ::IO::LocalFileIO m_fileIO;
    };
} // namespace VqFuzz
