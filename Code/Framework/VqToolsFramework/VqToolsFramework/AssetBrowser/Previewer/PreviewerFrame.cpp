/*
 * Holds one previewer at a time and changes it to suit the entry. Display asks the handlers on the
 * request bus for a factory, then reuses the current previewer or installs a new one, while Clear
 * puts the empty one back. Both replace the widget through InstallPreviewer, which deletes the old
 * one.
 */
#include <VqToolsFramework/AssetBrowser/Previewer/PreviewerFrame.h>

#include <VqToolsFramework/AssetBrowser/Previewer/EmptyPreviewer.h>

#include <VqCore/EBus/Policies.h>

#include <QVBoxLayout>

namespace VqToolsFramework::AssetBrowser
{
    PreviewerFrame::PreviewerFrame(QWidget* parent)
        : QFrame(parent)
    {
        // The layout must be set before Clear, because InstallPreviewer adds the widget to it.
        setLayout(new QVBoxLayout());
        Clear();
    }

    void PreviewerFrame::Clear()
    {
        if (m_previewer && m_previewer->GetName() == EmptyPreviewer::Name)
        {
            return;
        }
        InstallPreviewer(new EmptyPreviewer());
    }

    const PreviewerFactory* PreviewerFrame::FindPreviewerFactory(const AssetBrowserEntry* entry) const
    {
        VQ::EBusAggregateResults<const PreviewerFactory*> answers;
        PreviewerRequestBus::BroadcastResult(answers, &PreviewerRequests::GetPreviewerFactory, entry);
        // Handlers without a previewer answer null and are skipped.
        for (const PreviewerFactory* factory : answers.values)
        {
            if (factory)
            {
                return factory;
            }
        }
        return nullptr;
    }

    void PreviewerFrame::InstallPreviewer(Previewer* previewer)
    {
        // The frame always shows a previewer; and the shown one, installed again, must not be deleted first.
        if (!previewer)
        {
            Clear();
            return;
        }
        if (previewer == m_previewer)
        {
            return;
        }
        delete m_previewer.data();
        m_previewer = previewer;
        // Adding to the layout makes the frame the parent, so an empty previewer created without
        // one is owned from here on.
        layout()->addWidget(m_previewer);
    }

    void PreviewerFrame::Display(const AssetBrowserEntry* entry)
    {
        const PreviewerFactory* factory = FindPreviewerFactory(entry);
        if (!factory)
        {
            Clear();
            return;
        }
        // The same kind of previewer is kept and just given the new entry, which works only if its
        // name equals its factory's.
        if (m_previewer && m_previewer->GetName() == factory->GetName())
        {
            m_previewer->Display(entry);
            return;
        }
        // The factory is a plug-in's: one that makes nothing leaves the empty previewer, never no previewer.
        Previewer* previewer = factory->CreatePreviewer(this);
        if (!previewer)
        {
            Clear();
            return;
        }
        InstallPreviewer(previewer);
        m_previewer->Display(entry);
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_PreviewerFrame.cpp"
