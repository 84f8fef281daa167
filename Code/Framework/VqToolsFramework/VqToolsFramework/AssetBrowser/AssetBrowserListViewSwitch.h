#pragma once
// The switch ed_useNewAssetBrowserListView: whether the asset browser lists
// entries with their path beside their name. The asset browser model names its
// rows in the first column that its filter models show (the path while it
// shows, else the display name), so the model and every filter model follow a
// change together; one built before a change made while the editor runs would
// otherwise name rows in a column that those built after it hide, and they
// would lose every row below the top level. Main thread only.

#include <QObject>

namespace VqToolsFramework::AssetBrowser
{
    class ListViewSwitch : public QObject
    {
        Q_OBJECT

    public:
        //! Whether the path column shows now.
        static bool ShowsPath();
        //! Emits Changed once after every change of the switch.
        static ListViewSwitch& Instance();

    Q_SIGNALS:
        void Changed();
    };
} // namespace VqToolsFramework::AssetBrowser
