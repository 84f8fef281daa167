#pragma once
// The pop-up list the user picks a component type from, to add it to the
// entities shown in the inspector: addable types in a tree of categories,
// narrowed by a search text (a case-insensitive regular expression), with a
// count of how many of the entities already have each type. Activating a type
// asks the editor entity model to add it to every entity and closes the
// palette. Category rows remember whether they were expanded, by their text,
// across rebuilds. GUI thread only.

#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteUtil.h>

#include <VqCore/Component/EntityId.h>

#include <QFrame>
#include <QMap>
#include <QRegularExpression>
#include <QStandardItemModel>

#include <span>

class QLineEdit;
class QTreeView;

namespace VqToolsFramework
{
    //! The palette's tree model; its one column is headed "Components".
    class ComponentPaletteModel : public QStandardItemModel
    {
    public:
        using QStandardItemModel::QStandardItemModel;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    };

    class ComponentPaletteWidget : public QFrame
    {
        Q_OBJECT
    public:
        //! Data role of a row that holds a component type: the type's class data; 0 for a category row.
        static constexpr int ClassDataRole = Qt::UserRole + 1;

        ComponentPaletteWidget(QWidget* parent, bool showSearchFrame);
        ~ComponentPaletteWidget() override;

        //! Takes the inputs, rebuilds the tree and shows the palette; the search text stays.
        void Populate(VQ::SerializeContext* serializeContext, const VQStd::vector<VQ::EntityId>& selectedEntityIds,
            const ComponentFilter& componentFilter, std::span<const VQ::ComponentServiceType> serviceFilter,
            std::span<const VQ::ComponentServiceType> incompatibleServiceFilter);
        void Present();

        QTreeView* GetTree() const { return m_componentTree; }
        QLineEdit* GetSearchText() const { return m_searchText; }
        ComponentPaletteModel* GetModel() const { return m_componentModel; }

    signals:
        void OnAddComponentBegin();
        void OnAddComponentEnd();
        void OnAddComponentCancel();

    public slots:
        void UpdateContent();
        void QueueUpdateSearch();
        void UpdateSearch();
        void ClearSearch();
        void ActivateSelection(const QModelIndex& index);
        void ExpandCategory(const QModelIndex& index);
        void CollapseCategory(const QModelIndex& index);
        void FocusSearchBox();
        void FocusComponentTree();

    protected:
        bool eventFilter(QObject* object, QEvent* event) override;
        bool event(QEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;

    private:
        //! Removes empty category rows below the item; true when nothing is left under it.
        bool BranchHasNoChildren(QStandardItem* item);
        void SetExpanded(QModelIndex index);

        QRegularExpression m_searchExpression;
        QFrame* m_searchFrame = nullptr;
        QLineEdit* m_searchText = nullptr;
        QTreeView* m_componentTree = nullptr;
        ComponentPaletteModel* m_componentModel = nullptr;
        VQ::SerializeContext* m_serializeContext = nullptr;
        VQStd::vector<VQ::EntityId> m_selectedEntityIds;
        ComponentFilter m_componentFilter;
        VQStd::vector<VQ::ComponentServiceType> m_serviceFilter;
        VQStd::vector<VQ::ComponentServiceType> m_incompatibleServiceFilter;
        QMap<QString, bool> m_categoryExpandedState;
    };
} // namespace VqToolsFramework
