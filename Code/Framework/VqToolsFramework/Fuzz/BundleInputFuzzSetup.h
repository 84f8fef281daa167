#pragma once
// What the bundle-input fuzzers share: a quiet trace, the application's
// serialize and JSON contexts with the bundle classes reflected, and a local
// file IO, made once per process.

#include "../../VqCore/Fuzz/QuietTrace.h"
#include "../../../TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <VqToolsFramework/Asset/AssetSeedManager.h>

#include <VqFramework/Asset/AssetSeedList.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Asset/AssetCommon.h>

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
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
        }

        QuietTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        VQ::IO::LocalFileIO m_fileIO;
    };
} // namespace VqFuzz
