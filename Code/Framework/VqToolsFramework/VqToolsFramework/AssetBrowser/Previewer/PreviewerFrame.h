#pragma once
// The picker's preview pane: it holds exactly one previewer, made by the first
// factory a plug-in offers for the entry, reused while the same kind of
// factory answers, and the empty previewer otherwise.

#include <VqToolsFramework/AssetBrowser/Previewer/Previewer.h>

#include <QFrame>
#include <QPointer>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;
    class PreviewerFactory;

    class PreviewerFrame : public QFrame
    {
        Q_OBJECT
    public:
        explicit PreviewerFrame(QWidget* parent = nullptr);

        void Display(const AssetBrowserEntry* entry);
        //! Shows the empty previewer (kept when already shown).
        void Clear();
        const PreviewerFactory* FindPreviewerFactory(const AssetBrowserEntry* entry) const;
        //! Replaces the current previewer without displaying anything in it.
        void InstallPreviewer(Previewer* previewer);
        Previewer* GetPreviewer() const { return m_previewer.data(); }

    private:
        //! A child widget, which its owner may delete behind the frame's back.
        QPointer<Previewer> m_previewer;
    };
} // namespace VqToolsFramework::AssetBrowser
