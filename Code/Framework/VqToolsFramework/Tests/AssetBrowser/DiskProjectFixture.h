#pragma once
// A project on disk for the tests of the views' file operations: a temporary
// folder as scan folder 1 of an entry tree shown by the real asset browser
// model, holding a.txt (file 10, text "text of a"), a source with the product
// a.product, and a fake asset processor that records every change request.
// A test adds its own files and folders, on disk and in the tree at once.

#include "AssetBrowser/EntryTreeLookup.h"
#include "AssetBrowser/FakeChangeProcessor.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Support/MessageContext.h>

#include <filesystem>
#include <string>

namespace VqTest
{
    class DiskProjectTest : public EditorTest
    {
    protected:
        using Entry = VqToolsFramework::AssetBrowser::AssetBrowserEntry;

        DiskProjectTest()
        {
            m_world.ScanFolder(1, m_root.c_str());
            AddFile(10, "a.txt", "text of a");
            m_world.Source(10, 100, SmallProjectSourceGuid);
            m_world.Product(SmallProjectSourceGuid, 0, "a.product");
            m_model.SetRootEntry(ShareRoot(m_world));
        }

        //! Writes the file below the project, with the folders it needs, and records it.
        void AddFile(VQ::s64 fileId, const std::string& relative, const std::string& text)
        {
            m_disk.Write(relative, text);
            m_world.File(fileId, 1, relative.c_str());
        }
        //! Makes the folder below the project and records it.
        void AddFolder(VQ::s64 fileId, const std::string& relative)
        {
            std::filesystem::create_directories(m_disk.Path() / relative);
            m_world.File(fileId, 1, relative.c_str(), true);
        }
        //! The first entry of that kind and name.
        const Entry* EntryNamed(const std::string& name, Entry::AssetEntryType type) { return FindEntry(*m_world.m_root, name, type); }

        RecordingTrace m_trace;
        VqFrameworkTest::MessageContext m_messages;
        TempFolder m_disk;
        std::string m_root = m_disk.Path().string();
        FakeChangeProcessor m_processor;
        EntryTreeWorld m_world;
        VqToolsFramework::AssetBrowser::AssetBrowserModel m_model;
    };
} // namespace VqTest
