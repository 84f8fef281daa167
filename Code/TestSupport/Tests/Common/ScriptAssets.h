#pragma once
// Script assets made in memory for tests that run scripts through the
// script component: the source compiled as the asset builder would (checked
// text under the builder's name), or kept as bare text without a name.

#include <VqFramework/Script/ScriptCompile.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Script/ScriptAsset.h>

#include <gtest/gtest.h>

#include <string>

namespace VqTest
{
    //! A new script asset under a random id holding the source, compiled under the file name unless `compiled` is false.
    inline VQ::Data::Asset<VQ::ScriptAsset> MakeScriptAsset(const std::string& source, bool compiled, const char* fileName)
    {
        VQ::Data::Asset<VQ::ScriptAsset> asset = VQ::Data::AssetManager::Instance().CreateAsset(
            VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid(), VQ::Data::AssetLoadBehavior::PreLoad);
        if (compiled)
        {
            VQ::IO::MemoryStream input(source.data(), source.size());
            VqFramework::ScriptCompileRequest request;
            request.m_sourceFile = fileName;
            request.m_input = &input;
            EXPECT_TRUE(VqFramework::CompileScript(request).IsSuccess());
            asset.Get()->m_data = request.m_luaScriptDataOut;
        }
        else
        {
            asset.Get()->m_data.m_script.assign(source.begin(), source.end());
        }
        return asset;
    }
} // namespace VqTest
