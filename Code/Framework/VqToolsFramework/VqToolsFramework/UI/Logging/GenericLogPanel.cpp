/*
 * Turns log text into lines in one shared model and shows them through a filter in each tab.
 * FillFromFile hands a file's bytes to ParseData, which sends the parsed lines through AddLogLine;
 * they are stored at once but announced to the views later, as a batch, by CommitAddedLines.
 * Failures to read become a warning line in the same model, so they appear where the log would
 * have been.
 */
#include <VqToolsFramework/UI/Logging/GenericLogPanel.h>

#include <VqCore/IO/FileIO.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <limits>
#include <memory>
#include <new>

#include <sys/stat.h>

namespace VqToolsFramework::LogPanel
{
    GenericLogPanel::GenericLogPanel(QWidget* parent)
        : BaseLogPanel(parent)
    {
    }

    QWidget* GenericLogPanel::CreateTab(const TabSettings& settings)
    {
        auto* tab = new GenericLogTab(this, settings);
        tab->SetDataSource(&m_lines);
        // SetCurrentItemsExpandToFit reaches only the tabs that exist when it is called, so a new
        // one has to pick up the stored choice here.
        tab->SetCurrentItemExpandsToFit(m_currentItemsExpandToFit);
        return tab;
    }

    void GenericLogPanel::AddLogLine(Logging::LogLine& line)
    {
        m_lines.AppendLine(line);
        // One queued commit serves all lines added before the event loop runs: 500 lines post one
        // call, not 500.
        if (!m_commitPending)
        {
            m_commitPending = true;
            QMetaObject::invokeMethod(this, "CommitAddedLines", Qt::QueuedConnection);
        }
    }

    void GenericLogPanel::CommitAddedLines()
    {
        // Cleared before the announcement, so a line added by a handler during it queues a commit
        // of its own.
        m_commitPending = false;
        m_lines.CommitAdd();
    }

    void GenericLogPanel::ParseData(const char* data, VQ::u64 length)
    {
        Logging::LogLine::ParseLog(data, length, [this](Logging::LogLine& line) { AddLogLine(line); });
        // Makes the rows visible before returning. The commit that AddLogLine queued still
        // arrives, finds no added lines and does nothing.
        CommitAddedLines();
    }

    void GenericLogPanel::AddWarning(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        Logging::LogLine line(utf8.constData(), "LOGGING", Logging::LogLine::LogType::Warn, Logging::LogLine::Now());
        AddLogLine(line);
        CommitAddedLines();
    }

    void GenericLogPanel::FillFromFile(const VQStd::string& path)
    {
        // Used only when no global file object is set; declared out here so that it lives until
        // the last Close.
        std::unique_ptr<VQ::IO::LocalFileIO> ownIO;
        VQ::IO::FileIOBase* io = VQ::IO::FileIOBase::GetInstance();
        if (io == nullptr)
        {
            ownIO = std::make_unique<VQ::IO::LocalFileIO>();
            io = ownIO.get();
        }
        const QString shownPath = QString::fromUtf8(path.data(), static_cast<int>(path.size()));

        // A named pipe blocks the open until something writes to it, a device may never end: only a regular
        // file is read. A path that names nothing here is left to the open, which reports it.
        VQ::IO::FixedMaxPath resolved;
        const char* localPath = io->ResolvePath(resolved, VQ::IO::PathView(path)) ? resolved.c_str() : path.c_str();
        struct stat status;
        // stat follows symbolic links, so a link to a regular file passes.
        if (::stat(localPath, &status) == 0 && !S_ISREG(status.st_mode))
        {
            AddWarning(QStringLiteral("unable to open the log file at %1: not a regular file").arg(shownPath));
            return;
        }

        VQ::IO::HandleType handle = VQ::IO::InvalidHandle;
        if (!io->Open(path.c_str(), VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary, handle))
        {
            AddWarning(QStringLiteral("unable to open the log file at %1").arg(shownPath));
            return;
        }
        VQ::u64 size = 0;
        if (!io->Size(handle, size))
        {
            AddWarning(QStringLiteral("unable to read the size of the log file at %1").arg(shownPath));
            io->Close(handle);
            return;
        }
        // The length is the file's word: a sparse or runaway log may be longer than any buffer this process can
        // have, which is then a file it cannot read, not a reason to end the editor.
        std::unique_ptr<char[]> data(size < std::numeric_limits<std::size_t>::max() ? new (std::nothrow) char[static_cast<std::size_t>(size) + 1] : nullptr);
        // Null data means either a size whose + 1 would not fit or a failed allocation. An empty
        // file is no error: the read is skipped and parsing gets length 0.
        if (!data || (size > 0 && !io->Read(handle, data.get(), size, true)))
        {
            // The path is filled in last, so a percent sequence in a file name is not taken for a
            // placeholder.
            AddWarning(QStringLiteral("Unable to read %1 bytes from log file %2").arg(size).arg(shownPath));
            io->Close(handle);
            return;
        }
        // Uses the extra byte: a file of 10 bytes has 11 allocated and the terminator at index 10,
        // outside the length passed on.
        data[static_cast<std::size_t>(size)] = '\0';
        ParseData(data.get(), size);
        io->Close(handle);
    }

    void GenericLogPanel::SetCurrentItemsExpandToFit(bool expandToFit)
    {
        m_currentItemsExpandToFit = expandToFit;
        // The search is recursive, which it must be, as the pages become children of the tab
        // widget's inner stack.
        for (GenericLogTab* tab : findChildren<GenericLogTab*>())
        {
            tab->SetCurrentItemExpandsToFit(expandToFit);
        }
    }

    GenericLogTab::GenericLogTab(QWidget* parent, const TabSettings& settings)
        : BaseLogView(parent)
    {
        // Set before a source is attached, so the first filtering already follows these settings.
        m_filter.SetTabSettings(settings);
    }

    void GenericLogTab::SetDataSource(QAbstractItemModel* source)
    {
        m_filter.setSourceModel(source);
        ConnectModelToView(&m_filter);
    }
} // namespace VqToolsFramework::LogPanel
