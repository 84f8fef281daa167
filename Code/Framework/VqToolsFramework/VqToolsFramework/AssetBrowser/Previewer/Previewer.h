#pragma once
// Previewers show one asset browser entry in the picker's preview pane. They
// are plug-ins: each answers on the previewer request bus whether it has a
// factory for an entry; without one the pane shows the empty previewer.

#include <VqCore/EBus/EBus.h>

#include <QWidget>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;

    class Previewer : public QWidget
    {
        Q_OBJECT
    public:
        explicit Previewer(QWidget* parent = nullptr)
            : QWidget(parent)
        {
        }
        ~Previewer() override = default;

        //! Left to the plug-ins; the frame never calls it.
        virtual void Clear() const = 0;
        virtual void Display(const AssetBrowserEntry* entry) = 0;
        //! The kind of previewer; equal to the name of the factory that makes it.
        virtual const QString& GetName() const = 0;
    };

    class PreviewerFactory
    {
    public:
        virtual ~PreviewerFactory() = default;
        //! A new previewer, owned by the caller.
        virtual Previewer* CreatePreviewer(QWidget* parent = nullptr) const = 0;
        virtual bool IsEntrySupported(const AssetBrowserEntry* entry) const = 0;
        virtual const QString& GetName() const = 0;
    };

    //! Handlers are asked in connection order; the first factory offered wins.
    class PreviewerRequests : public VQ::EBusTraits
    {
    public:
        virtual ~PreviewerRequests() = default;
        //! Null when the handler has no previewer for the entry.
        virtual const PreviewerFactory* GetPreviewerFactory(const AssetBrowserEntry* entry) const = 0;
    };
    using PreviewerRequestBus = VQ::EBus<PreviewerRequests>;
} // namespace VqToolsFramework::AssetBrowser
