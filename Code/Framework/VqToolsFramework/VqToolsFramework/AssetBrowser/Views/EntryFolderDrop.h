#pragma once
// Dropping dragged entries onto a folder row of a view's proxy over the asset
// browser's model. Sources go into the folder as files; folders and products
// go as the contents of a folder of their name ("<path>/*" to
// "<folder>/<name>/*"), through the asset processor's move or the local copy.
// An empty folder has no contents for the asset processor to move, so it is
// made in the target directly (and removed from its old place on a move):
// otherwise a move would delete it without recreating it. Unlike the model's
// own drop, nothing is refused up front: the asset processor's checks of each
// move decide. Main thread only; the action prompt is modal.

#include <VqCore/std/string/string.h>

#include <QModelIndex>

#include <functional>

class QAbstractProxyModel;
class QMimeData;

namespace VqToolsFramework::AssetBrowser
{
    //! Whether the user picks move or copy, or the drop always moves.
    enum class FolderDropChoice
    {
        AskUser,
        AlwaysMove
    };

    //! The drop routine the asset browser's view proxies share. Qt::IgnoreAction answers true. A target that
    //! is no folder answers QAbstractItemModel's drop; undecodable data answers baseDrop() (the proxy's base
    //! class). A cancelled prompt answers false and touches nothing; otherwise every entry is handed on and
    //! the answer is true (the operations report their own failures).
    bool DropEntriesOntoFolder(QAbstractProxyModel& proxy, const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent, FolderDropChoice choice, const std::function<bool()>& baseDrop);

    //! Makes "<targetFolder>/<name of folderPath>"; a move also deletes the folder at folderPath.
    void PlaceEmptyFolder(VQStd::string_view folderPath, VQStd::string_view targetFolder, Qt::DropAction action);
} // namespace VqToolsFramework::AssetBrowser
