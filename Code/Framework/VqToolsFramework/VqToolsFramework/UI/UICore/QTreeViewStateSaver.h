#pragma once
// Keeps a tree view's remembered state in step with the live view: it
// listens to the view's expand and collapse signals, its scroll bars, its
// selection model and its data model, and captures or re-applies the whole
// state on request. The record is the user setting under the saver's id (in
// the local group), so two savers of one id share it and it outlives them.
// Nothing is applied unless asked. UI thread only.

#include <VqToolsFramework/UI/UICore/QTreeViewStateSaverData.h>

#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QAbstractItemModel;
class QItemSelectionModel;

namespace VqToolsFramework
{
    class QTreeViewStateSaver : public QObject
    {
    public:
        QTreeViewStateSaver(VQ::u32 storageId, QObject* parent = nullptr);
        //! Captures a last time while a view and a live model are attached.
        ~QTreeViewStateSaver() override;

        //! Reconnects only what changed; false when a connection failed or no model was ever given.
        bool Attach(QTreeView* treeView, QAbstractItemModel* dataModel, QItemSelectionModel* selectionModel);
        //! Captures, then stops listening.
        bool Detach();

        void CaptureSnapshot() const;
        void ApplySnapshot() const;

        //! The set becomes exactly the expanded paths.
        void WriteStateTo(QSet<QString>& expanded);
        //! The expanded paths become the set's, and the state is applied to an attached view.
        void ReadStateFrom(QSet<QString>& expanded);

        static void Reflect(VQ::ReflectContext* context);

    private:
        bool AttachTreeView(QTreeView* treeView);
        bool DetachTreeView();
        bool AttachSelectionModel(QItemSelectionModel* selectionModel);
        bool DetachSelectionModel();
        bool AttachDataModel(QAbstractItemModel* dataModel);
        bool DetachDataModel();

        //! Guarded: the view need not outlive its saver.
        QPointer<QTreeView> m_treeView;
        QPointer<QAbstractItemModel> m_dataModel;
        bool m_dataModelTracked = false; //!< a model was attached and not detached since, even if it is gone now
        QPointer<QItemSelectionModel> m_selectionModel;
        VQStd::intrusive_ptr<QTreeViewStateSaverData> m_data;
        QMetaObject::Connection m_connections[4];
        QMetaObject::Connection m_selectionConnections[2];
        QMetaObject::Connection m_resetConnection;
    };
} // namespace VqToolsFramework
