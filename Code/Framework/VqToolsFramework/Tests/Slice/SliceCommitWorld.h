#pragma once
// The slice world with what a commit needs around it: an editor host that
// checks files out when allowed and keeps the undo history, local files in a
// project folder and a user folder (some reported read-only), and readers of
// the files a commit writes.

#include "Slice/SliceWorld.h"
#include <Editor/UndoTestHost.h>

#include <VqToolsFramework/Slice/SliceTransaction.h>

#include <Settings/SettingsTempFolder.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace VqSliceTest
{
    using VqToolsFramework::SliceUtilities::SliceTransaction;

    //! The editor host: checks files out when allowed, and keeps the undo history.
    class CheckoutHost : public VqTest::UndoTestHost
    {
    public:
        bool RequestEditForFileBlocking(const char* path, const char* progress, const VqToolsFramework::RequestEditProgressCallback&) override
        {
            m_checkouts.push_back(std::string(path) + " | " + progress);
            return m_allowCheckout;
        }
        //! Answers later, from the tick bus's queue, as a source-control round trip would; or, dropping, never, and
        //! lets go of the callback as a provider that goes away with its queue does.
        void RequestEditForFile(const char* path, VqToolsFramework::RequestEditResultCallback callback) override
        {
            m_asyncCheckouts.push_back(path);
            if (m_dropCheckouts)
            {
                return;
            }
            VQ::TickBus::QueueFunction([callback, allow = m_allowCheckout]() { callback(allow); });
        }
        bool m_allowCheckout = true;
        bool m_dropCheckouts = false;
        std::vector<std::string> m_checkouts;
        std::vector<std::string> m_asyncCheckouts;
    };

    //! Local files, some of which it reports read-only (permission bits do not stop a test run as root).
    class ReadOnlyAwareFileIO : public VQ::IO::LocalFileIO
    {
    public:
        bool IsReadOnly(const char* path) override { return m_readOnly.count(path) != 0 || LocalFileIO::IsReadOnly(path); }
        std::set<std::string> m_readOnly;
    };

    class SliceCommitTest : public SliceWorld
    {
    protected:
        void SetUp() override
        {
            SliceWorld::SetUp();
            std::filesystem::create_directories(m_temp.Path("project"));
            std::filesystem::create_directories(m_temp.Path("user"));
            m_fileIO.SetAlias("@projectroot@", m_temp.Path("project").c_str());
            m_fileIO.SetAlias("@user@", m_temp.Path("user").c_str());
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_target = m_temp.Path("project/door.slice");
        }
        void TearDown() override
        {
            VQ::IO::FileIOBase::SetInstance(nullptr);
            SliceWorld::TearDown();
        }

        static std::string Error(const SliceTransaction::Result& result) { return result.IsSuccess() ? "success" : result.GetError().c_str(); }

        //! The root entity of a slice file; null when it cannot be read.
        std::unique_ptr<VQ::Entity> Load(const std::string& path)
        {
            const VQ::ObjectStream::FilterDescriptor noLoads([](const VQ::Data::AssetFilterInfo&) { return false; });
            return std::unique_ptr<VQ::Entity>(VQ::Utils::LoadObjectFromFile<VQ::Entity>(path.c_str(), &m_app.Serialize(), noLoads));
        }
        static std::string Contents(const std::string& path)
        {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        void WriteOldTarget() { std::ofstream(m_target) << "old"; }

        VqTest::SettingsTempFolder m_temp;
        ReadOnlyAwareFileIO m_fileIO;
        CheckoutHost m_host;
        std::string m_target;
    };

} // namespace VqSliceTest
