#pragma once
// A running asset system for the product tests: the shared asset fixture
// (jobs, streamer, asset manager, test catalog) with a name dictionary, a
// recording trace, and a serialize context that knows the hardware
// interface's descriptors and the image, buffer and model products. Helpers
// save products through a handler and write them as catalog files.

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAssetView.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/Image/ImageAsset.h>
#include <Lumora/RPI.Reflect/Image/ImageMipChainAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImagePoolAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelAssetHandler.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>
#include <Lumora/RPI.Reflect/Model/MorphTargetMetaAsset.h>
#include <Lumora/RPI.Reflect/Model/SkinMetaAsset.h>
#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <Lumora/RHI/ReflectSystemComponent.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/ReflectionApplicationStub.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace RpiTest
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::Data::AssetData;
    using VQ::Data::AssetId;

    class ProductAssetTest : public VqAssetTest::AssetFixture
    {
    protected:
        void SetUp() override
        {
            if (!VQ::NameDictionary::IsReady())
            {
                VQ::NameDictionary::Create();
                m_ownsNames = true;
            }
            VqAssetTest::AssetFixture::SetUp();
            VQ::SerializeContext* context = &m_application.Serialize();
            AssetData::Reflect(context);
            VQ::Name::Reflect(context);
            VQ::RHI::ReflectSystemComponent::Reflect(context);
            ImageAsset::Reflect(context);
            ImageMipChainAsset::Reflect(context);
            StreamingImageAsset::Reflect(context);
            StreamingImagePoolAsset::Reflect(context);
            StreamingImageControllerAsset::Reflect(context);
            AttachmentImageAsset::Reflect(context);
            ResourcePoolAsset::Reflect(context);
            BufferAsset::Reflect(context);
            BufferAssetView::Reflect(context);
            ModelLodAsset::Reflect(context);
            ModelAsset::Reflect(context);
            MorphTargetMetaAsset::Reflect(context);
            SkinMetaAsset::Reflect(context);
            // Built products are entered in the manager, which hands them back to their handler when they go.
            Register<ImageMipChainAssetHandler>();
            Register<AssetHandler<StreamingImageAsset>>();
            Register<AssetHandler<StreamingImagePoolAsset>>();
            Register<AssetHandler<AttachmentImageAsset>>();
            Register<AssetHandler<ResourcePoolAsset>>();
            Register<AssetHandler<BufferAsset>>();
            Register<AssetHandler<ModelLodAsset>>();
            Register<ModelAssetHandler>();
            Register<AssetHandler<MorphTargetMetaAsset>>();
            Register<AssetHandler<SkinMetaAsset>>();
            m_trace.Clear();
        }

        void TearDown() override
        {
            VqAssetTest::AssetFixture::TearDown();
            if (m_ownsNames)
            {
                VQ::NameDictionary::Destroy();
            }
        }

        VQ::SerializeContext* Context() { return &m_application.Serialize(); }

        //! A handler owned by the manager, whose catalog is the test catalog.
        template<class HandlerT>
        HandlerT* Register()
        {
            auto* handler = new HandlerT();
            VQ::Data::AssetTypeList types;
            handler->GetHandledAssetTypes(types);
            VQ::Data::AssetManager::Instance().RegisterHandler(handler, types.front());
            VQ::Data::AssetManager::Instance().RegisterCatalog(m_catalog, types.front());
            return handler;
        }
        template<class T>
        static VQ::Data::AssetHandler& HandlerOf()
        {
            return *VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<T>::Uuid());
        }

        //! The asset written by the handler in its save form.
        static std::vector<VQ::u8> Save(VQ::Data::AssetHandler& handler, AssetData& asset)
        {
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            EXPECT_TRUE(handler.SaveAssetData(Asset<AssetData>(&asset, VQ::Data::AssetLoadBehavior::Default), &stream));
            return std::vector<VQ::u8>(bytes.begin(), bytes.end());
        }

        //! Loads the bytes into the asset object through the handler.
        static VQ::Data::AssetHandler::LoadResult Load(VQ::Data::AssetHandler& handler, AssetData& asset, const std::vector<VQ::u8>& bytes)
        {
            auto stream = std::make_shared<VQ::Data::AssetDataStream>();
            stream->Open(VQStd::vector<VQ::u8>(bytes.begin(), bytes.end()));
            return handler.LoadAssetData(Asset<AssetData>(&asset, VQ::Data::AssetLoadBehavior::Default), stream, {});
        }

        //! Writes the bytes as a product file entered in the catalog under the id.
        void AddProduct(const AssetId& id, const std::string& name, const std::vector<VQ::u8>& bytes, const VQ::Data::AssetType& type)
        {
            const std::string path = (m_folder / name).string();
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            m_catalog->Add(id, path, type);
        }

        bool SawError(const std::string& text) const
        {
            const auto errors = m_trace.Messages("error");
            return std::find(errors.begin(), errors.end(), text) != errors.end();
        }
        std::size_t Count(const std::string& kind, const std::string& text) const
        {
            const auto messages = m_trace.Messages(kind);
            return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), text));
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        bool m_ownsNames = false;
    };
} // namespace RpiTest
