#pragma once
// File path fields edit through a read-only browse field: the browse button
// opens a save dialog, the clear button empties the path. Paths are stored
// relative to one of the folders the asset processor watches; a file chosen
// outside them is refused with a message box that offers to choose again.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <QObject>
#include <QString>
#include <QWidget>

namespace VqQtComponents
{
    class BrowseEdit;
}

namespace VqToolsFramework
{
    //! The watch folder of a source the asset system knows joined with the path, else the first asset-safe
    //! folder in which the path's folder exists joined with it; empty when neither gives one.
    VQ::IO::Path GetAbsolutePathFromRelativePath(const VQ::IO::Path& relativePath);

    class PropertyFilePathCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyFilePathCtrl, VQ::SystemAllocator);

        explicit PropertyFilePathCtrl(QWidget* parent = nullptr);

        const VQ::IO::Path& GetFilePath() const { return m_currentFilePath; }
        void SetFilter(const QString& filter) { m_filter = filter; }
        const QString& GetFilter() const { return m_filter; }
        void SetDefaultFileName(VQ::IO::Path path) { m_defaultFileName = std::move(path); }
        //! Where the dialog starts: the current file's location, else the project folder (with the default name).
        QString GetPreselectedFilePath() const;
        //! A dialog's answer: stored relative to its watched folder, refused outside them; empty does nothing.
        void HandleNewFilePathSelected(const QString& path);
        void OnOpenButtonClicked();
        void OnClearButtonClicked();
        VqQtComponents::BrowseEdit* GetBrowseEdit() const { return m_browseEdit; }

    signals:
        void FilePathChanged();

    public slots:
        void SetFilePath(const VQ::IO::Path& path);

    private:
        VqQtComponents::BrowseEdit* m_browseEdit = nullptr;
        VQ::IO::Path m_currentFilePath{ VQ::IO::PosixPathSeparator };
        QString m_filter;
        VQ::IO::Path m_defaultFileName{ VQ::IO::PosixPathSeparator };
    };

    class PropertyFilePathHandler
        : public QObject
        , public PropertyHandler<VQ::IO::Path, PropertyFilePathCtrl>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyFilePathHandler, VQ::SystemAllocator);

        static constexpr VQ::u32 DefaultAssetId = 0x1A7B1141;
        static constexpr VQ::u32 SourceAssetFilterPatternId = 0xA72F23DC;

        VQ::u32 GetHandlerName() const override { return 0x697C1C6C; } // "filepath"
        bool IsDefaultHandler() const override { return true; }
        QWidget* CreateGUI(QWidget* parent) override;
        //! The clear button ends the edit inside its own click, and an editor that rebuilds then gives the control
        //! up: the control goes once the click is over.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }
        void ConsumeAttribute(PropertyFilePathCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyFilePathCtrl* widget, VQ::IO::Path& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(std::size_t index, PropertyFilePathCtrl* widget, const VQ::IO::Path& instance, InstanceDataNode* node) override;
    };

    void RegisterFilePathHandler();
} // namespace VqToolsFramework
