#pragma once
// A tree view that owns a state saver, re-attaches it whenever its model or
// selection model changes, and lets subclasses name the rows shown expanded
// when nothing was recorded for them. The saver captures when the view goes,
// unless a subclass gave the defaults that capture would need.

#include <VqCore/base.h>

#include <QSet>
#include <QString>
#include <QTreeView>

#include <memory>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class QTreeViewStateSaver;

    class QTreeViewWithStateSaving : public QTreeView
    {
        Q_OBJECT
    public:
        explicit QTreeViewWithStateSaving(QWidget* parent = nullptr);
        ~QTreeViewWithStateSaving() override;

        //! Replaces any saver by a new one for the id and attaches it.
        bool InitializeTreeViewSaving(VQ::u32 storageId);
        //! As InitializeTreeViewSaving with the caller's saver, which the view then owns.
        bool SetupSaver(QTreeViewStateSaver* saver);

        void setModel(QAbstractItemModel* model) override;
        void setSelectionModel(QItemSelectionModel* selectionModel) override;

        void CaptureTreeViewSnapshot() const;
        // These need a saver; without one they do nothing.
        void ApplyTreeViewSnapshot() const;
        void WriteTreeViewStateTo(QSet<QString>& expanded);
        void ReadTreeViewStateFrom(QSet<QString>& expanded);
        //! Records the current state, then stops listening.
        void PauseTreeViewSaving();
        //! Listens again; nothing is re-applied.
        void UnpauseTreeViewSaving();

        virtual bool IsIndexExpandedByDefault(const QModelIndex& index) const;

        static void Reflect(VQ::ReflectContext* context);

    private:
        std::unique_ptr<QTreeViewStateSaver> m_treeStateSaver;
        //! Set up by a subclass, which may name rows expanded by default and is destroyed before this view.
        bool m_defaultsFromSubclass = false;
    };
} // namespace VqToolsFramework
